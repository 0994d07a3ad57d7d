// The shock of one pass: the share of each shock a step pass applies, the
// Newton correction shock, and the shock of a whole subinterval.
//
// Shocks are single-precision reals, one per shocked component of the
// condensed variables in list order.  A share is worked out in double
// precision, in the order its formula is written, from the single-precision
// shock, and rounded to single precision once.
//
//   PassPlace place{.position = pass_position(), .pass_counter = 1, ...};
//   KVPSHK(place, 1, numcvc, shcomp, cvctp, cvcnam, tshock, shock, st);
#ifndef MORVICK_SIMULATION_PASS_SHOCKS_H
#define MORVICK_SIMULATION_PASS_SHOCKS_H

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "runenv/status.h"
#include "runenv/text_array.h"
#include "simulation/closure_lists.h"
#include "tables/main_records.h"

namespace morvick {

// Where a step pass stands in the simulation: pass p of the current
// calculation and its N steps, subinterval K of NSUB and the number of
// multi-step calculations (position; its calculation is not read here),
// pass_counter (1 on the first step pass of a calculation), the steps of
// calculations 1 to 3, and the fraction of the whole shock applied before
// the subinterval and its length.
struct PassPlace {
  PassPosition position;
  int32_t pass_counter = 1;
  std::array<int32_t, 3> calc_steps{1, 1, 1};
  double start_fraction = 0.0;
  double length = 1.0;
};

// Replaces shock(1..tshock) in place by the share of pass position.pass of
// calculation `which` (1, 2 or 3) of position.steps steps, by the type of each variable ("p"
// percentage change, "c" ordinary change, "n" unchanged).  On the first
// step pass of the simulation (K = 1, which = 1, pass counter 1) the
// percentage shocks are first checked: one that would make its variable
// exactly zero in levels before a pass, and (with Gragg's method) one that
// leaves its variable so close to zero that the last Gragg step's shock is
// huge.  Automatic accuracy, the complementarity runs and debug options
// 43 and 223 are read from the run records.
void KVPSHK(const PassPlace& place, int32_t which, int32_t numcvc,
            std::span<const int32_t> shcomp, std::span<const char> cvctp, TextArrayView cvcnam,
            int32_t tshock, std::span<float> shock, Status& st);

// The shock of the Newton correction variable "$del_Newton": "add" sets
// its first shock to 1; "only" sets it to 1 and every other shock to 0.
void KVNWSH(std::string_view action, int32_t numcvc, TextArrayView cvcnam,
            std::span<const int32_t> shcomp, int32_t tshock, std::span<float> shock, Status& st);

// The shocks of the subinterval that starts at fraction f0 of the whole
// shock and has length s: reads the shock values after "SHOC" on unit into
// shock (at most mmshk, their number in nread) and turns each into its
// share of that subinterval.
void KVCPSI(int32_t unit, int32_t numcvc, std::span<const int32_t> shcomp,
            std::span<const char> cvctp, int32_t mmshk, int32_t& nread, std::span<float> shock,
            double f0, double s, Status& st);

// The Newton mode of a pass: 'u' the usual shocks, 'c' the usual shocks
// plus the Newton correction, 'n' the Newton correction only.  Any other
// letter is refused by KVPRS.
struct NewtonMode {
  char letter = 'u';
};

// What KVPRS reads and fills on a pass.
//
// The closure: lists.ncvc condensed variables (lists.cvcncp components,
// cvctp types, cvcnam names) laid end to end in ncomp components; of the
// lists, the exogenous and shocked pointer lists and the endogenous counts;
// shock holds at most mmshk values (tshock in use).  shenv holds its
// columns one string each (column 1 the whole shock, column 1 + k subtotal
// k), each at least ncomp characters long.  Subtotals are read from
// sbt_unit into sbcomp, sblist (at most lists.mmlist entries) and sbdesc
// (77 characters), the last list's length in sblen.  The full vectors
// (xshock, xshoc2, xshoc3, lhsmap, one per component; cumcol with
// cumcol_rows rows; mstsol with mstsol_rows rows and mstsol_cols columns
// per calculation; smnd per variable) are only touched when full_vectors
// is set.
struct PassShockWork {
  int32_t nrows = 0;
  int32_t ncomp = 0;
  int32_t swk_unit = 0;
  int32_t sbt_unit = 0;
  int32_t nsubtotals = 0;
  NewtonMode newton;
  bool full_vectors = false;

  ClosureListsView lists;  // the list lengths are not used
  std::span<const char> cvctp;
  TextArrayView cvcnam;
  int32_t mmshk = 0;
  int32_t tshock = 0;
  std::span<float> shock;

  std::span<std::string> shenv;
  std::span<int32_t> sbcomp;
  std::span<int32_t> sblist;
  std::string sbdesc = std::string(77, ' ');
  int32_t sblen = 0;

  std::span<float> xshock;
  std::span<float> xshoc2;
  std::span<float> xshoc3;
  std::span<int32_t> lhsmap;
  int32_t cumcol_rows = 0;
  std::span<float> cumcol;
  int32_t mstsol_rows = 0;
  int32_t mstsol_cols = 0;
  std::span<float> mstsol;
  int32_t numvc = 0;
  std::span<const char> vcstat;
  std::span<char> smnd;
};

// At the start of a step pass: reads the shocks of the simulation ("SHCI"
// during the accurate complementarity run, else "SHOC"), marks which
// components are exogenous ("x"), shocked ("s") or endogenous ("n") for
// the whole shock and each subtotal, and partitions the shocks for the
// pass; with full vectors also the shock vectors of every calculation, the
// endogenous numbering and the cleared result stores.  which is the
// current calculation, place.position.steps its number of steps.
void KVPRS(const PassPlace& place, int32_t which, PassShockWork& w, Status& st);

}  // namespace morvick

#endif
