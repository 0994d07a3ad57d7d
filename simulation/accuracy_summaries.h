// The end-of-run accuracy summaries of a simulation: the "face" numbers of
// an extrapolated calculation (KVFACE), the warnings about equations not
// satisfied accurately (PLRENS) and the list of components with
// convergence problems (KVWMVE).  The range-check and assertion warnings
// and the accuracy-summary headers are in warning_counters.h.
#ifndef MORVICK_SIMULATION_ACCURACY_SUMMARIES_H
#define MORVICK_SIMULATION_ACCURACY_SUMMARIES_H

#include <cstdint>
#include <span>
#include <string_view>

#include "runenv/status.h"

namespace morvick {

// The face number (0..10) of a score (0..60); -1 with the internal error
// "E-ScoreDeterminingFaceNo too large" above 60.
int32_t face_number_of_score(int32_t score, Status& st);

// when is "endint" (end of a subinterval), "end" (end of the simulation)
// or "veryend"; which_case "b" reports the variables' and the data's face
// numbers, "v" the variables' only.  Acts only with exactly 3 multi-step
// calculations.  The histograms are indexed 0..mmfig by the number of
// accurate figures.  Low accuracy stops the run ("E-Accuracy too low") at an
// earlier subinterval, or warns at the last one and sets KVLOWACC.
//
// Whoever calls this with "end" or "endint" must, when KVLOWACC is set, call
// it once more with "veryend" at the very end of the run (after KVERWA):
// that call gives the fatal error the warning announced.  Nothing in this
// program calls "end" or "endint" yet, so KVLOWACC is never set and the end
// of run leaves "veryend" out.
void KVFACE(std::string_view when, char which_case, int32_t calculations, bool automatic_accuracy,
            int32_t subinterval, int32_t subintervals, int32_t mmfig,
            std::span<const int32_t> data_histogram, std::span<const int32_t> variable_histogram,
            Status& st);

// total: every warning that an equation was not satisfied very accurately
// (PLWENS word 1); kept: those raised in subintervals that were kept.
// More than 100 (kept with automatic accuracy, else total) end with
// "E-Too many equations not well satisfied".
void PLRENS(int32_t total, bool automatic_accuracy, int32_t kept, Status& st);

// variables: the model numbers of the condensed and backsolved variables in
// order, counts their numbers of components; subintervals: per component
// (the first `tested` of them) the subinterval of its convergence problem,
// 0 for none.  Lists each problem and answers "W-Convergence problems"
// when there was one.
void KVWMVE(std::span<const int32_t> variables, std::span<const int32_t> counts, int64_t tested,
            std::span<const int32_t> subintervals, Status& st);

}  // namespace morvick

#endif
