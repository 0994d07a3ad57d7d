// The expression text writer KRCNDM2: token records back as model-language
// text.
//
// A stored expression, or a range of its records, is printed in lines of at
// most 74 characters after five leading blanks: operators with their
// blanks (" * ", " GT "), brackets that cycle "{", "[", "(" by level,
// quantifiers as "SUM(i,COM," or "(ALL,i,COM) ", coefficients and
// variables with their argument lists (element names in double quotes,
// index pointers as "*05", offsets as "+1"), constants as stored (three
// characters per record).  Long argument lists break between arguments and
// an argument of more than 37 characters starts a new line.  A token it
// cannot print adds nothing: a counted warning, the status "W-Unexpected
// token encountered in KRCNDM2", and printing goes on.
//
// Modes: "TER" the terminal (template " %s\n"), "INF" the statement
// checkers' information unit (UNITS1's inf_unit), "BOT" both, "FIL" a file
// unit (refused for the caller "kvzx").
//
//   KRCNDM2("kvzx", 0, krstack().VESK, first, last, "TER", 0, model_expression_names(), st);
#ifndef MORVICK_FORMULAS_EXPRESSION_TEXT_H
#define MORVICK_FORMULAS_EXPRESSION_TEXT_H

#include <cstdint>
#include <span>
#include <string_view>

#include "formulas/resolving_reader.h"
#include "runenv/status.h"
#include "runenv/text_array.h"

namespace morvick {

// The names the writer prints, and the tables the token reader checks
// against.  Each table holds the entries of the objects in use.
struct ExpressionNames {
  TokenTables tokens;  // its sets also give each set's first element and the element names
  TextArrayView coefficient_names;              // CSNAM (12), one per coefficient
  TextArrayView variable_names;                 // VCNAM (15), one per variable
  TextArrayView index_names;                    // INNAM (12)
};

// The names of the model loaded in this run.
ExpressionNames model_expression_names();

// Prints records first..last (from `rec` when the unit is 0, else from the
// direct-access unit) in MODE ("TER", "INF", "BOT", "FIL"; "FIL" writes to
// file_unit).  The caller is "kovra" (element names from the scratch unit
// of UNITS1's ELTUN) or "kvzx" (element names from the table).
void KRCNDM2(std::string_view caller, int32_t unit, TextArrayView rec, int32_t first,
             int32_t last, std::string_view mode, int32_t file_unit,
             const ExpressionNames& names, Status& st);

}  // namespace morvick

#endif
