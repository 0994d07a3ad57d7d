// Fixture of the Display-file tests: a Display unit on a text file in the
// test's folder (record width 200, so lines are never wrapped), the set
// tables of small displays, and golden files of expected pages written by
// hand (tests/statements/golden/).
#ifndef MORVICK_TESTS_STATEMENTS_DISPLAY_FIXTURE_H
#define MORVICK_TESTS_STATEMENTS_DISPLAY_FIXTURE_H

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runenv/units.h"
#include "tests/datafiles/text_files.h"

namespace morvick::test {

class DisplayTest : public TextFileTest {
 protected:
  // A new Display file; its unit.
  int32_t display_unit(const std::string& name = "display.txt") {
    const int32_t unit = text_out(name);
    int32_t u = unit;
    Status st;
    QXUNIT("w200", u, st);
    EXPECT_FALSE(st.failed());
    return unit;
  }
  // Closes the Display unit and gives its lines.
  std::vector<std::string> display_lines(int32_t unit, const std::string& name = "display.txt") {
    return split_lines(finish(unit, name));
  }
  // The lines of a golden file.
  static std::vector<std::string> golden(const std::string& name) {
    std::ifstream f(std::string(MORVICK_SOURCE_DIR) + "/tests/statements/golden/" + name);
    EXPECT_TRUE(f.good()) << name;
    std::stringstream s;
    s << f.rdbuf();
    return split_lines(s.str());
  }
  // Compares line by line, naming the first difference.
  static void expect_lines(const std::vector<std::string>& want,
                           const std::vector<std::string>& got) {
    const std::size_t n = std::min(want.size(), got.size());
    for (std::size_t i = 0; i < n; ++i) {
      if (want[i] != got[i]) {
        ADD_FAILURE() << "line " << i + 1 << ":\n want [" << want[i] << "]\n got  [" << got[i]
                      << "]";
        return;
      }
    }
    EXPECT_EQ(want.size(), got.size()) << (got.size() > n ? "extra: [" + got[n] + "]" : "");
  }
};

}  // namespace morvick::test

#endif
