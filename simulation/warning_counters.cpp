// The counters of the range-check and assertion warnings.
#include "simulation/warning_counters.h"

#include <algorithm>
#include <string>

#include "datafiles/char_arrays.h"
#include "datafiles/header_records.h"
#include "datafiles/header_transfer.h"
#include "runenv/error_reports.h"

#include "runenv/messages.h"
#include "simulation/header_echo.h"
#include "tables/stores.h"
#include "tables/set_expressions.h"
#include "tables/simulation_records.h"

namespace morvick {

// No step here can fail, so the Status goes unused. KVERWA adds up the counts cleared here, so
// this has to come before the first warning of a run is counted; a later call would drop the
// warnings counted so far.
void KVIRWA(Status&) {
  KVRCW1& range = kvrcw1();
  // Each assignment replaces a whole record, so a further member of RangeCheckWarnings would be
  // reset here too, while the other fields of KVRCW1 are not touched.
  for (RangeCheckWarnings* warnings : {&range.initial, &range.updated, &range.extrapolated})
    *warnings = {.print_limit = 5, .count = 0};
  KVBAS1& b = kvbas1();
  b.assert_print_limit = 5;
  b.assert_warnings = 0;
  b.assert_print_limit2 = 20;
}

void KVERWA(Status& st) {
  const KVRCW1& warnings = kvrcw1();
  // The three kinds are reported as one total: counts of 3, 0 and 2 give 5 warnings, and the kinds
  // named are " Initial Extrapolated".
  const int32_t range =
      warnings.initial.count + warnings.updated.count + warnings.extrapolated.count;
  if (range > 0) {
    QXTOG('t', 0, R"(\n \%\%WARNING. There have been %i range-check warnings.)",
          R"(\n  [Search for '\%\% Test that ' in your log \n%s)", R"(\x)", 
          "    file to see the first few of each type of these warnings.]", " ", " ", range, 0,
          0.0f, 0.0f, st);
    if (st.failed()) return PERET("KVERWA");
    std::string kinds;
    if (warnings.initial.count > 0) kinds += " Initial";
    if (warnings.updated.count > 0) kinds += " Updated";
    if (warnings.extrapolated.count > 0) kinds += " Extrapolated";
    QXTO1(R"(These warnings relate to the following types of values:\n%t)", kinds, 0, st);
    if (st.failed()) return PERET("KVERWA");
  }
  const KVBAS1& b = kvbas1();
  if (b.assert_warnings >= 1) {
    QXTOG('t', 0, R"(\n \%\%WARNING. There have been %i warnings that %s.)",
          R"(\n  [Search for "\%\% Assertion " or "\%\% This assertion"\n%s)", R"(\x)",
          "an assertion failed", " in your log file to see the first few of these warnings.]",
          " ", b.assert_warnings, 0, 0.0f, 0.0f, st);
    if (st.failed()) return PERET("KVERWA");
    QXTOG('t', 0, " The values of the Coefficients and Variables involved in",
          R"(  these assertion failures are in Header Array file\n  "%t".)", R"(\x)",
          b.assert_name, " ", " ", 0, 0, 0.0f, 0.0f, st);
    if (st.failed()) return PERET("KVERWA");
  }
}

namespace {

// Writes one summary as header `header` when it has lines: the string length
// is that of its longest line without trailing blanks.
void write_summary(int32_t unit, std::string_view header, const TextArray& lines, int32_t count,
                   char type, std::string_view one, std::string_view overall,
                   std::string_view type_error, Status& st) {
  // The count is tested before the type because action "i" leaves the type blank, and a blank type
  // would end in the internal error below.
  if (count <= 0) return;
  std::string_view long_name;
  if (type == '1') {
    long_name = one;
  } else if (type == 'o') {
    long_name = overall;
  } else {
    return fail_internal(std::string(type_error) + type, "QXWIACS", st);
  }
  std::string padded_long_name(long_name);
  padded_long_name.resize(70, ' ');
  // The count may be larger than the number of lines stored, so it is capped: a count of 120 over
  // 100 lines writes 100.
  const auto n = static_cast<std::size_t>(
      std::min<int64_t>(count, static_cast<int64_t>(lines.size())));
  // Starting at 1 keeps the string length positive even when the lines are all blank. A line "AB"
  // followed by blanks has its last non-blank at index 1, which gives a length of 2.
  std::size_t longest = 1;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t end = lines[i].find_last_not_of(' ');
    if (end != std::string_view::npos) longest = std::max(longest, end + 1);
  }
  PUTCV(unit, header, lines, static_cast<int32_t>(lines.size()), 1, static_cast<int32_t>(n),
        static_cast<int32_t>(longest), padded_long_name, st);
  if (st.failed()) PERET("QXWIACS");
}

}  // namespace

void QXWIACS(std::string_view action, int32_t out_unit, int32_t in_unit, Status& st) {
  constexpr std::string_view kMe = "QXWIACS";
  QXACCSUM& a = qxaccsum();
  // The texts themselves stay in their arrays; the zero counts are what keeps a later "w" from
  // writing them.
  if (action == "i") {
    a.NVarAccSumStrings = 0;
    a.NDataAccSumStrings = 0;
    a.VarAccSumState = ' ';
    a.DataAccSumState = ' ';
    return;
  }
  if (action != "w" && action != "rw")
    return fail_internal("E-Unexpected ACTION:" + std::string(action), kMe, st);
  // The echo is switched off after "i" and the unknown actions have returned, so neither of them
  // touches its setting.
  HeaderEchoOff echo(st);
  if (st.failed()) return PERET(kMe);
  if (action == "w") {
    write_summary(out_unit, "ACSV", a.VarAccSumStrings, a.NVarAccSumStrings, a.VarAccSumState,
                  "Variable Accuracy Summary", "Overall Variable Accuracy Summary",
                  "E-Unexpected VarAccSumType:", st);
    // write_summary has already reported the failure under this routine's name, so it is not
    // traced a second time.
    if (st.failed()) return;
    write_summary(out_unit, "ACSD", a.DataAccSumStrings, a.NDataAccSumStrings,
                  a.DataAccSumState, "Updated Data Accuracy Summary",
                  "Overall Updated Data Accuracy Summary", "E-Unexpected DataAccSumType:", st);
    return;
  }
  for (const std::string_view header : {"ACSV", "ACSD"}) {
    std::string work(4, ' ');
    bool found = false;
    PSFILS(in_unit, header, work, found, st);
    if (st.failed()) return PERET(kMe);
    // A header that is absent from the input file is no failure: the loop goes on, so "ACSD" is
    // still copied when "ACSV" is missing.
    if (!found) continue;
    QXTRHD(header, in_unit, out_unit, st);
    if (st.failed()) return PERET(kMe);
  }
}

}  // namespace morvick
