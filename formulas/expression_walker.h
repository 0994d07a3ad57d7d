// The expression walker KRRWOV2, its operator priorities KRPREC and the
// operator-record saver KRPSOP.
//
// The walker reads the token records of one stored statement (a formula,
// an update, an equation, a backsolve or an "sm" statement) from its begin
// operator to its end operator and rebuilds it on the value-expression
// stack VESK (formulas/evaluator_stacks.h).  It is an operator-precedence
// parser: operands go onto the value stacks as they are read, operators
// wait on OPSK (with their records on OESK), and an incoming operator that
// binds no tighter than the one on top makes the top one be reduced by its
// handler (formulas/operator_handlers.h).  Ties reduce, so every binary
// operator, "^" included, groups from the left.
//
// With the arithmetic-error search on, the walker counts the divisions,
// powers or calls of one function in the order in which it reduces them
// ("/" and "^" just before their reduction, functions at the ")" that
// closes the call) and stops at the n-th: the failing operation's left
// operand then occupies VESK(error top - right - left + 1 .. error top -
// right) and its right operand (a function's argument) the records up to
// the error top.  The formula routines number their operations in this
// same order.
//
// Inputs on VESK (token unit 0) lie in VESK(first .. RDEND) and the output
// begins above the output base; a caller that puts the output base at the
// end of the input never has its input overwritten (a walk whose output
// would reach tokens not yet read fails with "E-Output reached unread
// tokens").
//
//   // The replay of the arithmetic-error report: N records in VESK(1..N).
//   ArithmeticErrorSearch search;
//   search.on = 1;
//   search.kind = "divz";
//   search.div_no = aritherror().ErrorDivNo;
//   int32_t stop = 0, start = 0, end = 0, nquant = 0;
//   KRRWOV2("kvzx", "fm", 0, "check", 1, n, keep, 0, stop, n, start, end, 1, nquant,
//           model_walk_tables(), /*intflag=*/0, search, st);
//   if (search.found == 1) print(search.error_top, search.left_records, search.right_records);
#ifndef MORVICK_FORMULAS_EXPRESSION_WALKER_H
#define MORVICK_FORMULAS_EXPRESSION_WALKER_H

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "formulas/resolving_reader.h"
#include "runenv/status.h"
#include "runenv/text_array.h"

namespace morvick {

// The tables a walk reads: those the token reader checks against, and the
// type code of each coefficient ("i" an integer coefficient).
struct WalkTables {
  TokenTables tokens;
  std::span<const char> coefficient_types;  // CSTP, one per coefficient
};

// The tables of the model loaded in this run.
WalkTables model_walk_tables();

// The arithmetic-error search of a walk.  Inputs: the switch, the kind
// ("divz", "power", "log10", "loge", "logn", "clogn" or "sqrt") and the
// number of the failing operation of each kind; outputs: whether it was
// reached and where its operands lie on VESK.
struct ArithmeticErrorSearch {
  int32_t on = 0;
  std::string kind = "divz";
  int32_t div_no = 0;            // ErrorDivNo
  int32_t power_no = 0;          // ErrorPowerNo
  int32_t log10_no = 0;          // ErrorLog10No
  int32_t loge_no = 0;           // ErrorLogeNo
  int32_t sqrt_no = 0;           // ErrorSqrtNo
  int32_t lognormal_no = 0;      // ErrorLogNormalNo
  int32_t cumlognormal_no = 0;   // ErrorCumLogNormalNo
  int32_t found = 0;             // 1 when the failing operation was reached
  int32_t error_top = 0;         // TPVESK then
  int32_t left_records = 0;      // the left operand's records (0 for a function)
  int32_t right_records = 0;     // the right operand's, or the function argument's
};

// Walks one stored statement.
//   caller          "kovra" (statement types "eq", "ud", "fm") or "kvzx"
//                   ("ud", "fm", "bs", "sm")
//   token_unit      0: the records lie in VESK; else a direct-access unit
//   check_fix       "check" or "fix" (sets KRRW.AreFixing)
//   first, rdend    the begin operator's first record and the last record
//   keep            one character per variable: "k" kept, "o" omitted; the
//                   pseudo-variable "Zero" (one more than the variables)
//                   counts as kept
//   zero_division   nonzero: a division by a known zero ends the walk
//                   without error, with `stop` 1
//   output_base     TPVESK at the start; the output begins above it
//   output_start, output_end   where the rebuilt statement lies
//   index_base      INNISK/STNISK positions up to it belong to the caller
//   nquant          ALL quantifiers of the statement
//   intflag         integer typing on (nonzero) or off
void KRRWOV2(std::string_view caller, std::string_view statement_type, int32_t token_unit,
             std::string_view check_fix, int32_t first, int32_t rdend, std::string_view keep,
             int32_t zero_division, int32_t& stop, int32_t output_base, int32_t& output_start,
             int32_t& output_end, int32_t index_base, int32_t& nquant, const WalkTables& tables,
             int32_t intflag, ArithmeticErrorSearch& search, Status& st);

// The walker's stacks as a search starts: OPSK, VTSK, MOSK, INNISK, OESK
// and FNSK created with 10000 entries when they are not allocated, grown
// to 10000 when smaller, their tops 0.  A walk without the search expects
// the stacks to exist already: call this first.
void prepare_walker_stacks(Status& st);

// The priority of an operator name (6 characters): smaller binds tighter.
// -1000 after "E-Unknown operator: " or "E-Length error for '...'".
int32_t KRPREC(std::string_view name, Status& st);

// Copies the records first..next-1 of the operator token just read (from
// `rec` when the unit is 0, else from the unit) onto OESK above TPOESK and
// records their number in OELSK(TPOPSK).
void KRPSOP(int32_t unit, TextArrayView rec, int32_t first, int32_t next, Status& st);

}  // namespace morvick

#endif
