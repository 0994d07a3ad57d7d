// The damage campaign over whole runs: the damaged values of a Header
// Array file, and when a run's report names the damaged file.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tools/damage_campaign/program_runs.h"

namespace morvick::campaign {
namespace {

std::string framed(const std::string& payload) {
  const auto n = static_cast<int32_t>(payload.size());
  std::string m(4, '\0');
  std::memcpy(m.data(), &n, 4);
  return m + payload + m;
}

std::string ints(std::initializer_list<int32_t> values) {
  std::string s;
  for (int32_t v : values) {
    char b[4];
    std::memcpy(b, &v, 4);
    s.append(b, 4);
  }
  return s;
}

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
  struct Case {
    std::string what;
    std::string output;
    bool command_file;
    bool named;
  };
  const std::vector<Case> cases = {
      {"the table file's report", " %% The Auxiliary Table file '" + path + "' is damaged: x.",
       false, true},
      {"the file on the unit", "  [Unit is AXTUN ]\n  File is: " + path + "\n", false, true},
      {"an error naming it", " ** ERROR reading '" + path + "'", false, true},
      {"opened, then a bare failure",
       "(Opened, as binary, existing file '" + path + "'.)\n  **STOP since error during read\n",
       false, false},
      {"an information line", " (%%Information. Retained file '" + path + "'.)", false, false},
      {"another file named", "  File is: /r/detail.har", false, false},
      {"the Command file's reader", " %% Found a Control Character in the Command file", true,
       true},
      {"a statement the Command file lacks", "  in your Command file.)", true, true},
      {"only the closing lines", "Inputs have been taken from the Command file\n run.cmf", true,
       false},
      {"the Command file's words in a data file's run", "  in your Command file.)", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(failure_names_file(c.output, path, c.command_file), c.named);
  }
}

}  // namespace
}  // namespace morvick::campaign
