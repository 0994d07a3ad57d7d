// The error trace, the internal-error banner, the standard failure reports
// and the coded checks.
#include "runenv/error_reports.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "runenv/text_helpers.h"
#include "tests/runenv/terminal_lines.h"
#include "tests/support/morvick_test.h"

namespace morvick {
namespace {

using test::has_line;
using test::nonblank;
using test::trimmed;

// Provokes failures in the error-reporting routines and compares the status text, the
// internal-error flag, the warning count and the terminal lines they leave behind. A failed check
// writes its explanation, then the banner held here, then a trace that names the routines from the
// innermost outwards. Terminal output gathers until clear_terminal() is called. The flag and the
// warning count outlast a cleared terminal or status, so a later case in the same test has to
// reset them or allow for them.
const std::vector<std::string> kBanner = {
    "",
    "   %%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%",
    "   A fatal error has occurred while running this program.",
    "  This is probably the result of an internal program error.",
    "  Please notify the suppliers of the code (the Ostrel Project",
    "   and HOLVIK) about this error.",
    "  To do this, please send email to",
    "    morvick-support@example.org",
    "  Please keep a copy of all relevant files EXACTLY as they",
    "   are now in case they are needed to reproduce the error.",
    "   (Ideally ZIP them into a single ZIP file now",
    "    and attach that ZIP file to your email.)",
    "   %%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%",
    "",
};

class ErrorReports : public test::MorvickTest {
 protected:
  // Counts the sentence rather than the row of percent signs, because that row stands twice in a
  // banner.
  int banner_count() const {
    int n = 0;
    for (const std::string& l : trimmed(terminal_lines()))
      if (l == "   A fatal error has occurred while running this program.") ++n;
    return n;
  }
  // The lines after the banner (or all lines when there is none).
  std::vector<std::string> after_banner() const {
    const std::vector<std::string> lines = trimmed(terminal_lines());
    // Both rows of percent signs equal kBanner[12], so the empty line after it is what tells the
    // closing row from the opening one. Skipping two lines drops that row and the banner's own
    // last empty line; an empty line after those belongs to the trace. The bound is written as i +
    // 1 because size() - 1 would wrap round when there are no lines.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
      if (lines[i] == kBanner[12] && lines[i + 1].empty())
        return {lines.begin() + static_cast<std::ptrdiff_t>(i) + 2, lines.end()};
    return lines;
  }
};

// A routine two levels above the one that detects a failure.
void kvdemo(Status& st) {
  // Two characters cannot take the four of "text", which is what makes QXPTCS fail.
  std::string field(2, ' ');
  QXPTCS('l', "text", field, st);
  // Runs after QXPTCS has returned and added its own line, so KVDEMO comes last in the trace.
  if (trace_failed(st, "KVDEMO")) return;
}

TEST_F(ErrorReports, TraceOfAFailureThreeCallsDeep) {
  Status st;
  kvdemo(st);
  EXPECT_TRUE(st == "E-WIDTH too small");
  EXPECT_EQ(qxbas1().internal_error, 1);
  EXPECT_EQ(banner_count(), 1);
  // The status text stands once, under the routine that found the failure; the callers add only
  // their names.
  EXPECT_EQ(after_banner(), (std::vector<std::string>{
                                "",
                                "   (ERROR RETURN FROM ROUTINE: QXPTCS2)",
                                "   (E-WIDTH too small)",
                                "   (ERROR RETURN FROM ROUTINE: QXPTCS)",
                                "   (ERROR RETURN FROM ROUTINE: KVDEMO)",
                            }));
}

TEST_F(ErrorReports, TraceLines) {
  // PERET writes the routine's line alone. PERETM puts an empty line before it and the status in
  // brackets after it; a blank status shows as a single blank, "( )".
  PERET("QXSTOP");
  PERETM("QXRINTOP", Status());
  EXPECT_EQ(trimmed(terminal_lines()), (std::vector<std::string>{
                                           "   (ERROR RETURN FROM ROUTINE: QXSTOP)",
                                           "",
                                           "   (ERROR RETURN FROM ROUTINE: QXRINTOP)",
                                           "   ( )",
                                       }));
}

TEST_F(ErrorReports, BannerSetsTheFlagAndLeavesTheStatus) {
  EXPECT_EQ(qxbas1().internal_error, 0);
  QXPGER(0);
  EXPECT_EQ(qxbas1().internal_error, 1);
  // The whole output is compared, so an extra line before or after the banner fails too.
  EXPECT_EQ(trimmed(terminal_lines()), kBanner);
}

// A blank after the letter splits the code into a labelled type and position. Without that blank,
// all that follows the letter becomes the type, so "E12" gives type 12, not type 1 and position 2.
// A letter alone is left as it is.
TEST_F(ErrorReports, StatusFromCheckCode) {
  const struct {
    const char* code;
    const char* status;
  } cases[] = {
      {"E 1 110", "E--TYPE: 1  POSITION: 110"},
      {"E1", "E- TYPE:1"},
      {"E12", "E- TYPE:12"},
      {"E", "E"},
      {"W 2 3", "W--TYPE: 2  POSITION: 3"},
  };
  for (const auto& c : cases) {
    Status st;
    DCDEV(c.code, st);
    EXPECT_TRUE(st == c.status) << c.code << " gave " << st;
  }
  // The position is 81 digits long, a 1 and eighty 9s. With the 22 characters in front of it the
  // text would need 103, so it is cut to 70, which leaves room for 48 digits.
  Status st;
  DCDEV("E 1 1" + std::string(80, '9'), st);
  EXPECT_EQ(st.text().size(), 70u);
  EXPECT_EQ(st.text().substr(0, 22), "E--TYPE: 1  POSITION: ");
}

TEST_F(ErrorReports, PassingChecksChangeNothing) {
  // Starting from a warning instead of a blank status shows that a passing check does not clear
  // what is there.
  Status st("W-earlier warning");
  TSTEQI(4, 4, "E 1 110", st);
  TSTLEI(3, 4, "E 1 120", st);
  // Equal values are the limit TSTLEI still accepts, as a current size equal to the required one
  // is for INCPAR.
  TSTLEI(4, 4, "E 1 130", st);
  TSTEQC("abc", "abc", "E 1 140", st);
  INCPAR(7, 7, "MMLEN", st);
  EXPECT_TRUE(st == "W-earlier warning");
  EXPECT_TRUE(terminal_lines().empty());
  EXPECT_EQ(qxbas1().internal_error, 0);
}

TEST_F(ErrorReports, FailedChecksAreInternalErrors) {
  struct Case {
    const char* name;
    // The lambdas capture nothing, so they convert to plain function pointers.
    void (*run)(Status&);
    std::vector<std::string> explanation;
    const char* status;
  };
  const Case cases[] = {
      {"TSTEQI", [](Status& st) { TSTEQI(1, 2, "E 1 110", st); },
       {"  %% Two unequal integers should have been equal.", "   Their values are 1 and 2."},
       "E--TYPE: 1  POSITION: 110"},
      {"TSTLEI", [](Status& st) { TSTLEI(6, 5, "E 1 120", st); },
       {"  %% One integer with value 6  should not have been greater than 5."},
       "E--TYPE: 1  POSITION: 120"},
      {"TSTEQC", [](Status& st) { TSTEQC("abc", "abd", "E 1 130", st); },
       {"  %% Unequal character variables should have been equal.",
        "   Their values are 'abc' and 'abd'."},
       "E--TYPE: 1  POSITION: 130"},
      {"INCPAR", [](Status& st) { INCPAR(10, 5, "MMNAME", st); },
       {"  (Parameter problem with 'MMNAME'.)",
        "  (Current value is 5 but should be at least 10.)"},
       "E-Parameter value problem"},
      {"QXNCAL", [](Status& st) { QXNCAL("KVXYZ", st); },
       {"  Subroutine 'KVXYZ' should not be called in this setting."},
       "E-Routine should not be called"},
  };
  for (const Case& c : cases) {
    // Puts the internal-error flag back to 0; otherwise the 1 left by one case would satisfy the
    // next.
    reset_context();
    // Set after the reset, so that the reset cannot undo it.
    qxrcon(run_control::output_state) = 'n';
    clear_terminal();
    Status st;
    c.run(st);
    EXPECT_TRUE(st == c.status) << c.name << " gave " << st;
    EXPECT_EQ(qxbas1().internal_error, 1) << c.name;
    const std::vector<std::string> lines = nonblank(terminal_lines());
    // Guards the iterator range and the size() - 2 index below: the explanation lines and the two
    // closing trace lines must all be there.
    ASSERT_GE(lines.size(), c.explanation.size() + 2) << c.name;
    EXPECT_EQ(std::vector<std::string>(lines.begin(),
                                       lines.begin() + static_cast<std::ptrdiff_t>(
                                                           c.explanation.size())),
              c.explanation)
        << c.name;
    EXPECT_EQ(banner_count(), 1) << c.name;
    EXPECT_EQ(lines[lines.size() - 2], "   (ERROR RETURN FROM ROUTINE: " + std::string(c.name) + ")");
    EXPECT_EQ(lines.back(), "   (" + std::string(c.status) + ")");
  }
}

// The compared values are equal, so the complaint is about the code alone: it must begin with E
// even when the check would pass. The result is a counted warning and a bare "E" status, without
// the banner or the flag.
TEST_F(ErrorReports, CheckWithANonErrorCodeIsAMisuse) {
  for (const char* routine : {"TSTEQI", "TSTLEI", "TSTEQC"}) {
    reset_context();
    qxrcon(run_control::output_state) = 'n';
    clear_terminal();
    Status st;
    const std::string name = routine;
    if (name == "TSTEQI") TSTEQI(1, 1, "W 1 110", st);
    if (name == "TSTLEI") TSTLEI(1, 1, "W 1 110", st);
    if (name == "TSTEQC") TSTEQC("a", "a", "W 1 110", st);
    EXPECT_TRUE(st == "E") << routine << " gave " << st;
    EXPECT_EQ(QXWRN("hm", 0), 1) << routine;
    EXPECT_EQ(qxbas1().internal_error, 0) << routine;
    EXPECT_EQ(nonblank(terminal_lines()),
              (std::vector<std::string>{"  %%WARNING in subroutine '" + name + "'",
                                        "   ERRVAL is 'W 1 110'."}));
  }
}

// Trailing blanks do not make texts unequal: "abcd" and "abcd  " pass, but the lengths 4 and 6
// draw a warning, which stays in the status.
TEST_F(ErrorReports, TextsOfUnequalLengthsWarnAndTheCheckGoesOn) {
  Status st;
  TSTEQC("abcd", "abcd  ", "E 1 110", st);
  EXPECT_TRUE(st == "W-Warning in TSTEQC");
  EXPECT_EQ(QXWRN("hm", 0), 1);
  EXPECT_EQ(qxbas1().internal_error, 0);
  EXPECT_EQ(nonblank(terminal_lines()),
            (std::vector<std::string>{"  %%WARNING in subroutine 'TSTEQC'",
                                      "   Unequal lengths 4 and 6."}));
  // Unequal lengths and unequal texts: the warning, then the failure.
  clear_terminal();
  st.clear();
  TSTEQC("abcd", "abce  ", "E 1 110", st);
  EXPECT_TRUE(st == "E--TYPE: 1  POSITION: 110");
  // The count carries over from the first call, 1 + 1; the failure's status replaces the second
  // warning's.
  EXPECT_EQ(QXWRN("hm", 0), 2);
  EXPECT_EQ(qxbas1().internal_error, 1);
}

TEST_F(ErrorReports, AllocationFailures) {
  Status st;
  QXSCMP(st);
  ASSERT_TRUE(st.blank());
  // The same number can mean different things in the two directions: 1001 is a program error when
  // allocating but a plain failure when deallocating. Only the program errors bring the banner and
  // the flag.
  const struct {
    bool allocating;
    int32_t iostat;
    const char* first_line;
    const char* status;
    bool internal;
  } cases[] = {
      {true, 1001, "  %% Trying to allocate something already allocated.",
       "E-Trying to allocate something already allocated", true},
      {true, 12, "  %% Unable to allocate sufficient memory.", "E-Insufficient memory", false},
      {true, 151, "  %% Unable to allocate sufficient memory.", "E-Insufficient memory", false},
      {false, 1003, "  %% Trying to deallocate something not allocated.",
       "E-Trying to deallocate something not allocated", true},
      {false, 1001, "  %% Error deallocating memory.", "E-Deallocation error", false},
  };
  for (const auto& c : cases) {
    // No context reset happens in this loop, so the flag is cleared by hand; the first case would
    // otherwise leave 1 for the second, which expects 0.
    qxbas1().internal_error = 0;
    clear_terminal();
    st.clear();
    if (c.allocating) {
      QXAERR(c.iostat, st);
    } else {
      QXDERR(c.iostat, st);
    }
    EXPECT_TRUE(st == c.status) << c.iostat << " gave " << st;
    EXPECT_EQ(qxbas1().internal_error, c.internal ? 1 : 0) << c.iostat;
    const std::vector<std::string> lines = nonblank(terminal_lines());
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], c.first_line);
    EXPECT_EQ(lines[1], "  (IOSTAT value is " + std::to_string(c.iostat) + ".)");
    EXPECT_EQ(banner_count(), c.internal ? 1 : 0);
  }
}

TEST_F(ErrorReports, InputOutputFailures) {
  Status st;
  QXRERR(51, 2015, st);
  EXPECT_TRUE(st == "E-Read error");
  EXPECT_TRUE(has_line(terminal_lines(), "   **STOP since error during read from unit number 51."));
  EXPECT_TRUE(has_line(terminal_lines(), "      (IOSTAT value is 2015.)"));

  clear_terminal();
  QXSWER(false);
  // The status still holds the read error here, and QXWERR replaces it. QXEOFE below replaces the
  // write error in the same way, whereas QXEFER keeps an earlier error.
  QXWERR(52, 28, st);
  EXPECT_TRUE(st == "E-WRITE ERROR");
  EXPECT_EQ(qxrcon(run_control::write_error_reported), 'y');
  EXPECT_TRUE(has_line(terminal_lines(), "   ** ERROR during write to unit number 52."));
  EXPECT_TRUE(has_line(terminal_lines(), "  Is the disk full?"));

  clear_terminal();
  QXEOFE(53, st);
  EXPECT_TRUE(st == "E--END OF FILE DURING READ");
  EXPECT_EQ(nonblank(terminal_lines()),
            (std::vector<std::string>{"   **STOP since end of file reached during",
                                      "     a read statement from unit number 53."}));

  clear_terminal();
  st.clear();
  QXIWER(5, st);
  EXPECT_TRUE(st == "E-Internal write error");
  EXPECT_TRUE(has_line(terminal_lines(), "   ** ERROR during internal write."));

  clear_terminal();
  st.clear();
  QXEFER(54, 5, st);
  EXPECT_TRUE(st == "E-ENDFILE error");
  EXPECT_TRUE(has_line(terminal_lines(),
                       "   **STOP since error putting ENDFILE record on unit number 54."));
  // An error already in the status is kept.
  st.set("E-Earlier failure");
  QXEFER(54, 5, st);
  EXPECT_TRUE(st == "E-Earlier failure");
  // Checked once at the end, since the flag is not reset in between: none of the failures above
  // may raise it.
  EXPECT_EQ(qxbas1().internal_error, 0);
}

TEST_F(ErrorReports, WarningCounter) {
  // "st" sets the count and "in" adds to it, but "in" returns the amount added, not the total.
  // "hm" returns the total, 5 + 2 = 7, and ignores its number. An unknown action hands its number
  // back and leaves the count alone.
  EXPECT_EQ(QXWRN("st", 5), 5);
  EXPECT_EQ(QXWRN("in", 2), 2);
  EXPECT_EQ(QXWRN("hm", 0), 7);
  EXPECT_EQ(QXWRN("xx", 9), 9);
  EXPECT_EQ(QXWRN("hm", 0), 7);
  EXPECT_EQ(qxruni(run_integer::warning_count), 7);
}

TEST_F(ErrorReports, CaseBlindComparison) {
  // Only letters are folded: "[" and "{" are as far apart in ASCII as a capital and its small
  // letter, yet must differ. Length counts too, so "ab" and "ab " are unequal here, unlike in
  // TSTEQC.
  const struct {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {"Row", "rOW", true}, {"a1_@", "A1_@", true}, {"ab", "ab ", false},
      {"a-", "a_", false},  {"", "", true},         {"[", "{", false},
  };
  for (const auto& c : cases) {
    Status st;
    // Starts as the opposite of the expected answer, so a call that never sets it fails the test.
    bool equal = !c.equal;
    ICCHEQ(c.a, c.b, equal, st);
    EXPECT_EQ(equal, c.equal) << c.a << " / " << c.b;
    EXPECT_TRUE(st.blank());
  }
}

}  // namespace
}  // namespace morvick
