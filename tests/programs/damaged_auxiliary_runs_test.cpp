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
#include <map>
#include <string>
#include <vector>

#include "tests/programs/generated_folder.h"
#include "tests/programs/program_runs.h"
#include "tests/support/printed_text.h"

namespace {

namespace fs = std::filesystem;
using morvick::test::Outcome;
using morvick::test::record_starts;

int32_t word_at(const std::string& bytes, std::size_t at) {
  int32_t v = 0;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

// The byte of word `word` (1-based, the 4-character field first) of record
// `after` records past the marker record of a head section of the
// statement file ("BENF", "BPNF").
std::size_t head_word(const std::string& bytes, const char* section, std::size_t after,
                      std::size_t word) {
  const std::vector<std::size_t> starts = record_starts(bytes);
  const auto k = std::find_if(starts.begin(), starts.end(), [&](std::size_t at) {
    return word_at(bytes, at) == 4 && bytes.compare(at + 4, 4, section) == 0;
  });
  EXPECT_LT(static_cast<std::size_t>(k - starts.begin()) + after, starts.size()) << section;
  return k + static_cast<std::ptrdiff_t>(after) < starts.end()
             ? *(k + static_cast<std::ptrdiff_t>(after)) + 4 * word
             : 0;
}

// The start of the payload of the statement file's record that holds 4
// blanks, then `lead` (the numbers and letters a SET or SUBSET record
// begins with, from the payload's fifth byte on).
std::size_t record_led_by(const std::string& bytes, const std::string& lead) {
  for (const std::size_t at : record_starts(bytes))
    if (bytes.compare(at + 4, 4 + lead.size(), "    " + lead) == 0) return at + 4;
  ADD_FAILURE() << "no record led by the bytes given";
  return 0;
}
// Four bytes of a 32-bit integer, as the records hold it.
std::string int_bytes(int32_t v) {
  std::string b(4, '\0');
  std::memcpy(b.data(), &v, 4);
  return b;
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
      // Names with a byte no name holds: once taken for another element
      // or file, so that the run blamed an intact data file or the
      // Command file.
      {"an element name the model lists with a byte beyond 7 bits", letter("STEL", 2, '\xff'),
       "STEL entry 2 holds the character code 255, which no name holds."},
      {"a logical file name with a NUL", letter("FLLN", 2, '\0'),
       "FLLN entry 2 holds the character code 0, which no name holds."},
      {"a set name with a control character", letter("STNM", 1, '\x01'),
       "STNM entry 1 holds the character code 1, which no name holds."},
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
    EXPECT_EQ(morvick::test::count_printed(
                  o.out, "%% The Auxiliary Table file '" + table + "' is damaged: " + c.report),
              1u)
        << o.out;
    EXPECT_EQ(containing(o, "internal program error"), 0) << o.out;
  }
}

// A read that fails names the file, the header being read and the text of
// the error; a header that is not there, an element a set mapping maps to
// that is not in its codomain, a check-on-read mismatch, an array the file
// holds with another size or number of values than asked for, and a
// logical file name the Command file gives that the table file does not
// list name the file too.
TEST_F(DamagedAuxiliaryRuns, AFailedReadNamesTheFileTheHeaderAndTheError) {
  struct Case {
    const char* what;
    const char* file;
    std::function<void(std::string&)> damage;
    std::vector<std::string> lines;  // parts of lines the report holds
    int full_names = 1;              // lines "File is: <the file's full name>"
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
      {"an array of another size than the model's", "detail.har",
       [](std::string& b) {
         // The first size of DTRD in its description: 4 blanks, type,
         // storage, long name, the number of sizes, then the sizes.
         const int32_t eleven = 11;
         std::memcpy(&b[record_after(b, "DTRD", 1) + 4 + 84], &eleven, 4);
       },
       {"data of size 11x12x12x1x1x1x1 on the file.",
        "Amount of data at header 'DTRD' is not as expected."}},
      {"a count of the table file that another header does not hold", "morvick.axt",
       [](std::string& b) {
         // TPCR, the number of letters of CSRT (none in the example).
         const int32_t one = 1;
         std::memcpy(&b[record_after(b, "TPCR", 2) + 4 + 32], &one, 4);
       },
       {"Unable to read character data with header 'CSRT'.",
        "number of strings specified is 1."}},
      // The Command file's statement is held against the names the table
      // file lists: the refusal says where the names come from, without
      // the full name of a damaged file's report (a misspelt name in the
      // Command file is the usual cause).
      {"a logical file name the table file lists changed", "morvick.axt",
       [](std::string& b) { b.replace(b.find("DETAIL              "), 6, "DETAIM"); },
       {"%% Semantic error in Command file statement number 1 near",
        "%% Unknown logical file name 'DETAIL'.",
        "%% The logical file names of this program are those its Auxiliary Table file lists."},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string intact = bytes_of(c.file);
    std::string b = intact;
    c.damage(b);
    put(c.file, b);
    const Outcome o = run();
    put(c.file, intact);
    EXPECT_TRUE(o.exited);
    EXPECT_EQ(o.code, 1) << o.out;
    EXPECT_EQ(morvick::test::count_printed(o.out, "File is: " + (dir_ / c.file).string()),
              static_cast<std::size_t>(c.full_names))
        << o.out;
    for (const std::string& line : c.lines) EXPECT_EQ(containing(o, line), 1) << line << o.out;
    EXPECT_EQ(containing(o, "internal program error"), 0) << o.out;
  }
}

// Numbers of the Auxiliary Statement file that later code takes as a file
// or a subset: refused where the statement is read, naming the file, never
// the internal-error banner.  In the example, the set statement of REG reads
// its names from file 3; READ statement 27 reads DB07 over a subset, one map
// entry (subset 2) for its second argument.
TEST_F(DamagedAuxiliaryRuns, ADamagedStatementEndsWithExit1NamingTheStatementFile) {
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
    const char* report;
  };
  const auto put_word = [](std::string& b, std::size_t at, int32_t v) {
    std::memcpy(&b[at], &v, 4);
  };
  const std::vector<Case> cases = {
      {"a set's names from a file number no file has",
       [&](std::string& b) {
         // The set record: name, size, the letters TYPE, SZST, ELST, then
         // the file of the names.
         const std::string set_record = std::string("REG         ") + std::string(4, '\0') + "ner";
         const std::size_t at = b.find(set_record);
         ASSERT_NE(at, std::string::npos);
         put_word(b, at + set_record.size(), -253);
       },
       "%% A statement on the Auxiliary Statement file is damaged."},
      {"a map entry taken as an intertemporal step",
       [&](std::string& b) {
         // The marker record of statement 27, its main record, then the
         // subset record: 4 blanks, IEINT and the data sets (2 each), then
         // NSSMAP of arguments 1 and 2.
         const std::string marker = std::string("    rd") + std::string("\x1b\0\0\0", 4);
         const std::vector<std::size_t> starts = record_starts(b);
         const auto k = std::find_if(starts.begin(), starts.end(), [&](std::size_t at) {
           return b.compare(at + 4, marker.size(), marker) == 0;
         });
         ASSERT_LT(k + 2, starts.end());
         put_word(b, *(k + 2) + 4 + 4 + 4 * 5, -1);
       },
       "%% Statement 27 on the Auxiliary Statement file is damaged."},
      // The head: BPNF's first record holds the generation flags, its third
      // the numbers of DISPLAYs and WRITEs.  The example has no equations
      // and writes 11 times.
      {"equations used without an Equations file (flag 2 alone)",
       [&](std::string& b) { put_word(b, head_word(b, "BPNF", 1, 3), 1); },
       "%% The generation flags on the Auxiliary Statement file contradict each other: the"
       " file is damaged."},
      // The record of subset declaration 1 (IMPIND in BPIND, sets 3 and
      // 2): its kind "e" builds the map that the READs over IMPIND go
      // through; "f" builds none.
      {"a subset declaration that builds no map",
       [&](std::string& b) {
         b[record_led_by(b, int_bytes(1) + int_bytes(3) + int_bytes(2)) + 16] = 'f';
       },
       "%% A statement on the Auxiliary Statement file is damaged."},
      {"a model that writes, counting no WRITE",
       [&](std::string& b) { put_word(b, head_word(b, "BPNF", 3, 4), 0); },
       "%% The Auxiliary Statement file says the model writes, but counts no WRITE and no"
       " transfer."},
  };
  const std::string intact = bytes_of("morvick.axs");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string b = intact;
    c.damage(b);
    put("morvick.axs", b);
    const Outcome o = run();
    put("morvick.axs", intact);
    EXPECT_TRUE(o.exited);
    EXPECT_EQ(o.code, 1) << o.out;
    EXPECT_EQ(containing(o, c.report), 1) << o.out;
    const std::string named = "File is: " + (dir_ / "morvick.axs").string();
    EXPECT_EQ(morvick::test::count_printed(o.out, named), 1u) << o.out;
    EXPECT_EQ(containing(o, "internal program error"), 0) << o.out;
  }
}

// What the statement file says of a statement or of the model's counts,
// against what the table file records: a damaged statement file is named
// as such, before any data file is opened or output written for the
// statement, not through the data file it leads to (a header that is not
// there) or the output it would spoil (text written into a Header Array
// file).  A count the two files give differently names both, the statement
// file first.  In the example, READ statement 27 reads IX07 (read 6) from
// file 2 with two arguments; WRITE statement 47 writes the set TRAD_COMM to
// file 4 with none; the set DREG reads its names at DRGN of file 1; CSRI
// holds 49 entries; the tables record read 6 over the sets 5 and 4.
TEST_F(DamagedAuxiliaryRuns, AStatementFileThatDisagreesWithTheTableFileIsNamed) {
  // The start of the payload of the record `after` records past the marker
  // record of statement `number` of kind (4 blanks, the kind, the number).
  const auto statement_record = [](const std::string& b, const char* kind, int32_t number,
                                   std::size_t after) {
    std::string marker = std::string("    ") + kind + std::string(4, '\0');
    std::memcpy(&marker[6], &number, 4);
    const std::vector<std::size_t> starts = record_starts(b);
    const auto k = std::find_if(starts.begin(), starts.end(), [&](std::size_t at) {
      return b.compare(at + 4, marker.size(), marker) == 0;
    });
    EXPECT_LT(static_cast<std::size_t>(k - starts.begin()) + after, starts.size()) << number;
    return k + after < starts.end() ? *(k + after) + 4 : std::size_t{0};
  };
  // Main record: 4 blanks, ACTP, the object, NARG, the argument sets, FLNO,
  // NWFLNO, then the file form letter and the header.
  const auto form_at = [](int32_t arguments) { return 4 + 1 + 4 + 4 + 4 * arguments + 4 + 4; };
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
    std::vector<std::string> lines;  // in this order
  };
  const std::string axs = "File is: " + (dir_ / "morvick.axs").string();
  const std::string axt = "File is: " + (dir_ / "morvick.axt").string();
  const std::vector<Case> cases = {
      {"a count of the head that the table file does not hold",
       [](std::string& b) {
         // The second record after the marker "BENF": 4 blanks, the number
         // of statements, the size of their coefficient lists (CSRI).
         std::memset(&b[head_word(b, "BENF", 2, 3)], 0, 4);
       },
       {" %% The Auxiliary Statement file and the Auxiliary Table file disagree: the statement"
        " file's count for header 'CSRI' is 0, the table file holds 49 entries there.",
        axs, axt}},
      // A group the head calls empty is not read: its count is compared
      // before any statement's list is checked against it.
      {"the head's count of coefficients set to none",
       [](std::string& b) { std::memset(&b[head_word(b, "BPNF", 2, 2)], 0, 4); },
       {" %% The Auxiliary Statement file and the Auxiliary Table file disagree: the statement"
        " file's count for header 'CSNM' is 0, the table file holds 14 entries there.",
        axs, axt}},
      {"the head's count of transfers, which the table file has none of",
       [](std::string& b) {
         const int32_t one = 1;
         std::memcpy(&b[head_word(b, "BPNF", 2, 15)], &one, 4);
       },
       {" %% The Auxiliary Statement file and the Auxiliary Table file disagree: the statement"
        " file's count for header 'TRF1' is 1, the table file does not hold it.",
        axs, axt}},
      // The SET and SUBSET statements against the tables' sets and subset
      // declarations: set 3 is IMPIND, subset declaration 1 IMPIND in BPIND.
      {"a set statement defining another set than the one it names",
       [](std::string& b) {
         b.replace(record_led_by(b, int_bytes(3) + "IMPIND") + 4, 4, int_bytes(4));
       },
       {"[Set 4: its name differs from the tables' STNM.]",
        "%% A statement of the Auxiliary Statement file disagrees with the Auxiliary Table"
        " file. One of them is damaged.",
        axs, axt}},
      {"a subset declaration of another set",
       [](std::string& b) {
         const std::size_t at = record_led_by(b, int_bytes(1) + int_bytes(3) + int_bytes(2));
         b.replace(at + 8, 4, int_bytes(4));
       },
       {"[Subset declaration 1: its sets differ from the tables' SSLS/SSBS.]",
        "%% A statement of the Auxiliary Statement file disagrees with the Auxiliary Table"
        " file. One of them is damaged.",
        axs, axt}},
      {"flags asking for the complementarity headers (flag 6)",
       [](std::string& b) {
         const int32_t one = 1;
         std::memcpy(&b[head_word(b, "BPNF", 1, 7)], &one, 4);
       },
       {" %% The Auxiliary Statement file and the Auxiliary Table file disagree: the statement"
        " file's flags ask for header 'CPIN', which the table file does not hold.",
        axs, axt}},
      {"a READ's header the table file does not record",
       [&](std::string& b) { b.replace(statement_record(b, "rd", 27, 1) + form_at(2) + 1, 4, "IXZZ"); },
       {"[Statement 27: header differs from the tables' RDHD entry 6.]",
        "%% Statement 27 of the Auxiliary Statement file disagrees with the Auxiliary Table"
        " file. One of them is damaged.",
        axs, axt}},
      // The subset record of statement 27: 4 blanks, IEINT of its two
      // arguments, then their data sets (5 and 4).  Another set makes the
      // READ look for another amount of data on the intact data file.
      {"a READ's data set the table file does not record",
       [&](std::string& b) {
         const int32_t other = 6;
         std::memcpy(&b[statement_record(b, "rd", 27, 2) + 4 + 8 + 4], &other, 4);
       },
       {"[Statement 27: argument description differs from the tables' RDAG row 6.]",
        "%% Statement 27 of the Auxiliary Statement file disagrees with the Auxiliary Table"
        " file. One of them is damaged.",
        axs, axt}},
      {"a READ's file form taken as text",
       [&](std::string& b) { b[statement_record(b, "rd", 27, 1) + form_at(2)] = 't'; },
       {"[Statement 27: file form differs from the tables' FLFM entry 2.]",
        "%% Statement 27 of the Auxiliary Statement file disagrees with the Auxiliary Table"
        " file. One of them is damaged.",
        axs, axt}},
      {"a WRITE's file form taken as text (text into the Header Array output)",
       [&](std::string& b) { b[statement_record(b, "wr", 47, 1) + form_at(0)] = 't'; },
       {"[Statement 47: file form differs from the tables' FLFM entry 4.]",
        "%% Statement 47 of the Auxiliary Statement file disagrees with the Auxiliary Table"
        " file. One of them is damaged.",
        axs, axt}},
      {"a set's names at a header the table file does not record",
       [](std::string& b) {
         // The set record: name, size, the letters TYPE, SZST, ELST, the
         // file of the names, then their header.
         const std::string set_record = std::string("DREG        ") + std::string(4, '\0') + "ner";
         const std::size_t at = b.find(set_record);
         ASSERT_NE(at, std::string::npos);
         b.replace(at + set_record.size() + 4, 4, "DRGX");
       },
       {"[Set 5: its file or header differs from the tables' STELFN/STELHD.]",
        "%% A statement of the Auxiliary Statement file disagrees with the Auxiliary Table"
        " file. One of them is damaged.",
        axs, axt}},
  };
  // The inputs: every file of the folder before the first run.
  std::map<std::string, std::string> inputs;
  for (const auto& e : fs::directory_iterator(dir_))
    inputs[e.path().filename()] = bytes_of(e.path().filename());
  const std::string intact = inputs.at("morvick.axs");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string b = intact;
    c.damage(b);
    ASSERT_NE(b, intact);
    put("morvick.axs", b);
    inputs["morvick.axs"] = b;
    const Outcome o = run();
    for (const auto& [name, bytes] : inputs)
      EXPECT_TRUE(morvick::test::holds_bytes(dir_ / name, bytes)) << name;
    put("morvick.axs", intact);
    EXPECT_TRUE(o.exited);
    EXPECT_EQ(o.code, 1) << o.out;
    std::size_t from = 0;
    for (const std::string& line : c.lines) {
      const auto at = morvick::test::find_printed(o.out, line, from);
      EXPECT_TRUE(at) << line << o.out;
      if (at) from = at->end;
    }
    EXPECT_EQ(morvick::test::count_printed(o.out, axs), 1u) << o.out;
    EXPECT_EQ(containing(o, "internal program error"), 0) << o.out;
    // Nothing of the failing statement was done: no data file was opened
    // for it and nothing written by it.
    EXPECT_EQ(containing(o, "There is no header"), 0) << o.out;
    EXPECT_EQ(containing(o, "ERROR during write"), 0) << o.out;
  }
}

}  // namespace
