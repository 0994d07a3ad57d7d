// The end-of-run accuracy summaries: face numbers, equations not satisfied
// accurately and convergence problems.
#include "simulation/accuracy_summaries.h"

#include <array>
#include <cmath>
#include <string>

#include "runenv/error_reports.h"
#include "runenv/messages.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "help/manual_refs.h"
#include "simulation/component_text.h"
#include "tables/main_records.h"

namespace morvick {

namespace {

// Largest mmfig that KVFACE accepts; a larger one is refused before a histogram is read.
constexpr int32_t kMostFigures = 20;

// Face number -1 when the histogram holds nothing in 0..machf figures, else
// from the score: the mean number of figures times 10, rounded.
int32_t face_of(std::span<const int32_t> histogram, int32_t machf, Status& st) {
  // Both sums are 64-bit, since counts multiplied by figures could overflow 32 bits.
  int64_t n = 0;
  int64_t t = 0;
  // Bins above machf are left out of both sums, and the size test keeps a short histogram from
  // being read past its end.
  for (int32_t k = 0; k <= machf && static_cast<std::size_t>(k) < histogram.size(); ++k) {
    n += histogram[static_cast<std::size_t>(k)];
    t += static_cast<int64_t>(k) * histogram[static_cast<std::size_t>(k)];
  }
  if (n <= 0) return -1;
  const float mean = static_cast<float>(t) / static_cast<float>(n);
  // For example, 10 components at 6 figures and 5 at 3 give t = 75, n = 15, mean 5.0 and score 50,
  // which is face 6. With machf at 6 the score cannot pass 60; a larger machf could take it beyond
  // the table of face_number_of_score.
  const auto score = static_cast<int32_t>(std::lround(mean * 10.0f));
  return face_number_of_score(score, st);
}

}  // namespace

// Finds the first face whose top is not below the score, so a top belongs to its own face: 32
// gives 3 and 33 gives 4. A negative score falls into face 0.
int32_t face_number_of_score(int32_t score, Status& st) {
  // Highest score of each face number 0..10.
  static constexpr std::array<int32_t, 11> kTop{8, 16, 24, 32, 39, 45, 50, 54, 57, 59, 60};
  for (std::size_t f = 0; f < kTop.size(); ++f)
    if (score <= kTop[f]) return static_cast<int32_t>(f);
  // The -1 returned here is also face_of's answer for an empty histogram, so callers must test st
  // to tell the two apart.
  fail_internal("E-ScoreDeterminingFaceNo too large", "KVFACE", st);
  return -1;
}

// Turns the histograms into face numbers, prints them and then decides between returning, warning
// with a deferred fatal error, and stopping at once. A face of -1 means there is none to report.
void KVFACE(std::string_view when, char which_case, int32_t calculations, bool automatic_accuracy,
            int32_t subinterval, int32_t subintervals, int32_t mmfig,
            std::span<const int32_t> data_histogram, std::span<const int32_t> variable_histogram,
            Status& st) {
  constexpr std::string_view kMe = "KVFACE";
  if (calculations != 3) return;
  // A nonzero debg(171) makes each subinterval count as the last one below, so low accuracy warns
  // there instead of stopping.
  const bool each = debg(171) != 0;
  // Handled before the checks on which_case and mmfig, so this call reads neither them nor the
  // histograms.
  if (when == "veryend") {
    QXTO2(R"(\n \%\% Stopping with a fatal error since accuracy)",
          R"(\n  was too low at the end of %t subinterval.)", each ? "one" : "the final", " ", 0,
          0, st);
    if (st.failed()) return PERET(kMe);
    QXTO2(R"(         Check the "face" numbers and the accuracy summaries)",
          R"(\n  at the end of %t subinterval.)", each ? "each" : "the final", " ", 0, 0, st);
    if (st.failed()) return PERET(kMe);
    return fail_traced("E-Accuracy too low", kMe, st);
  }
  if (which_case != 'b' && which_case != 'v')
    return fail_internal(std::string("E-Unexpected CASE:") + which_case, kMe, st);
  if (when != "endint" && when != "end")
    return fail_internal(std::string("E-Unexpected WhenCalled:") + std::string(when), kMe, st);
  int32_t machf = 6;
  QXBNF1("machf", machf, st);
  if (st.failed()) return PERET(kMe);
  if (mmfig > kMostFigures) return fail_internal("E-LMMFIG too small", kMe, st);
  // The histograms are indexed up to mmfig, so bins 0..machf must lie within that range.
  if (mmfig < machf) return fail_internal("E-MMFIG to small", kMe, st);
  const int32_t variable_face = face_of(variable_histogram, machf, st);
  // A failure in face_of has already been reported under KVFACE by face_number_of_score, so it
  // returns without PERET.
  if (st.failed()) return;
  const int32_t data_face = which_case == 'b' ? face_of(data_histogram, machf, st) : -1;
  if (st.failed()) return;
  bool too_low = false;
  if (variable_face >= 0 && data_face >= 0) {
    QXTO2I(R"(\n Variable accuracy "face" number is %i (out of 10).)",
           R"(\n Data accuracy "face" number is %i (out of 10).\n)", variable_face, data_face, st);
    too_low = variable_face <= 3 || data_face <= 3;
  } else if (variable_face >= 0) {
    QXTO1(R"(\n Variable accuracy "face" number is %i (out of 10).\n )", " ", variable_face, st);
    too_low = variable_face <= 3;
  } else if (data_face >= 0) {
    QXTO1(R"(\n Data accuracy "face" number is %i (out of 10).\n)", " ", data_face, st);
  }
  if (st.failed()) return PERET(kMe);
  // Faces 0 to 3 count as too low, that is, scores up to 32. A nonzero debg(191) lets the run go
  // on regardless.
  if (!too_low || debg(191) != 0) return;
  // With automatic accuracy the subinterval is redone at a smaller size.
  if (automatic_accuracy && when == "endint") return;
  // "end" counts as last whatever the subinterval number is.
  const bool last = when == "end" || subinterval >= subintervals || each;
  if (last) {
    QXTO2(R"(\n \%\%WARNING. Accuracy is too low - see the)",
          R"(\n    latest "face" number(s) and the\n%t.)", "  accuracy summaries just above", " ",
          0, 0, st);
    if (st.failed()) return PERET(kMe);
    QXTO2("Since this is the last subinterval, will continue to the end",
          R"(\n  to complete all files, but will then end with %t.\n)", "a fatal error", " ", 0, 0,
          st);
    if (st.failed()) return PERET(kMe);
    // Set only once both messages are out; st is left without an error so that the run can
    // complete its files.
    ctx().part<KVLOWACC>().word1 = true;
    return;
  }
  QXTO2(R"(\n \%\% Stopping because accuracy is too low.)",
        R"(\n  Check the latest "face" number(s) and the\n%t.)", "  accuracy summaries just above",
        " ", 0, 0, st);
  if (st.failed()) return PERET(kMe);
  fail_traced("E-Accuracy too low", kMe, st);
}

// Chooses the wording by how many warnings were in kept subintervals, then ends with a fatal error
// if too many of them count.
void PLRENS(int32_t total, bool automatic_accuracy, int32_t kept, Status& st) {
  constexpr std::string_view kMe = "PLRENS";
  // Without automatic accuracy kept has no meaning and must be passed as 0.
  if (!automatic_accuracy && kept != 0)
    return fail_internal("E-Expect NWENSAllOKSubint=0", kMe, st);
  if (total <= 0) return;
  if (!automatic_accuracy || kept == total) {
    QXTO2(R"(\n \%\%WARNING. There have been %i warnings about\n  %s)",
          "equations not being satisfied very accurately.", " ", " ", total, 0, st);
  } else if (kept == 0) {
    QXTO2(R"(\n \%\%INFORMATION. Although there have been %i warnings about)",
          R"(\n  equations not being satisfied very accurately, all\n%t)",
          "  such warnings were in subintervals which were redone.", " ", total, 0, st);
    if (st.failed()) return PERET(kMe);
    QXTO2(R"( So you can ignore all of these warnings since redone\n%t)",
          "  subintervals do not affect the solution.", " ", " ", 0, 0, st);
  } else {
    // With total 120 and kept 90, this message reports 90 and the next one the other 30. Here kept
    // lies strictly between 0 and total, given counts that agree.
    QXTO2(R"(\n \%\%WARNING. There have been %i warnings about)",
          R"(\n   equations not being satisfied very accurately in\n%t)",
          "   subintervals which were not redone.", " ", kept, 0, st);
    if (st.failed()) return PERET(kMe);
    QXTOG('t', 0, R"(\n There were also %i such warnings in subintervals which)",
          R"(\n  were redone. You can ignore warnings in these\n%t%t.)", R"(\x)",
          "  redone subintervals since redone subintervals do not", " affect the solution", " ",
          total - kept, 0, 0.0f, 0.0f, st);
  }
  if (st.failed()) return PERET(kMe);
  const bool all_redone = automatic_accuracy && kept == 0;
  // Warnings that were all in redone subintervals say nothing about the final solution, so the
  // hint about the matrices is left out.
  if (!all_redone) {
    QXTO2(R"(\n The more of these not satisfied warnings there are,\n%s)",
          R"(\n  indeed that one or more of the LHS matrices is not %s.)",
          "   the more likely it is that the solution is not valid,", "really invertible", 0, 0,
          st);
    if (st.failed()) return PERET(kMe);
  }
  QXMANREF_MANREFTT("qxd3.12.6.1", "[See Section 12.6.1 of QXD-3.]", st);
  if (st.failed()) return PERET(kMe);
  const int32_t deciding = automatic_accuracy ? kept : total;
  // Exactly 100 still ends normally and 101 is fatal. A total of 120 with 90 kept passes under
  // automatic accuracy, while 120 without it does not.
  if (deciding <= 100) return;
  QXTO2(R"(\n \%\% Because of the large number of not satisfied\n%s)",
        R"(\n  However ALL output files have been generated, so\n%s)",
        "   warnings, this program is ending with a fatal error.",
        "   otherwise it is as if no error occurred.", 0, 0, st);
  if (st.failed()) return PERET(kMe);
  QXTO2(R"( \%\% We suggest you check your results VERY CAREFULLY)",
        R"(\n   since it is possible (even likely) they are not %s.)", "meaningful", " ", 0, 0, st);
  if (st.failed()) return PERET(kMe);
  fail_traced("E-Too many equations not well satisfied", kMe, st);
}

// Walks the components in ascending order alongside the variables, so one pass finds the variable
// that owns each component with a problem.
void KVWMVE(std::span<const int32_t> variables, std::span<const int32_t> counts, int64_t tested,
            std::span<const int32_t> subintervals, Status& st) {
  constexpr std::string_view kMe = "KVWMVE";
  // A negative tested becomes 0, and a tested beyond the span is cut to its size, so the loop
  // stays inside subintervals.
  const auto n = static_cast<std::size_t>(
      std::max<int64_t>(0, std::min<int64_t>(tested, static_cast<int64_t>(subintervals.size()))));
  const std::size_t nvars = std::min(variables.size(), counts.size());
  bool listed = false;
  std::size_t variable = 0;
  int64_t first = 1;  // first component of `variable`
  std::string name(128, ' ');
  for (std::size_t i = 0; i < n; ++i) {
    if (subintervals[i] < 1) continue;
    const auto component = static_cast<int64_t>(i + 1);
    // Moves on to the variable holding this component, passing over those with no components. With
    // counts 3, 0, 2, component 4 moves first to 4 and variable to index 2, where it is number 4 -
    // 4 + 1 = 1. Components skipped above need no step of their own, as the loop catches up.
    while (variable < nvars && component >= first + counts[variable]) {
      first += counts[variable];
      ++variable;
    }
    // A component beyond the sum of the counts belongs to no variable, so the arguments disagree.
    if (variable >= nvars) return fail_internal("E-I,BVC problem", kMe, st);
    // The heading is printed once, just before the first problem, so a run without problems prints
    // nothing.
    if (!listed) {
      QXTO2(R"(\%\%WARNING. One or more convergence problems have %s;)",
            R"(\n search for '\%\%Convergence problem' in your log %s.)", "been reported",
            "file to see them", 0, 0, st);
      if (st.failed()) return PERET(kMe);
      listed = true;
    }
    int32_t len = 0;
    KVCVAC("va", variables[variable], true, component - first + 1, {}, ",", false, name, len, st);
    if (st.failed()) return PERET(kMe);
    // Keeps the length within 1..128, so substr takes at least one character and stays inside
    // name.
    const std::size_t used = std::min<std::size_t>(static_cast<std::size_t>(std::max(len, 1)),
                                                   name.size());
    QXTOG('t', 0, R"( \%\% %t in subinterval number %i.)", R"(\x)", R"(\x)",
          std::string_view(name).substr(0, used), " ", " ", subintervals[i], 0, 0.0f, 0.0f, st);
    if (st.failed()) return PERET(kMe);
  }
  // Set after the last line is printed; with nothing listed, st is left as it was.
  if (listed) st.set("W-Convergence problems");
}

}  // namespace morvick
