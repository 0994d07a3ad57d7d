// Set expressions: the compiled expressions of the sets defined by one
// (unit KVBAS1), their evaluation stacks, and the evaluator KVSTEXP.
//
// The expression of set k is a list of integer terms in written order,
// brackets kept:
//   > 0          the set with that number
//   -1 .. -7     "(" ")" "u" (union) "i" (intersection) "+" (disjoint
//                union) "-" (complement of a subset) "\" (relative
//                complement)
//   -8 .. -19    reserved operator codes (no character)
//   anything else  the next singleton of the expression: a one-element set
//                whose name is the expression's next name in
//                SetSingletonArray (the writers store -(20 + s))
// The expressions of sets 1, 2, ... lie one after another in SetExpArray
// (set k's after NTermsSetExp(1) + ... + NTermsSetExp(k-1) terms), their
// singleton names likewise in SetSingletonArray.
//
// All binary operators have equal precedence and are applied from left to
// right; only brackets change the order.
//
//   KVBAS1_KVASETEXPSTACK(false, st);
//   KVSTEXP("kv", setno, z.MMNST, z.NUMST, z.SSZ, z.ELAD, z.STNM, 0, true, false, 0, {},
//           done, error_type, size, st);   // names to STEL from ELAD(setno)
#ifndef MORVICK_TABLES_SET_EXPRESSIONS_H
#define MORVICK_TABLES_SET_EXPRESSIONS_H

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runenv/context.h"
#include "runenv/hooks.h"
#include "runenv/set_table_view.h"
#include "runenv/status.h"
#include "runenv/text_array.h"
#include "tables/checked_statements.h"

namespace morvick {

inline constexpr std::size_t kExpressionTextLength = 2048;

struct KVBAS1 {
  // Expression tables.  Each array is allocated on its own; Dim* is the
  // number of entries it was last allocated with.
  bool NTermsSetExp_allocated = false;
  int32_t DimNTermsSetExp = 0;
  std::vector<int32_t> NTermsSetExp;     // terms of set k's expression; 0 none
  bool NumSetSingleton_allocated = false;
  int32_t DimNumSetSingleton = 0;
  std::vector<int32_t> NumSetSingleton;  // singleton terms of set k's expression
  bool SetExpArray_allocated = false;
  int32_t DimSetExpArray = 0;
  std::vector<int32_t> SetExpArray;      // the terms of all expressions
  bool SetSingletonArray_allocated = false;
  int32_t DimSetSingletonArray = 0;
  TextArray SetSingletonArray;           // the singleton names (12)

  // Evaluation stacks: operands (four arrays of DimSetExpStack levels),
  // element names of the operands, operators (two arrays of
  // DimSetExpOpStack levels).  Level L is [L - 1].
  bool stacks_allocated = false;
  int32_t DimSetExpStack = 0;
  std::vector<int32_t> SetExpSizeStack;    // names of operand L
  std::vector<int32_t> SetExpStartStack;   // slot of its first name
  std::vector<int32_t> SetExpStPosStack;   // position of its first term
  std::vector<int32_t> SetExpEndPosStack;  // position of its last term
  int32_t DimSetExpEltStack = 0;
  TextArray SetExpEltStack;                // (12)
  int32_t DimSetExpOpStack = 0;
  std::vector<char> SetExpOpStack;         // operator of level L; "B" bottom
  std::vector<int32_t> SetExpOpPosStack;   // its position in the expression
  int32_t TopSetExpStack = 0;
  int32_t TopSetExpEltStack = 0;
  int32_t TopSetExpOpStack = 0;

  // Whether the code is a generated model program or runs inside the
  // interpreting solver (always the negation of the first).
  bool generated_program = false;
  bool interpreting_solver = false;

  // The model-language file and the Stored-input file of the model
  // compiler's run that wrote the auxiliary files (512 characters each,
  // blank when none), as the table file names them.
  std::string model_file = std::string(512, ' ');
  std::string sti_file = std::string(512, ' ');

  // The range-check and assertion warnings (set at the start of the run):
  // how many assertion warnings are printed in full, how many occurred, and
  // the limit of the second kind of report.
  int32_t assert_print_limit = 0;
  int32_t assert_warnings = 0;
  int32_t assert_print_limit2 = 0;

  // The file of assertion and arithmetic failures: its unit, whether it is
  // open, its name (512 characters) and the number of failures written to
  // it (the closing of the run's files keeps it when above 0).
  int32_t assert_unit = 0;
  bool assert_open = false;
  std::string assert_name = std::string(512, ' ');
  int32_t assert_failures = 0;
  // How assertion failures are treated: 'y' fatal, 'w' warn, 'n' ignored;
  // set by the Command file's options.
  char assertion_mode = ' ';
};
// Defined out of line, as zxinc5() (tables/model_tables.h).
KVBAS1& kvbas1();

// ---- Operator codes ---------------------------------------------------

// The code of an operator character; another character: "E-Unexpected
// ThisOp:" followed by it (internal error).
int32_t KVBAS1_KVSETOPASINT(char op, Status& st);
// The character of an operator code -1..-7; another code: "E-Unexpected
// ThisOpInt" (internal error).
char KVBAS1_KVSETOPASCHAR(int32_t code, Status& st);
// True for a term in -19..-1 (op its character through KVSETOPASCHAR, so
// -8..-19 answer true and fail); false otherwise with op blank.
bool KVBAS1_KVINTISSETOP(int32_t term, char& op, Status& st);

// ---- Expression tables ------------------------------------------------

// Allocate with n entries (NTermsSetExp and NumSetSingleton all 0).
void KVBAS1_KVANTERMSSETEXP(int32_t n, Status& st);
void KVBAS1_KVANUMSETSINGLETON(int32_t n, Status& st);
void KVBAS1_KVANTERMNSING(int32_t n, Status& st);
void KVBAS1_KVASETEXPARRAY(int32_t n, Status& st);
void KVBAS1_KVASETSINGLETONARRAY(int32_t n, Status& st);
// Grow to exactly n entries keeping the old ones; new entries 0 (blank).
// Not allocated: "E-Expect <array> to be allocated"; n not above the
// present size: "E-Expect to be increasing size" (internal errors).
void KVBAS1_KVRASETEXPARRAY(int32_t n, Status& st);
void KVBAS1_KVRANTERMSSETEXP(int32_t n, Status& st);
void KVBAS1_KVRASETSINGLETONARRAY(int32_t n, Status& st);
void KVBAS1_KVRANUMSETSINGLETON(int32_t n, Status& st);
void KVBAS1_KVRANTERMNSING(int32_t n, Status& st);

// Loads the four expression tables from the auxiliary table file on unit
// (headers "NTSE", "SXPA", "NSSG", "SSGA"); a file without "NTSE" has no
// expressions.  NTermsSetExp and NumSetSingleton must already hold NUMST
// entries; SetExpArray and SetSingletonArray are allocated here.
void KVBAS1_KVRDSETEXPINFO(int32_t NUMST, int32_t unit, Status& st);
// Writes the same four headers to a new Header Array file on unit.
void KVBAS1_KVWRSETEXPINFO(int32_t NUMST, int32_t unit, Status& st);

// ---- Stacks -----------------------------------------------------------

// Allocates the seven stacks: 100 operand levels, 20000 name slots, 100
// operator levels; 2, 2 and 2 when minimal.
void KVBAS1_KVASETEXPSTACK(bool minimal, Status& st);
// Grow the operand stacks / the name slots / the operator stacks to exactly
// n keeping their contents.  Not allocated: "E-Expect already allocated";
// n not above the present size: "E-Expect to be increasing size".
void KVBAS1_KVRASETEXPSTACK(int32_t n, Status& st);
void KVBAS1_KVRASETEXPELTSTACK(int32_t n, Status& st);
void KVBAS1_KVRASETEXPOPSTACK(int32_t n, Status& st);

// ---- Evaluation -------------------------------------------------------

// Works out the size of set SETNO from its expression over the sizes SSZ
// (JustDoSize) or over the element names of the operand sets, and with
// DoElements stores the names of the result as the names of SETNO.
//   caller "kv": names in ZXINC3.STEL from ELAD(set);
//   caller "kr": names in records ELAD(set), ELAD(set)+1, ... of the
//     direct-access scratch file on ELTUN; messages also go to report_unit,
//     and an operation refused for its operands is first reported through
//     KRSME2 with `statement`, then returns with the status untouched.
// An operation refused for its operands (a common element in a disjoint
// union, an element of the second operand outside the first in a
// complement) writes the explanation and gives DoneOK false, ErrorType
// "disj union" or "set comp" and, for "kv", "E-Sets not disjoint" or
// "E-Error forming set complement".  Every other failure is internal.
// STELST and the arguments the table marks unused are not taken.
void KVSTEXP(std::string_view caller, int32_t SETNO, int32_t MMNST, int32_t NUMST,
             std::span<const int32_t> SSZ, std::span<const int32_t> ELAD, TextArrayView STNM,
             int32_t ELTUN, bool DoElements, bool JustDoSize, int32_t report_unit,
             const CheckedStatement& statement, bool& DoneOK, std::string& ErrorType,
             int32_t& ThisSetSize, Status& st);
void KVSTEXP(std::string_view caller, int32_t SETNO, const SetTableView& sets, int32_t ELTUN,
             bool DoElements, bool JustDoSize, int32_t report_unit,
             const CheckedStatement& statement, bool& DoneOK, std::string& ErrorType,
             int32_t& ThisSetSize, Status& st);

// The text of terms sub_first..sub_last of an expression whose first term
// is at first_term and whose singletons start after singletons_before names
// of SetSingletonArray: operators as their characters, sets by name,
// singletons by name in double quotes, no separators.  text (declared
// length text.size(), 2048 in KVSTEXP) is blanked first; length is the
// number of characters written; single_set tells whether the text is one
// set.  Over the declared length: "E-ThisExpression not long enough".
void KVSTEXP1(int32_t first_term, int32_t singletons_before, int32_t sub_first, int32_t sub_last,
              int32_t SETNO, int32_t MMNST, int32_t NUMST, TextArrayView STNM, bool& single_set,
              std::string& text, int32_t& length, Status& st);
void KVSTEXP1(int32_t first_term, int32_t singletons_before, int32_t sub_first, int32_t sub_last,
              const SetTableView& sets, bool& single_set, std::string& text, int32_t& length,
              Status& st);

// The semantic-error report KVSTEXP calls for caller "kr": KRSME2
// (extra/semantic_errors.h), installed at start-up.  Tests put a double
// here.
struct SetExpressionServices {
  Hook<"KRSME2", void(const CheckedStatement&, Status&)> report_semantic_error;
};
inline SetExpressionServices& set_expression_services() {
  return installed_hooks<SetExpressionServices>;
}

}  // namespace morvick

#endif
