// The operator handlers of the expression walker (formulas/expression_walker.h).
//
// Each reduces the operator on top of OPSK (its records on top of OESK)
// with the values on top of VTSK (their records on top of VESK), applies
// the simplifications with 0 and 1 and leaves one value whose records are
// the rebuilt sub-expression in written order.  Value types: "r" real, "i"
// integer, "v" a term in variables, "z" a term known to be zero, "0" and
// "1" the constants, "l" logical, "f" a function call being assembled.
// Complexity kinds (ECSK) decide parentheses: "t" a single token or a
// closed construct, "s" product level, "w" sum level.  A value of type
// "z" or "0" may hold no records.
//
//   KRRWOB  binary operators: "*", "/", "SM", "R+", "R-", "V+", "V-",
//           "^", ":=", the comparisons, "AND", "OR"
//   KRRWOU  prefix operators: "RP", "RN", "VP", "VN", "NOT"
//   KRRWOF  the tokens of a function call (name, "(", "BFARG", "," and ")")
//   KRRWOE  end operators: statements, sums, products, MAXS, MINS, ALL,
//           conditions, IN constructs, parentheses, function arguments
//
// EIFLAG on makes the handlers keep the expression-information marks of
// EISK; the walker always passes it off.  The binary and unary handlers
// then call the marks of formulas/expression_marks.h.
//
//   int32_t stop = 0;
//   KRRWOB("*     ", /*zero_division=*/0, stop, /*eiflag=*/0, /*intflag=*/0, st);
#ifndef MORVICK_FORMULAS_OPERATOR_HANDLERS_H
#define MORVICK_FORMULAS_OPERATOR_HANDLERS_H

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "runenv/status.h"

namespace morvick {

// Whether an operator or function name is one of a list.
template <std::size_t N>
bool listed(std::string_view name, const std::array<std::string_view, N>& list) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

// Reduces the binary operator `op` with the two top values.  A division by
// a value of type "0" sets `stop`; with `zero_division` nonzero it then
// returns at once without error and without touching the stacks.
void KRRWOB(std::string_view op, int32_t zero_division, int32_t& stop, int32_t eiflag,
            int32_t intflag, Status& st);

// Reduces the prefix operator `op` with the top value.
void KRRWOU(std::string_view op, int32_t eiflag, int32_t intflag, Status& st);

// Takes one token of a function call in the walker's state (1, 6, 7 or 8)
// and leaves the next state: 1 -"fn"-> 6 -"("-> 7 -"BFARG"-> 1 (the
// argument) ... 8 -","-> 7 ... 8 -")"-> 2.  `tkch` holds the function
// name of an "fn" token, `ltkch` its used length.
void KRRWOF(int32_t& state, std::string_view tktp, std::string_view tkop, std::string_view tkch,
            int32_t ltkch, int32_t eiflag, int32_t intflag, Status& st);

// Closes the construct that `topop` (on top of OPSK) begins, with the end
// operator `tkop` just read at records pos..nxtpos-1 of the input (VESK
// itself when `unit` is 0, else the direct-access unit).  `output_start`
// grows by the begin operator's records at "EEQ", "EUD" and "EALL".
void KRRWOE(std::string_view topop, std::string_view tkop, int32_t unit, int32_t pos,
            int32_t nxtpos, int32_t& output_start, int32_t eiflag, int32_t intflag, Status& st);

}  // namespace morvick

#endif
