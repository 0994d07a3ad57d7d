// The eight formula routines of morvick, S00001 .. S00008, one per FORMULA
// of the model in model order.
//
// Each computes its coefficient over the set elements in single precision:
// every partial sum, numerator and quotient is a float, a nested sum is
// finished and rounded before it is added to the sum around it, the terms
// of each element are added in the order of the formula's loops, and the
// product of S00004's sum is formed exactly and rounded only as part of the
// addition (std::fmaf).  The loops are pure kernels
// (model/formula_kernels.h) that read the big arrays in storage order.  Around the loops each routine
// keeps the same protocol: it records what it is doing (ARITHERROR), checks
// the floating-point exception flags before and after (QXAPRW, QXAPRW2),
// counts divisions of zero by zero (reported by KREDZ when the pass's
// report flag is on), hands the first division of a nonzero number by zero
// to the arithmetic-error report (KVIER), and steps the auxiliary statement
// file past the formula's stored token records (SKARB).
//
//   FormulaCall f{.report = z1.pass_report, .sets = model_set_view(), .AXSUN = axsun,
//                 .DOIG = z5.DOIG[30]};
//   S00001(f, real_coefficient(3), real_coefficient(7), st);
//
// The arrays are the coefficient unit's views (model/coefficient_storage.h)
// in ascending coefficient number; their extents must equal the sizes of
// their sets in f.sets, else the routine refuses them as an internal error.
#ifndef MORVICK_MODEL_FORMULAS_H
#define MORVICK_MODEL_FORMULAS_H

#include <cstdint>
#include <span>

#include "runenv/set_table_view.h"
#include "runenv/status.h"
#include "tables/array_view.h"

namespace morvick {

// What every formula routine takes besides its arrays.
struct FormulaCall {
  bool report = false;               // the pass's report flag
  SetTableView sets;                 // set sizes, subset map starts and the maps
  int32_t AXSUN = 0;                 // the auxiliary statement file, at the formula's array
  char DOIG = 'y';                   // 'n': the formula is not done on this pass
};

using RealArray = View7<float>;
using IntegerArray = View7<int32_t>;

// EXPTS(r) = sum over s, c of C00003(c, r, s).
void S00001(const FormulaCall& f, const RealArray& C00003, const RealArray& C00007, Status& ERRMES);
// IMPTS(s) = sum over r, c of C00003(c, r, s).
void S00002(const FormulaCall& f, const RealArray& C00003, const RealArray& C00008, Status& ERRMES);
// CVIWS(c, q, n) = sum over k with COM(k) = c, r with REGD(r) = q, s with
// REGD(s) = n of C00003(k, r, s).
void S00003(const FormulaCall& f, const IntegerArray& C00001, const IntegerArray& C00002,
            const RealArray& C00003, const RealArray& C00009, Status& ERRMES);
// ATAU(t, c, q, n) = the same sum of C00004(t, k, r, s) x C00003(k, r, s),
// divided by CVIWS(c, q, n).
void S00004(const FormulaCall& f, const IntegerArray& C00001, const IntegerArray& C00002,
            const RealArray& C00003, const RealArray& C00004, const RealArray& C00009,
            const RealArray& C00010, float zero_default, float nonzero_default, Status& ERRMES);
// AEXPDB07(a, p) = sum over i with REGD(i) = a of C00005(i, p') x EXPTS(i)
// / (sum over i2 with REGD(i2) = a of EXPTS(i2)); p' the position in set 2
// of element p of set 4.
void S00005(const FormulaCall& f, const IntegerArray& C00002, const RealArray& C00005,
            const RealArray& C00007, const RealArray& C00011, float zero_default,
            float nonzero_default, Status& ERRMES);
// AEXPDB12: as S00005 with C00006.
void S00006(const FormulaCall& f, const IntegerArray& C00002, const RealArray& C00006,
            const RealArray& C00007, const RealArray& C00012, float zero_default,
            float nonzero_default, Status& ERRMES);
// AIMPDB07: as S00005 with IMPTS, p over set 3.
void S00007(const FormulaCall& f, const IntegerArray& C00002, const RealArray& C00005,
            const RealArray& C00008, const RealArray& C00013, float zero_default,
            float nonzero_default, Status& ERRMES);
// AIMPDB12: as S00007 with C00006.
void S00008(const FormulaCall& f, const IntegerArray& C00002, const RealArray& C00006,
            const RealArray& C00008, const RealArray& C00014, float zero_default,
            float nonzero_default, Status& ERRMES);

}  // namespace morvick

#endif
