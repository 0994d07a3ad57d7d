// The expression-information marks of the binary and unary handlers.
//
// With EIFLAG on, KRRWOB and KRRWOU (formulas/operator_handlers.h) keep a
// 4-character mark per value in EISK and use it for further
// simplifications: double negations cancel, a factor -1 becomes a
// negation, and conditional factors stay in front of products, two of
// them merged into one condition.  The handlers call the four operations
// below at fixed points of their reductions; everything else about EIFLAG
// (the allowed operators, the end-of-construct marks) is the handlers' own.
//
//   BinaryReduction r{...};
//   mark_binary_operands(r, intflag, st);   // KRRWOB, after its operand checks
//   if (r.done) return;                      // the marks made the reduction
#ifndef MORVICK_FORMULAS_EXPRESSION_MARKS_H
#define MORVICK_FORMULAS_EXPRESSION_MARKS_H

#include <cstdint>
#include <string>

#include "runenv/status.h"
#include "runenv/text_array.h"

namespace morvick {

// A binary reduction as KRRWOB holds it after its checks: the operator
// (6 characters), the left value at TPVTSK - 1 and the right value at
// TPVTSK with their types, complexity kinds and records, and the
// operator's records N1 on top of OESK.
struct BinaryReduction {
  std::string op;
  char vt1 = ' ';
  char vt2 = ' ';
  char ec1 = ' ';
  char ec2 = ' ';
  int32_t lv1 = 0;
  int32_t lv2 = 0;
  int32_t n1 = 0;
  // Set by the marks when they have made the whole reduction (the two
  // values replaced by the result, the operator popped): KRRWOB then
  // returns.  Otherwise the marks may change the fields above (an
  // operator rewritten, a leading "RN" removed) and the rules go on with
  // them.
  bool done = false;
};

// A unary reduction as KRRWOU holds it: the operator, the operand at
// TPVTSK, the operator's records N1.
struct UnaryReduction {
  std::string op;
  char vt = ' ';
  char ec = ' ';
  int32_t lv = 0;
  int32_t n1 = 0;
  // Set when a negation rule for a marked operand has rebuilt the value:
  // KRRWOU then only pops the operator.
  bool done = false;
};

// KRRWOB with EIFLAG on, before its rules: the checks of the operands'
// marks against their complexity kinds, and the sign and
// conditional-factor rules of sums, differences, products and quotients.
void mark_binary_operands(BinaryReduction& r, int32_t intflag, Status& st);
// KRRWOB with EIFLAG on, after the result replaced the left value: the
// result's mark (at TPVTSK).
void mark_binary_result(const BinaryReduction& r, Status& st);
// KRRWOU with EIFLAG on: the operand's mark against its complexity kind.
void check_unary_mark(const UnaryReduction& r, Status& st);
// KRRWOU with EIFLAG on, before the ordinary rebuilding: the negation
// rules for marked operands ("N1", "N", conditional values).
void negate_marked_operand(UnaryReduction& r, int32_t intflag, Status& st);

// Whether two conditional values carry the same condition: the left value
// is the lv1 records ending lv2 below `top`, the right the top lv2; each
// condition runs from the value's first record to its matching ECOND
// ("E-ECOND not found" otherwise).  same 1 and the condition's length when
// the two are equal record for record.  The first argument (the records'
// allocated size) is not used.
void KRRWSC(int32_t size, TextArrayView rec, int32_t top, int32_t lv1, int32_t lv2, int32_t& same,
            int32_t& length, int32_t& left_start, int32_t& left_end, int32_t& right_start,
            int32_t& right_end, Status& st);
// Whether records first..last hold the operator IN.
void KRRWIS(int32_t size, TextArrayView rec, int32_t first, int32_t last, int32_t& found,
            Status& st);

}  // namespace morvick

#endif
