// The complementarity stages of a subinterval, for every complementarity of
// the model at once.
//
// KVCPSC is what the main program of a model with complementarities calls:
//   "end-step"    after each step of the approximate run (with its number);
//   "acc"         between the approximate and the accurate run: the closure
//                 and shocks of the accurate run from the states reached
//                 (the lists and flags changed, "SHCI" rewritten);
//   "end-subint"  after the accurate run: its states must be those of the
//                 approximate run;
//   "end"         after the last subinterval: state changes over the whole
//                 simulation, one CPINFO array per complementarity on the
//                 SLC file, which is then closed;
//   "rep-states"  after a singular matrix: the pre-step states.
// Per complementarity it decodes the description (ZXCOMP), gathers the
// values of its variable, expression and bounds, checks the closure at the
// first step and hands the rest to KVCPS1.  morvick has no
// complementarities, so nothing here runs in its runs.
//
//   ComplementarityCall call{.action = "end-step", .step = 1, ...};
//   KVCPSC(call, st);
#ifndef MORVICK_SIMULATION_COMPLEMENTARITY_CHANGES_H
#define MORVICK_SIMULATION_COMPLEMENTARITY_CHANGES_H

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "runenv/status.h"
#include "runenv/text_array.h"
#include "simulation/closure_lists.h"
#include "simulation/component_lists.h"

namespace morvick {

struct ComplementarityCall {
  std::string_view action;
  int32_t step = 1;                   // within the approximate run
  int32_t subintervals = 1;
  bool approx_done = true;            // the subinterval had an approximate run
  bool may_shrink = false;            // a failed subinterval can be redone shorter
  bool* accepted = nullptr;           // the subinterval stands (in and out)
  bool states_may_change = false;
  bool cpinfo = false;                // the SLC file is being written
  int32_t swk_unit = 0;               // the shock work file

  // Current and updated values: in a generated program work vectors that
  // KVCPSC fills from position 1, else the coefficient memories (each
  // coefficient from CSWKST / UCWKST).
  int64_t DRCMEM = 0;
  std::span<float> rcmem;
  int64_t DUCMEM = 0;
  std::span<float> ucmem;

  // The coefficients as the component selection sees them (vcnind: CSNIND,
  // vcstn: CSSTN one coefficient after another) with the set tables.
  TextArrayView csnam;
  int32_t ncs = 0;
  ArgumentTables coefficients;
  std::span<const int64_t> cswkst;
  std::span<const int32_t> csdif;
  std::span<const int64_t> ucwkst;

  // Variables: status, components, levels coefficient, names, types
  // ("p" percentage change), arguments (for element texts).
  int32_t numvc = 0;
  std::span<const char> vcstat;
  std::span<const int32_t> ncp;
  std::span<const int32_t> vclev;
  TextArrayView vcnam;
  std::span<const char> vctp;
  std::span<const int32_t> vcnind;
  std::span<const int32_t> vcstn;

  // The condensed system: the flags before each condensed variable.
  std::span<const int32_t> before;

  // The closure and shocks: the closure's lists (in and out: the counts
  // per variable change, "acc" rebuilds the lists and their lengths).
  ClosureLists* lists = nullptr;
  std::string* xflags = nullptr;      // "x"/"n" per component
  std::string* shflags = nullptr;     // "y"/"n" per component
  int32_t ncomp_total = 0;            // components of the condensed system
  int32_t mmshk = 0;
  int32_t* nshock = nullptr;
  std::span<float> shocks;

  int32_t mmcomp = 0;                 // size of the component work array
  std::span<const float> levels;      // the pre-simulation levels vector
};

void KVCPSC(const ComplementarityCall& call, Status& st);

}  // namespace morvick

#endif
