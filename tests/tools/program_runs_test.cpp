// The damage campaign over whole runs: the damaged values of a Header
// Array file, and when a run's report names the damaged file.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/datafiles/real_array_files.h"
#include "tools/damage_campaign/program_runs.h"

namespace morvick::campaign {
namespace {

using test::framed;
using test::ints;

// A version-1 description: 4 blanks, type, storage, long name (70), NDIM 2
// and the two sizes.
std::string description(const std::string& type, int32_t rows, int32_t columns) {
  return framed("    " + type + "FULL" + std::string(70, ' ') + ints({2, rows, columns}));
}

TEST(ProgramRuns, ValuesOfIntegerArraysAndLettersAreDamaged) {
  // "IVAL": a 2I vector of 2 values (7, 2^31-1); "CODE": 2 strings of 1;
  // "NAME": 1 string of 12, a name, left alone.
  const std::string file =
      framed("IVAL") + description("2I", 2, 1) +
      framed("    " + ints({1, 2, 1, 1, 2, 1, 1, 7, 2147483647})) + framed("CODE") +
      description("1C", 2, 1) + framed("    " + ints({1, 2, 2}) + "yq") + framed("NAME") +
      description("1C", 1, 12) + framed("    " + ints({1, 1, 1}) + "element     ");
  std::map<std::string, std::string> by_label;
  for (Damage& d : damaged_values(file)) {
    EXPECT_EQ(d.bytes.size(), file.size()) << d.label;
    EXPECT_NE(d.bytes, file) << d.label;
    by_label.emplace(d.label, d.bytes);
  }
  // Each integer: -1, 0, 1, 2^31-1, -2^31 and one more than it is, those
  // it is not already; each letter: blank, y, n, ?, those it is not.
  const std::vector<std::string> expected = {
      "CODE string 1 starts ' '",       "CODE string 1 starts '?'",
      "CODE string 1 starts 'n'",       "CODE string 2 starts ' '",
      "CODE string 2 starts '?'",       "CODE string 2 starts 'n'",
      "CODE string 2 starts 'y'",       "IVAL entry 1 = -1",
      "IVAL entry 1 = -2147483648",     "IVAL entry 1 = 0",
      "IVAL entry 1 = 1",               "IVAL entry 1 = 2147483647",
      "IVAL entry 1 = 8",               "IVAL entry 2 = -1",
      "IVAL entry 2 = -2147483648",     "IVAL entry 2 = 0",
      "IVAL entry 2 = 1"};
  std::vector<std::string> labels;
  for (const auto& [label, bytes] : by_label) labels.push_back(label);
  EXPECT_EQ(labels, expected);
  // The value is where the label says: the second integer of the data.
  const std::string& c = by_label.at("IVAL entry 2 = 0");
  EXPECT_EQ(c.find(ints({7, 0})), file.find(ints({7, 2147483647})));
  // At most 2 values, spread: the first value and the third.
  std::vector<std::string> spread;
  for (Damage& d : damaged_values(file, 2)) spread.push_back(d.label);
  ASSERT_FALSE(spread.empty());
  EXPECT_EQ(spread.front(), "IVAL entry 1 = -1");
  EXPECT_EQ(spread.back(), "CODE string 1 starts '?'");
  EXPECT_TRUE(damaged_values("not a chain of records").empty());
}

TEST(ProgramRuns, AFailureNamesTheDamagedFileOnlyInItsReport) {
  const std::string path = "/r/morvick.axt";
  constexpr DamagedInput other = DamagedInput::other;
  constexpr DamagedInput command = DamagedInput::command_file;
  constexpr DamagedInput table = DamagedInput::table_file;
  // The note under a logical file name the table file does not list.
  const std::string table_note =
      " %% The logical file names of this program are those its Auxiliary Table file lists.";
  struct Case {
    std::string what;
    std::string output;
    DamagedInput input;
    bool named;
  };
  const std::vector<Case> cases = {
      {"the table file's report", " %% The Auxiliary Table file '" + path + "' is damaged: x.",
       other, true},
      {"the file on the unit", "  [Unit is AXTUN ]\n  File is: " + path + "\n", other, true},
      {"an error naming it", " ** ERROR reading '" + path + "'", other, true},
      {"opened, then a bare failure",
       "(Opened, as binary, existing file '" + path + "'.)\n  **STOP since error during read\n",
       other, false},
      {"an information line", " (%%Information. Retained file '" + path + "'.)", other, false},
      {"another file named", "  File is: /r/detail.har", other, false},
      {"the Command file's reader", " %% Found a Control Character in the Command file", command,
       true},
      {"a statement the Command file lacks", "  in your Command file.)", command, true},
      {"a file the Command file names that is not there",
       "  %% UNABLE TO OPEN EXISTING FILE 'detail.hXr'.\n   It seems that the file does not exist.",
       command, true},
      {"a file that is not there in a data file's run",
       "  %% UNABLE TO OPEN EXISTING FILE 'detail.hXr'.", other, false},
      {"only the closing lines", "Inputs have been taken from the Command file\n run.cmf",
       command, false},
      {"the Command file's words in a data file's run", "  in your Command file.)", other, false},
      {"the table file as the source of the names", table_note, table, true},
      {"the table file's words in another file's run", table_note, other, false},
      {"the table file in an information line", " (%%Information. Auxiliary Table file read.)",
       table, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(failure_names_file(c.output, path, c.input), c.named);
  }
}

// With names required, an own error is a fault unless it names the
// damaged file or is an arithmetic error on the numbers read.
TEST(ProgramRuns, AnOwnErrorNotNamingTheFileIsAFault) {
  struct Case {
    std::string what;
    CaseResult result;
    bool fault;
  };
  const std::vector<Case> cases = {
      {"named", {Outcome::own_error, "GETCVC: (E-x)", true, false}, false},
      {"an arithmetic error", {Outcome::own_error, "KVIER: (E-Arithmetic error)", false, true},
       false},
      {"not named", {Outcome::own_error, "KVOADF: (E-File not opened)", false, false}, true},
      {"exit 4", {Outcome::internal_error, "TSTLEI: (E--TYPE: 8)", false, false}, true},
      {"a success", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tally tally;
    tally.names_required = true;
    tally.add(c.result, "example");
    EXPECT_EQ(tally.faults_found(), c.fault);
    EXPECT_EQ(tally.faults.size(), c.fault ? 1U : 0U);
    EXPECT_EQ(tally.own_arithmetic, c.result.arithmetic ? 1 : 0);
  }
  // Without names required only what ends the program badly is a fault.
  Tally plain;
  plain.add({Outcome::own_error, "KVOADF: (E-File not opened)", false, false}, "example");
  EXPECT_FALSE(plain.faults_found());
}

}  // namespace
}  // namespace morvick::campaign
