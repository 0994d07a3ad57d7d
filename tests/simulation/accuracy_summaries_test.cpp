// The end-of-run summaries of a simulation: face numbers (KVFACE), the
// warnings about equations not satisfied accurately (PLRENS), convergence
// problems (KVWMVE), the warning counters (KVIRWA, KVERWA) and the
// accuracy-summary headers (QXWIACS).
#include "simulation/accuracy_summaries.h"

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "datafiles/char_arrays.h"
#include "runenv/run_records.h"
#include "simulation/warning_counters.h"
#include "tables/main_records.h"
#include "tables/model_tables.h"
#include "tables/set_expressions.h"
#include "tables/simulation_records.h"
#include "tables/stores.h"
#include "tests/datafiles/array_files.h"
#include "tests/runenv/terminal_lines.h"
#include "tests/simulation/com_reg_model.h"
#include "tests/support/morvick_test.h"

namespace morvick {
namespace {

using Histogram = std::array<int32_t, 21>;

// A histogram with count[k] components accurate to k figures.
Histogram histogram(std::initializer_list<std::pair<int, int32_t>> counts) {
  // Value-initialised, so a figure not named in counts has 0 components. The array has indices 0
  // to 20, which is why KVFACE is normally called with mmfig 20.
  Histogram h{};
  // A k outside 0 to 20 would write past the array, as nothing checks it; if a k is given twice,
  // the later count replaces the earlier.
  for (const auto& [k, c] : counts) h[static_cast<std::size_t>(k)] = c;
  return h;
}

// The face number as the rule reads, evaluated here on its own: the score
// is ten times the mean number of figures (single precision), rounded; the
// face number is the band of the score.
int32_t expected_face(const Histogram& h) {
  int32_t n = 0;
  int32_t t = 0;
  // Stops at 6 figures, so entries from 7 up add neither to the number of components n nor to the
  // weighted total t.
  for (int k = 0; k <= 6; ++k) {
    n += h[static_cast<std::size_t>(k)];
    t += k * h[static_cast<std::size_t>(k)];
  }
  // n is the divisor, so the histogram needs at least one component in entries 0 to 6. For one
  // component at 0 and three at 6, t is 18 and n is 4: the mean is 4.5, the score 45 and the face
  // number 5.
  const float mean = static_cast<float>(t) / static_cast<float>(n);
  const long score = std::lround(mean * 10.0f);
  struct Band {
    long low, high;
    int32_t face;
  };
  // The bands include both ends and follow on without gaps from 0 to 60. A mean over figures 0 to
  // 6 cannot exceed 6, so with counts that are not negative the score always falls in one of them.
  for (const Band b : {Band{0, 8, 0}, Band{9, 16, 1}, Band{17, 24, 2}, Band{25, 32, 3},
                       Band{33, 39, 4}, Band{40, 45, 5}, Band{46, 50, 6}, Band{51, 54, 7},
                       Band{55, 57, 8}, Band{58, 59, 9}, Band{60, 60, 10}})
    if (score >= b.low && score <= b.high) return b.face;
  return -1;
}

// Runs KVFACE and keeps the status together with just the terminal lines which that call added, so
// that one test can make several calls and check each on its own.
class AccuracySummaries : public test::MorvickTest {
 protected:
  struct Face {
    Status st;
    std::vector<std::string> lines;
  };
  // The variables come first here, whereas KVFACE takes the data histogram first. The default of 3
  // calculations matters: with 1 or 2, KVFACE reports nothing and every check on lines would fail.
  Face face(std::string_view when, char which, const Histogram& variables, const Histogram& data,
            bool automatic = false, int32_t subinterval = 1, int32_t subintervals = 1,
            int32_t calculations = 3, int32_t mmfig = 20) {
    Face f;
    // The terminal record grows through the whole test, so the length before the call marks where
    // this call's lines begin.
    const std::size_t before = terminal_lines().size();
    KVFACE(when, which, calculations, automatic, subinterval, subintervals, mmfig, data, variables,
           f.st);
    f.lines.assign(terminal_lines().begin() + static_cast<std::ptrdiff_t>(before),
                   terminal_lines().end());
    // After trimming, a line of blanks compares equal to the empty string, which the expected
    // lists below rely on.
    f.lines = test::trimmed(f.lines);
    return f;
  }
  // Puts the lines into one string with a newline after each, so that a search can match a message
  // that runs over two lines and a failed check can show the whole report.
  std::string text_of(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
  }
};

TEST_F(AccuracySummaries, ScoresGiveFaceNumbersByBand) {
  // Every band edge, against the rule's bands evaluated independently
  // through a one-value histogram scaled to the score.
  const std::vector<std::pair<int32_t, int32_t>> cases{
      {0, 0},  {8, 0},  {9, 1},  {16, 1}, {17, 2}, {24, 2}, {25, 3}, {32, 3},  {33, 4}, {39, 4},
      {40, 5}, {45, 5}, {46, 6}, {50, 6}, {51, 7}, {54, 7}, {55, 8}, {57, 8}, {58, 9}, {59, 9},
      {60, 10}};
  for (const auto& [score, want] : cases) {
    Status st;
    EXPECT_EQ(face_number_of_score(score, st), want) << score;
    EXPECT_TRUE(st.blank()) << st;
  }
  // A separate status, since this call is expected to fail. The highest score is ten times 6
  // figures, so 61 is the first value beyond the last band.
  Status st;
  face_number_of_score(61, st);
  EXPECT_EQ(std::string(st.significant()), "E-ScoreDeterminingFaceNo too large");
}

TEST_F(AccuracySummaries, FaceNumbersOfHistograms) {
  struct Case {
    Histogram h;
    int32_t face;  // worked out by hand from the score
  };
  // The cases include means that do not come out even, to test the rounding: 17/3 is 5.67, giving
  // 56.7 and so 57, the top of band 8, while 35/6 is 5.83, giving 58, the bottom of band 9.
  const std::vector<Case> cases{
      {histogram({{6, 40}}), 10},          // score 60
      {histogram({{3, 7}}), 3},            // score 30
      {histogram({{0, 1}, {6, 3}}), 5},    // 18/4 -> 45
      {histogram({{1, 2}, {2, 1}}), 1},    // 4/3 -> 13
      {histogram({{5, 1}, {6, 2}}), 8},    // 17/3 -> 57
      {histogram({{5, 1}, {6, 5}}), 9},    // 35/6 -> 58
      // Entries above the machine's 6 figures play no part: 6/4 -> 15.
      {histogram({{0, 3}, {6, 1}, {9, 50}}), expected_face(histogram({{0, 3}, {6, 1}}))},
  };
  for (const Case& c : cases) {
    // The case with entries at 9 figures takes its expected face from expected_face itself, so
    // checking it against the same function would prove nothing. The others were worked out by
    // hand and do test it.
    if (c.h[9] == 0) {
      EXPECT_EQ(expected_face(c.h), c.face) << "the independent rule agrees";
    }
    // The data histogram is empty because 'v' asks for the variable number alone.
    const Face f = face("end", 'v', c.h, {}, /*automatic=*/false);
    const std::string want =
        "  Variable accuracy \"face\" number is " + std::to_string(c.face) + " (out of 10).";
    // Looks for the one line instead of comparing the whole report, because a low number at "end"
    // brings warning text after it.
    EXPECT_TRUE(test::has_line(f.lines, want)) << text_of(f.lines);
  }
}

TEST_F(AccuracySummaries, FaceReportsAndWhatLowAccuracyDoes) {
  // Good scores 60, face number 10; poor scores 30, face number 3, which is low enough to make
  // KVFACE act.
  const Histogram good = histogram({{6, 10}});
  const Histogram poor = histogram({{3, 10}});
  // One or two calculations: nothing at all.
  for (int32_t m : {1, 2}) {
    // Poor accuracy in both histograms makes this a strict check: with 3 calculations the same
    // input would produce both numbers.
    const Face f = face("end", 'b', poor, poor, false, 1, 1, m);
    EXPECT_TRUE(f.lines.empty() && f.st.blank()) << m;
  }
  // Both numbers, then the variable number alone (its text ends "\n ": a
  // last line of one blank, trimmed to nothing), then the data number alone.
  Face f = face("end", 'b', good, histogram({{5, 2}}));  // score 50
  EXPECT_EQ(f.lines,
            (std::vector<std::string>{"", "  Variable accuracy \"face\" number is 10 (out of 10).",
                                      "  Data accuracy \"face\" number is 6 (out of 10).", ""}));
  EXPECT_TRUE(f.st.blank());
  f = face("end", 'v', good, poor);
  EXPECT_EQ(f.lines, (std::vector<std::string>{
                         "", "  Variable accuracy \"face\" number is 10 (out of 10).", ""}));
  // With 'b' and an empty variable histogram there is no mean to report, so the variable line is
  // left out instead of showing a number.
  f = face("end", 'b', {}, poor);
  EXPECT_EQ(f.lines,
            (std::vector<std::string>{"", "  Data accuracy \"face\" number is 3 (out of 10).", ""}));
  EXPECT_TRUE(f.st.blank()) << "a low data number alone is never too low";
  EXPECT_FALSE(ctx().part<KVLOWACC>().word1);
  f = face("end", 'b', {}, {});
  EXPECT_TRUE(f.lines.empty() && f.st.blank());

  // An earlier subinterval stops.
  f = face("endint", 'b', good, poor, false, 1, 3);
  // Here the variables score 10 and just the data are poor, yet the run stops. A low data number
  // therefore does count when a variable number is reported beside it, unlike the case above with
  // no variables.
  EXPECT_EQ(std::string(f.st.significant()), "E-Accuracy too low");
  EXPECT_TRUE(test::has_line(f.lines, "  %% Stopping because accuracy is too low."))
      << text_of(f.lines);
  EXPECT_TRUE(test::has_line(f.lines, "   accuracy summaries just above.")) << text_of(f.lines);
  // The status already ends the run at this point, so the flag for a later fatal error stays
  // unset.
  EXPECT_FALSE(ctx().part<KVLOWACC>().word1);

  // The last subinterval warns, sets KVLOWACC and lets the run go on; so
  // do "end" and, with debug option 171, an earlier subinterval.
  struct Warn {
    std::string when;
    int32_t subinterval;
    bool debug171;
  };
  // The three rows are subinterval 3 of 3 at "endint", the call at "end", whose subinterval number
  // 1 does not make it stop, and subinterval 1 of 3 with the debug option on.
  for (const Warn& w : {Warn{"endint", 3, false}, Warn{"end", 1, false}, Warn{"endint", 1, true}}) {
    // Cleared on each pass, as otherwise the flag set by the previous row would make the check
    // below succeed even if this call left it alone.
    ctx().part<KVLOWACC>().word1 = false;
    debg(171) = w.debug171 ? 1 : 0;
    f = face(w.when, 'v', poor, {}, false, w.subinterval, 3);
    // A blank status is what lets the caller carry on; the low accuracy is remembered in KVLOWACC
    // alone.
    EXPECT_TRUE(f.st.blank()) << w.when << f.st;
    EXPECT_TRUE(ctx().part<KVLOWACC>().word1) << w.when;
    EXPECT_TRUE(test::has_line(f.lines, "  %%WARNING. Accuracy is too low - see the"));
    EXPECT_TRUE(test::has_line(f.lines, "   to complete all files, but will then end with a fatal error."))
        << text_of(f.lines);
  }
  // Must go back to 0 before the next calls, since with option 171 on an earlier subinterval would
  // warn instead of following the path tested there.
  debg(171) = 0;

  // Debug option 191, and automatic accuracy at "endint": no action.
  ctx().part<KVLOWACC>().word1 = false;
  debg(191) = 1;
  f = face("endint", 'v', poor, {}, false, 1, 3);
  EXPECT_TRUE(f.st.blank());
  // Switched off first, so that the lack of action in the next call can come only from automatic
  // accuracy and not from option 191.
  debg(191) = 0;
  f = face("endint", 'v', poor, {}, true, 1, 3);
  EXPECT_TRUE(f.st.blank());
  // The three lines are a blank one, the face number and the trimmed last line; any warning or
  // stopping text would add to them.
  EXPECT_EQ(f.lines.size(), 3u) << "only the number: " << text_of(f.lines);
  // The flag was cleared before both calls, so this one check covers option 191 and automatic
  // accuracy together.
  EXPECT_FALSE(ctx().part<KVLOWACC>().word1);
}

TEST_F(AccuracySummaries, VeryEndEndsWithTheFatalError) {
  // At "veryend" the letter 'x' and empty histograms are accepted, though 'x' is refused at "end":
  // this call reports accuracy already found too low and computes no face number.
  Face f = face("veryend", 'x', {}, {});
  EXPECT_EQ(std::string(f.st.significant()), "E-Accuracy too low");
  EXPECT_TRUE(test::has_line(f.lines, "   was too low at the end of the final subinterval."))
      << text_of(f.lines);
  EXPECT_TRUE(test::has_line(f.lines, "   at the end of the final subinterval."));
  // With option 171 the run may have gone on after any subinterval with low accuracy, so the
  // message speaks of one subinterval and of each subinterval instead of the final one.
  debg(171) = 1;
  f = face("veryend", 'b', {}, {});
  EXPECT_TRUE(test::has_line(f.lines, "   was too low at the end of one subinterval."))
      << text_of(f.lines);
  EXPECT_TRUE(test::has_line(f.lines, "   at the end of each subinterval."));
}

TEST_F(AccuracySummaries, FaceRefusals) {
  struct Case {
    std::string when;
    char which;
    int32_t mmfig;
    std::string status;
  };
  // Each row has a single fault. An mmfig of 21 needs entries 0 to 21, one more than a Histogram
  // holds, and 5 is below the 6 figures that the score uses.
  const std::vector<Case> cases{
      {"end", 'x', 20, "E-Unexpected CASE:x"},
      {"later", 'b', 20, "E-Unexpected WhenCalled:later"},
      {"end", 'b', 21, "E-LMMFIG too small"},
      {"end", 'b', 5, "E-MMFIG to small"},
  };
  for (const Case& c : cases) {
    const Face f = face(c.when, c.which, {}, {}, false, 1, 1, 3, c.mmfig);
    EXPECT_EQ(std::string(f.st.significant()), c.status);
  }
}

TEST_F(AccuracySummaries, EquationsNotSatisfiedAccurately) {
  // Calls PLRENS and returns its status, with a blank status as an empty string; text receives
  // just the lines of that call, so counts printed by earlier calls cannot satisfy a later search.
  auto run = [&](int32_t total, bool automatic, int32_t kept, std::string& text) {
    const std::size_t before = terminal_lines().size();
    Status st;
    PLRENS(total, automatic, kept, st);
    text = text_of(test::trimmed(std::vector<std::string>(
        terminal_lines().begin() + static_cast<std::ptrdiff_t>(before), terminal_lines().end())));
    return st.blank() ? std::string() : std::string(st.significant());
  };
  std::string text;
  EXPECT_EQ(run(0, false, 0, text), "");
  EXPECT_EQ(text, "");

  // 100 warnings are the most that still let the run succeed; 101 below is the first count that
  // ends it.
  EXPECT_EQ(run(100, false, 0, text), "");
  EXPECT_NE(text.find("  %%WARNING. There have been 100 warnings about\n"
                      "    equations not being satisfied very accurately."),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("is not really invertible."), std::string::npos) << text;
  EXPECT_NE(text.find("12.6.1"), std::string::npos) << text;
  EXPECT_EQ(text.find("fatal"), std::string::npos) << text;

  EXPECT_EQ(run(101, false, 0, text), "E-Too many equations not well satisfied");
  EXPECT_NE(text.find("this program is ending with a fatal error."), std::string::npos) << text;
  EXPECT_NE(text.find("they are not meaningful."), std::string::npos) << text;

  // Automatic accuracy, all in redone subintervals: information only, and
  // no count makes the run fail.
  EXPECT_EQ(run(5000, true, 0, text), "");
  EXPECT_NE(text.find("  %%INFORMATION. Although there have been 5000 warnings about"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("   subintervals do not affect the solution."), std::string::npos) << text;
  EXPECT_EQ(text.find("invertible"), std::string::npos) << text;
  EXPECT_NE(text.find("12.6.1"), std::string::npos) << text;

  // Some kept: the kept count decides.
  EXPECT_EQ(run(500, true, 3, text), "");
  EXPECT_NE(text.find("There have been 3 warnings about"), std::string::npos) << text;
  EXPECT_NE(text.find("There were also 497 such warnings"), std::string::npos) << text;
  // The total is the same 500 as before, but 101 kept warnings pass the limit of 100.
  EXPECT_EQ(run(500, true, 101, text), "E-Too many equations not well satisfied");
  // All kept with automatic accuracy: the plain warning.
  EXPECT_EQ(run(7, true, 7, text), "");
  EXPECT_NE(text.find("There have been 7 warnings about\n"), std::string::npos) << text;

  // Without automatic accuracy no subinterval is redone, so a kept count other than 0 contradicts
  // the flag and is refused.
  EXPECT_EQ(run(7, false, 2, text), "E-Expect NWENSAllOKSubint=0");
}

TEST_F(AccuracySummaries, WarningCountersStartAndSummarise) {
  // Filled with 99 so that an entry KVIRWA fails to reset would show up. The automatic_accuracy
  // flag is set too, because KVIRWA has to leave it as it is.
  kvrcw1() = {.automatic_accuracy = true,
              .initial = {99, 99},
              .updated = {99, 99},
              .extrapolated = {99, 99}};
  Status st;
  KVIRWA(st);
  EXPECT_EQ(kvrcw1(),
            (KVRCW1{.automatic_accuracy = true, .initial = {5, 0}, .updated = {5, 0},
                    .extrapolated = {5, 0}}));
  EXPECT_EQ(kvbas1().assert_print_limit, 5);
  EXPECT_EQ(kvbas1().assert_warnings, 0);
  EXPECT_EQ(kvbas1().assert_print_limit2, 20);

  // The counts are all 0 after KVIRWA, and then no summary is printed, not even a heading.
  KVERWA(st);
  EXPECT_TRUE(terminal_lines().empty());
  kvrcw1().updated.count = 4;
  KVERWA(st);
  EXPECT_EQ(test::trimmed(terminal_lines()),
            (std::vector<std::string>{"", "  %%WARNING. There have been 4 range-check warnings.",
                                      "   [Search for '%% Test that ' in your log",
                                      "     file to see the first few of each type of these warnings.]",
                                      " These warnings relate to the following types of values:",
                                      "  Updated"}));
  // The count of 4 for updated values is still there, since KVERWA does not clear what it reports:
  // 1 + 4 + 2 gives the total of 7 below.
  kvrcw1().initial.count = 1;
  kvrcw1().extrapolated.count = 2;
  KVERWA(st);
  EXPECT_TRUE(test::has_line(terminal_lines(), "  Initial Updated Extrapolated"));
  EXPECT_TRUE(test::has_line(terminal_lines(), "  %%WARNING. There have been 7 range-check warnings."));
}

// Variables xp over COM (food, agri, manu, serv) and y over COM and REG
// (r1, r2, r3): 4 and 12 components.
class ConvergenceProblems : public test::MorvickTest {
 protected:
  // The base set-up has to come first, so that the model tables are filled in a fresh run state.
  void SetUp() override {
    MorvickTest::SetUp();
    test::com_reg_variables();
  }
};

TEST_F(ConvergenceProblems, EachProblemWithItsSubinterval) {
  // Numbers of the variables in the model tables, xp and y; variable 2 is passed over, so
  // positions in this list differ from variable numbers.
  const std::vector<int32_t> variables{1, 3};
  const std::vector<int32_t> counts{4, 12};
  // One entry for each component, the 4 of xp followed by the 12 of y. A 0 means no problem; any
  // other value here is the subinterval where one occurred.
  std::vector<int32_t> subintervals(16, 0);
  Status st;
  KVWMVE(variables, counts, 16, subintervals, st);
  EXPECT_TRUE(st.blank() && terminal_lines().empty()) << "none: nothing";

  subintervals[1] = 1;   // xp("agri")
  // Index 9 less the 4 entries of xp is 5, counted from 0. The first argument runs fastest, so 5 =
  // 1 + 4 * 1 gives the second commodity and the second region.
  subintervals[9] = 4;   // y component 6: (agri, r2)
  KVWMVE(variables, counts, 16, subintervals, st);
  EXPECT_EQ(std::string(st.significant()), "W-Convergence problems");
  const std::vector<std::string> lines = test::trimmed(terminal_lines());
  EXPECT_EQ(lines, (std::vector<std::string>{
                       " %%WARNING. One or more convergence problems have been reported;",
                       "  search for '%%Convergence problem' in your log file to see them.",
                       "  %% xp(agri) in subinterval number 1.",
                       "  %% y(agri,r2) in subinterval number 4."}))
      << terminal_text();

  // A component beyond the last variable.
  subintervals.push_back(2);
  // A new status, as st still holds the warning. The variables cover 4 + 12 = 16 components, so
  // entry 17 belongs to none of them.
  Status bad;
  KVWMVE(variables, counts, 17, subintervals, bad);
  EXPECT_EQ(std::string(bad.significant()), "E-I,BVC problem");
}

class AccuracySummaryHeaders : public test::ArrayFileTest {
 protected:
  // Makes room for 4 variable and 2 data lines but uses 2 and 1, so the tests can tell the lines
  // in use from the room. The assertion inside leaves just this function, not the calling test.
  void fill() {
    Status st;
    QXACCSUM_KVACSALL('v', 4, st);
    QXACCSUM_KVACSALL('d', 2, st);
    ASSERT_FALSE(st.failed()) << st;
    QXACCSUM& a = qxaccsum();
    a.VarAccSumStrings.assign(0, "Variables: short");
    a.VarAccSumStrings.assign(1, "Variables: the longest line of all here");
    // Lies beyond NVarAccSumStrings, so its text must neither be written nor lengthen the strings
    // of the header.
    a.VarAccSumStrings.assign(2, "not in use, longer than every line in use ...........");
    a.NVarAccSumStrings = 2;
    a.VarAccSumState = '1';
    a.DataAccSumStrings.assign(0, "Data: one line");
    a.NDataAccSumStrings = 1;
    a.DataAccSumState = 'o';
  }
  // The strings and long name of a 1C header.
  std::vector<std::string> read(const std::string& file, const std::string& header,
                                int32_t count, int32_t length, std::string& long_name) {
    const int32_t unit = open_old(file);
    TextArray back(static_cast<std::size_t>(count), static_cast<std::size_t>(length));
    // The long name needs its full width of 70 before the call; it comes back padded with blanks,
    // hence the padded comparisons in the test.
    long_name.assign(70, ' ');
    Status st;
    GETCVC(unit, header, back, count, 1, count, length, long_name, st);
    EXPECT_FALSE(st.failed()) << header << st;
    close(unit);
    std::vector<std::string> out;
    for (std::size_t i = 0; i < back.size(); ++i) out.emplace_back(back[i]);
    return out;
  }
};

TEST_F(AccuracySummaryHeaders, WrittenCopiedAndCleared) {
  fill();
  const int32_t out = fresh("acc.har");
  Status st;
  // Echo is switched on beforehand, so that QXWIACS has a setting to suspend and later restore.
  // With echo off the check on restoring it would show nothing.
  QXSEHA("on", st);
  QXWIACS("w", out, 0, st);
  ASSERT_TRUE(st.blank()) << st;
  // The file has to be closed before read opens it again by name.
  close(out);
  EXPECT_TRUE(terminal_lines().empty()) << "no echo: " << terminal_text();
  std::string echo(5, ' ');
  QXEHA(echo, st);
  EXPECT_EQ(echo.substr(0, 2), "on") << "the echo is put back";

  // The string length is the longest line in use without trailing blanks.
  std::string long_name;
  const std::string longest = "Variables: the longest line of all here";
  const auto n = static_cast<int32_t>(longest.size());
  EXPECT_EQ(read("acc.har", "ACSV", 2, n, long_name),
            (std::vector<std::string>{test::pad("Variables: short", longest.size()), longest}));
  EXPECT_EQ(long_name, test::pad("Variable Accuracy Summary", 70));
  // The length 14 is that of "Data: one line", so each header takes its string length from its own
  // lines and not from the longer variable lines.
  EXPECT_EQ(read("acc.har", "ACSD", 1, 14, long_name),
            (std::vector<std::string>{"Data: one line"}));
  EXPECT_EQ(long_name, test::pad("Overall Updated Data Accuracy Summary", 70));

  // "rw": both headers copied across, byte for byte.
  const int32_t from = open_old("acc.har");
  const int32_t to = fresh("copy.har");
  // The output unit comes before the input unit; swapping them would read from the new, empty
  // file.
  QXWIACS("rw", to, from, st);
  EXPECT_TRUE(st.blank()) << st;
  close(from);
  close(to);
  EXPECT_EQ(test::file_bytes(path("copy.har")), test::file_bytes(path("acc.har")));

  // Only the data summary: "rw" copies what is there.
  qxaccsum().NVarAccSumStrings = 0;
  const int32_t d = fresh("data.har");
  QXWIACS("w", d, 0, st);
  close(d);
  const int32_t from2 = open_old("data.har");
  const int32_t to2 = fresh("copy2.har");
  QXWIACS("rw", to2, from2, st);
  EXPECT_TRUE(st.blank()) << st;
  close(from2);
  close(to2);
  EXPECT_EQ(test::file_bytes(path("copy2.har")), test::file_bytes(path("data.har")));

  // No file is involved in "i", so both units are 0. It sets the counts to 0 and the two state
  // letters to blank.
  QXWIACS("i", 0, 0, st);
  const QXACCSUM& a = qxaccsum();
  EXPECT_EQ(a.NVarAccSumStrings, 0);
  EXPECT_EQ(a.NDataAccSumStrings, 0);
  EXPECT_EQ(a.VarAccSumState, ' ');
  EXPECT_EQ(a.DataAccSumState, ' ');
}

TEST_F(AccuracySummaryHeaders, Refusals) {
  fill();
  struct Case {
    std::string action;
    char var_type, data_type;
    std::string status;
  };
  // Each row breaks one thing and keeps the rest valid, so the expected status can come from that
  // fault alone.
  const std::vector<Case> cases{
      {"x", '1', 'o', "E-Unexpected ACTION:x"},
      {"w", 'z', 'o', "E-Unexpected VarAccSumType:z"},
      {"w", '1', '2', "E-Unexpected DataAccSumType:2"},
  };
  for (const Case& c : cases) {
    // Both letters are set on every pass, since the bad letter of one row would otherwise remain
    // for the next.
    qxaccsum().VarAccSumState = c.var_type;
    qxaccsum().DataAccSumState = c.data_type;
    const int32_t out = fresh("bad.har");
    Status st;
    QXWIACS(c.action, out, 0, st);
    close(out);
    EXPECT_EQ(std::string(st.significant()), c.status);
  }
}

}  // namespace
}  // namespace morvick
