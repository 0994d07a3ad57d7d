// The solver's flags turned into messages and a status (PLIFLG).
//
// After a factorisation or solve routine returned a non-zero flag (IFLAG
// of the M28 factorisation, INFO(1) of the MA48 factorisation's analyse
// "ma48a" and factorise "ma48b" phases and of its solve "ma48c"), PLIFLG
// says what it means: a singular left-hand-side matrix (and sets the
// singular-LHS flag, KVSIN1 word 1), too little memory with the size
// parameters that must grow, a refinement that did not converge (a
// warning), or any other problem.  A zero flag changes nothing.
//
//   std::array<int32_t, 20> info{};  info[0] = -4;  info[9] = 17;
//   PLIFLG("kv", "ma48a", 0, info, '1', 0, "", 0, "", 0, 0, st);
//   // "E-LHS structurally singular", "(Structural rank is 17.)"
#ifndef MORVICK_SPARSE_SOLVER_FLAGS_H
#define MORVICK_SPARSE_SOLVER_FLAGS_H

#include <cstdint>
#include <span>
#include <string_view>

#include "runenv/status.h"

namespace morvick {

// caller "kv", "zx" or "pl" (not read for "ma48c"); routine "ma28a",
// "ma48a", "ma48b" or "ma48c"; INFO holds at least 10 elements (1, 3, 4, 5
// and 10 are read); calctp '1' one-step or 'm' multi-step.  The names are
// passed at their declared lengths: the status built from them keeps
// those lengths.
void PLIFLG(std::string_view caller, std::string_view routine, int32_t IFLAG,
            std::span<const int32_t> INFO, char calctp, int32_t present1, std::string_view name1,
            int32_t present2, std::string_view name2, int32_t needed1, int32_t needed2, Status& st);

// A manual reference written with a status of its own (the reference
// writer may replace the status it is given); a failure becomes the
// caller's status with the trace of `routine`.
void manual_reference(std::string_view id, std::string_view old_text, std::string_view routine,
                      Status& st);

}  // namespace morvick

#endif
