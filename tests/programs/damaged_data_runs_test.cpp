// The program run on damaged data files, as a user with a damaged copy of
// the example data would: the run ends with exit status 1 after a line that
// names the file and the header, never with the internal-error banner.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "tests/programs/generated_folder.h"
#include "tests/programs/program_runs.h"
#include "tests/support/printed_text.h"

namespace {

namespace fs = std::filesystem;
using morvick::test::Outcome;
using morvick::test::record_starts;

class DamagedDataRuns : public morvick::test::GeneratedFolderTest {
 protected:
  // Puts value into the 4 bytes at byte `at` of the payload of the record
  // `after` records past the header record of header, in file name.
  void damage(const std::string& name, const std::string& header, std::size_t after,
              std::size_t at, int32_t value) {
    const fs::path p = dir_ / name;
    std::ifstream in(p, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const std::vector<std::size_t> starts = record_starts(bytes);
    const auto is_header = [&](std::size_t s) { return bytes.compare(s, 12, framed(header)) == 0; };
    const auto it = std::find_if(starts.begin(), starts.end(), is_header);
    ASSERT_NE(it, starts.end()) << header;
    ASSERT_LT(static_cast<std::size_t>(it - starts.begin()) + after, starts.size());
    std::memcpy(bytes.data() + *(it + static_cast<std::ptrdiff_t>(after)) + 4 + at, &value, 4);
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
  }
  static std::string framed(const std::string& four) {
    const int32_t n = 4;
    std::string m(4, '\0');
    std::memcpy(m.data(), &n, 4);
    return m + four + m;
  }
  static long containing(const Outcome& o, const std::string& part) {
    return std::count_if(o.lines.begin(), o.lines.end(),
                         [&](const std::string& l) { return l.find(part) != std::string::npos; });
  }
};

TEST_F(DamagedDataRuns, ADamagedDataFileEndsWithExit1NamingFileAndHeader) {
  struct Case {
    const char* what;
    const char* file;
    const char* header;
    std::size_t after;  // the record, counted from the header record
    std::size_t at;     // the byte of its payload
    int32_t value;
  };
  const std::vector<Case> cases = {
      {"description without dimensions", "detail.har", "DTRD", 1, 80, 0},
      {"a type letter", "aggmap.har", "AREG", 1, 4, 0x20205151},
      {"strings announced", "aggmap.har", "AREG", 2, 8, 2147483647},
      // The size record's count of the records to come: the next record's
      // count is compared with one less, which must not wrap.
      {"a count-down record number of -2^31", "detail.har", "DTRD", 5, 4,
       std::numeric_limits<int32_t>::min()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    generate({"data"});  // undamaged data again
    damage(c.file, c.header, c.after, c.at, c.value);
    const Outcome o = run();
    EXPECT_TRUE(o.exited);
    EXPECT_EQ(o.code, 1) << o.out;
    EXPECT_EQ(morvick::test::count_printed(o.out, "Data file '" + (dir_ / c.file).string() +
                                                      "': header '" + c.header +
                                                      "' is damaged or not a file of this kind."),
              1u)
        << o.out;
    EXPECT_EQ(containing(o, "internal program error"), 0) << o.out;
  }
}

// A description the readers cannot take, though no check finds it
// damaged: a newer version of the format, strings longer than the names
// they are read into.  The run ends with exit status 1 after a line
// naming the file.
TEST_F(DamagedDataRuns, ADescriptionTheReadersCannotTakeNamesTheFile) {
  struct Case {
    const char* what;
    std::size_t at;  // the byte of DRGN's description
    int32_t value;
    std::string line;  // after the file's name
  };
  // The bytes "03FU": the type "03" of a version-3 array, the storage
  // "FULL" kept.
  constexpr int32_t kVersion3 = 0x55463330;
  const std::string file = (dir_ / "detail.har").string();
  const std::vector<Case> cases = {
      {"a version more recent than the readers", 4, kVersion3,
       " %% Data file '" + file +
           "': header 'DRGN' is of Header Array version 3, more recent than this program reads."},
      // The names of DREG are 12 characters long.
      {"strings longer than the names", 88, 13, "  File is: " + file},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    generate({"data"});
    damage("detail.har", "DRGN", 1, c.at, c.value);
    const Outcome o = run();
    EXPECT_TRUE(o.exited);
    EXPECT_EQ(o.code, 1) << o.out;
    EXPECT_EQ(morvick::test::count_printed(o.out, c.line), 1u) << o.out;
    EXPECT_EQ(containing(o, "internal program error"), 0) << o.out;
  }
}

}  // namespace
