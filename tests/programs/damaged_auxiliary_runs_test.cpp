// The program run with a damaged Auxiliary Table file, and with data files
// whose reads fail, as a user with a damaged copy of the program's files
// would: the run ends with exit status 1 after a report that names the
// damaged file, never with the internal-error banner.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "tests/programs/generated_folder.h"
#include "tests/programs/program_runs.h"

namespace {

namespace fs = std::filesystem;
using morvick::test::Outcome;

int32_t word_at(const std::string& bytes, std::size_t at) {
  int32_t v = 0;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

// The byte where each record's leading length marker starts.
std::vector<std::size_t> record_starts(const std::string& bytes) {
  std::vector<std::size_t> starts;
  for (std::size_t at = 0; at + 8 <= bytes.size();) {
    starts.push_back(at);
    at += 8 + static_cast<std::size_t>(word_at(bytes, at));
  }
  return starts;
}

class DamagedAuxiliaryRuns : public morvick::test::GeneratedFolderTest {
 protected:
  std::string bytes_of(const std::string& name) { return morvick::test::file_text(dir_ / name); }
  void put(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary | std::ios::trunc) << bytes;
  }
  // The start of the record `after` records past the header record of
  // header in bytes (a version-1 array: the description, then its data).
  static std::size_t record_after(const std::string& bytes, const std::string& header,
                                  std::size_t after) {
    const std::vector<std::size_t> starts = record_starts(bytes);
    for (std::size_t k = 0; k < starts.size(); ++k) {
      if (word_at(bytes, starts[k]) == 4 && bytes.compare(starts[k] + 4, 4, header) == 0) {
        EXPECT_LT(k + after, starts.size()) << header;
        return k + after < starts.size() ? starts[k + after] : 0;
      }
    }
    ADD_FAILURE() << "no header " << header;
    return 0;
  }
  // Entry k (1-based) of the 2I array at header of the table file set to v.
  void set_integer(const std::string& header, int32_t k, int32_t v) {
    std::string b = bytes_of("morvick.axt");
    // 4 blanks, KREC, the sizes and the block's corners, then the values.
    const std::size_t at = record_after(b, header, 2) + 4 + 32 + 4 * static_cast<std::size_t>(k - 1);
    std::memcpy(&b[at], &v, 4);
    put("morvick.axt", b);
  }
  // The first character of string k (1-based) of the 1C array at header of
  // the table file set to c.
  void set_letter(const std::string& header, int32_t k, char c) {
    std::string b = bytes_of("morvick.axt");
    // The description gives the strings' length as its second size.
    const auto length = static_cast<std::size_t>(word_at(b, record_after(b, header, 1) + 4 + 88));
    b[record_after(b, header, 2) + 4 + 16 + length * static_cast<std::size_t>(k - 1)] = c;
    put("morvick.axt", b);
  }
  static long containing(const Outcome& o, const std::string& part) {
    return std::count_if(o.lines.begin(), o.lines.end(),
                         [&](const std::string& l) { return l.find(part) != std::string::npos; });
  }
};

// Values of the table file that later code takes as counts, positions,
// sizes or indices, and letters it acts on: each refused where it is read,
// with the header, the entry and what was expected.  In the example,
// statement 31 is formula 1 (CSRI 9-10: EXPTS and what it uses), statement
// 35 formula 3, statement 48 the third write (of a coefficient), sets 1 to
// 4 list their 3, 8, 4 and 4 names, file 5 is written by the last writes.
TEST_F(DamagedAuxiliaryRuns, ADamagedTableFileEndsWithExit1NamingFileHeaderAndEntry) {
  struct Case {
    const char* what;
    std::function<void()> damage;
    const char* report;  // after "is damaged: "
  };
  const auto integer = [this](const char* header, int32_t k, int32_t v) {
    return [=, this] { set_integer(header, k, v); };
  };
  const auto letter = [this](const char* header, int32_t k, char c) {
    return [=, this] { set_letter(header, k, c); };
  };
  const std::vector<Case> cases = {
      {"a formula number beyond the formulas", integer("IGTN", 31, 9),
       "IGTN entry 31 is 9, expected the number of a formula, 1 to 8."},
      {"another formula's number", integer("IGTN", 31, 2),
       "IGTN entry 31 is 2; statement 31 of this program is formula 1."},
      {"a coefficient beyond the coefficients", integer("CSRI", 9, 2147483647),
       "CSRI entry 9 is 2147483647, expected 1 to 14 in the list of statement 31 (\"fm\")."},
      {"a formula using no coefficient", integer("CSRI", 10, 0),
       "CSRI entry 10 is 0, expected 1 to 14 in the list of statement 31 (\"fm\")."},
      {"a coefficient without arguments", integer("CNIN", 1, 0),
       "CNIN entries add up to 29 but CSTN holds 30."},
      {"an argument set that is not the coefficient's", integer("CSTN", 1, 5),
       "CSTN entry 1 is 5; argument 1 of coefficient 1 ranges over set 6."},
      {"a list beyond CSRI", integer("NCSR", 18, 2), "NCSR entries add up to 50 but CSRI holds 49."},
      {"names not after those of the set before", integer("ELAD", 2, 5),
       "ELAD entry 2 is 5, expected 4."},
      {"a negative set size", integer("SZUB", 6, -1), "SZUB entry 6 is -1, expected 0 or more."},
      {"a set of fixed size with another size", integer("SZUB", 4, 5),
       "SZUB entry 4 is 5; set 4 of this program has 4 elements."},
      {"a statement of another kind where a formula is", letter("IGTP", 35, 'x'),
       "IGTP entry 35 is \"xm\"; statement 35 of this program is a formula (\"fm\")."},
      {"a post-simulation letter neither y nor n", letter("STPS", 1, ' '),
       "STPS entry 1 is \" \", expected one of \"yn\"."},
      {"a write of neither a coefficient nor a variable", letter("WRVL", 3, 'x'),
       "WRVL entry 3 is \"x\", expected \"c\" or \"v\" for the write of statement 48 (\"wr\")."},
      {"a file the model writes marked as not used", letter("FLSM", 5, 'n'),
       "FLSM entry 5 says the model does not use file 5, but WRFN entry 9 names it."},
  };
  const std::string table = (dir_ / "morvick.axt").string();
  const std::string intact = bytes_of("morvick.axt");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    put("morvick.axt", intact);
    c.damage();
    const Outcome o = run();
    EXPECT_TRUE(o.exited);
    EXPECT_EQ(o.code, 1) << o.out;
    EXPECT_EQ(containing(o, "%% The Auxiliary Table file '" + table + "' is damaged: " + c.report),
              1)
        << o.out;
    EXPECT_EQ(containing(o, "internal program error"), 0) << o.out;
  }
}

// A read that fails names the file, the header being read and the text of
// the error; a header that is not there, and an element a set mapping
// maps to that is not in its codomain, name the file too.
TEST_F(DamagedAuxiliaryRuns, AFailedReadNamesTheFileTheHeaderAndTheError) {
  struct Case {
    const char* what;
    const char* file;
    std::function<void(std::string&)> damage;
    std::vector<std::string> lines;  // parts of lines the report holds
  };
  const std::vector<Case> cases = {
      {"a data file cut in a record", "detail.har",
       [](std::string& b) {
         // The values of DTRD: its description, 3 records of set and
         // element information, the size and position records, then them.
         const std::size_t at = record_after(b, "DTRD", 7);
         b.resize(at + 4 + static_cast<std::size_t>(word_at(b, at)) / 2);
       },
       {"**STOP since error during read from unit number", "(IOSTAT value is 2010.)",
        "Error when header is: DTRD", "Damaged record length field (beyond the end of the file)"}},
      {"a header missing", "aggmap.har",
       [](std::string& b) { b.replace(record_after(b, "DCOM", 0) + 4, 4, "DCOX"); },
       {"There is no header 'DCOM' on the file."}},
      {"a name not in the codomain", "aggmap.har",
       [](std::string& b) {
         // The first name of the mapping DCOM: 4 blanks, KREC, the counts.
         b[record_after(b, "DCOM", 2) + 4 + 16] = '?';
       },
       {"is not in the codomain of", "Error when header is: DCOM"}},
      {"an element name on the file not the model's", "detail.har",
       [](std::string& b) {
         // The first name of DTRD's first set: 4 blanks, KREC, the counts.
         b[record_after(b, "DTRD", 3) + 4 + 16 + 4] = 'X';
       },
       {"is 'dcomX1' but expected 'dcom01'.",
        "(Element information mismatch reading from header 'DTRD')"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    generate({"data", "--out", dir_.string()});  // undamaged data again
    std::string b = bytes_of(c.file);
    c.damage(b);
    put(c.file, b);
    const Outcome o = run();
    EXPECT_TRUE(o.exited);
    EXPECT_EQ(o.code, 1) << o.out;
    EXPECT_EQ(containing(o, "File is: " + (dir_ / c.file).string()), 1) << o.out;
    for (const std::string& line : c.lines) EXPECT_EQ(containing(o, line), 1) << line << o.out;
    EXPECT_EQ(containing(o, "internal program error"), 0) << o.out;
  }
}

}  // namespace
