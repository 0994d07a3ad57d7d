// The zero-division report: its lines for a formula and for other
// statements, nothing for counts below 1, and a failing write.
#include "formulas/zero_division_report.h"

#include <string>
#include <vector>

#include "runenv/error_reports.h"
#include "runenv/terminal.h"
#include "tests/support/morvick_test.h"

namespace morvick {
namespace {

// Checks the lines KREDZ writes to the terminal and the status it leaves. One test runs it over a
// table of kinds, counts and defaults and compares the whole list of captured lines; the other
// swaps in a console that refuses its first write. That console is local to its test, so the saved
// terminal must be put back before the test ends.
class ZeroDivisionReport : public test::MorvickTest {};

TEST_F(ZeroDivisionReport, LinesByKindAndCount) {
  struct Case {
    std::string kind;
    int32_t zero_count;
    float zero_default;
    int32_t nonzero_count;
    float nonzero_default;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"fm", 3, 0.0f, 0, 0.0f,
       {"  (Number of ZERO DIVIDED BY ZERO operations was 3.)",
        "    ( Default value used was 0.00000000E+00. )"}},
      {"fm", 0, 0.0f, 2, 1.0f,
       {"   < Number of NONZERO DIVIDED BY ZERO operations was 2. >",
        "    < Default value used was 1.00000000E+00. >"}},
      {"ud", 1, 0.5f, 4, 9.0f,
       {" %%WARNING. Number of ZERO DIVIDED BY ZERO operations was 1.",
        "    ( Default value used was 5.00000000E-01. )",
        " %%WARNING. Number of NONZERO DIVIDED BY ZERO operations was 4.",
        "    < Zero value replaced by 0.00001 >"}},
      {"fm", 0, 0.0f, -3, 0.0f, {}},
      {"ud", -1, 0.0f, 0, 0.0f, {}},
  };
  // Terminal lines carry one leading blank before the text written.
  for (const Case& c : cases) {
    clear_terminal();
    // The value is taken before the call and compared after it: the report may print %%WARNING
    // lines but must leave this count unchanged.
    const int32_t warnings = QXWRN("hm", 0);
    Status st;
    KREDZ(c.zero_count, c.zero_default, c.nonzero_count, c.nonzero_default, c.kind, st);
    EXPECT_TRUE(st.blank()) << st;
    // Comparing the full list also catches extra lines; counts of 0 and -3 must give an empty one.
    EXPECT_EQ(terminal_lines(), c.lines) << c.kind << " " << c.zero_count;
    EXPECT_EQ(QXWRN("hm", 0), warnings);
  }
}

// A console whose first write fails; it keeps the lines after it.
class FirstWriteFails final : public Terminal {
 public:
  bool write_line(std::string_view text) override {
    // Just the first call is refused, so the error trace that follows can still be captured.
    if (writes_++ == 0) return false;
    lines.emplace_back(text);
    return true;
  }
  int read_line(std::string&) override { return -1; }
  std::vector<std::string> lines;

 private:
  int writes_ = 0;
};

TEST_F(ZeroDivisionReport, AFailedWriteEndsTheReport) {
  FirstWriteFails console;
  Terminal* saved = set_terminal(&console);
  Status st;
  KREDZ(1, 0.0f, 1, 0.0f, "fm", st);
  set_terminal(saved);
  EXPECT_TRUE(st.failed());
  bool traced = false;
  for (const std::string& l : console.lines) {
    // Both counts are 1, so a report that went on after the failed write would reach its NONZERO
    // line.
    EXPECT_EQ(l.find("NONZERO"), std::string::npos) << l;
    if (l.find("(ERROR RETURN FROM ROUTINE: KREDZ)") != std::string::npos) traced = true;
  }
  EXPECT_TRUE(traced);
}

}  // namespace
}  // namespace morvick
