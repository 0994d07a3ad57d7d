// The record that the phases of reading the closure and shock statements
// share (solution/closure_statements.cpp, solution/shock_statements.cpp):
// the inputs, one state letter and one shock per component of the
// condensed variables, and the work areas of one item.
//
// A component's state: '.' not yet settled, 'x' or 'n' exogenous or
// endogenous in the closure taken from a file, 'X' or 'N' exogenous or
// endogenous by a statement.  Components are laid end to end, variable
// after variable; place(v, c, p) gives the 0-based place p of component c
// of variable v (both 1-based) and refuses a component outside its
// variable, so that no number read from a statement reaches the arrays
// unchecked.
//
// A user's fault in a statement is reported by statement_fault
// (cmdfile/statement_words.h) under kClosureRoutine, with w.cm and w.st;
// an internal error is fail_internal's.
#ifndef MORVICK_SOLUTION_CLOSURE_WORK_H
#define MORVICK_SOLUTION_CLOSURE_WORK_H

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cmdfile/closure_keywords.h"
#include "runenv/positions.h"
#include "runenv/status.h"
#include "runenv/text_array.h"
#include "solution/closure_statements.h"

namespace morvick {

inline constexpr std::string_view kClosureRoutine = "read_closure_and_shocks";

// Statements of shock kinds other than "shock", which this program does
// not carry out: every shock statement of cmdfile/closure_keywords.h but
// the first.
inline constexpr std::span<const std::string_view> kOtherShockStatements =
    std::span(kShockStatements).subspan<1>();

struct ClosureWork {
  ClosureWork(const ClosureVariables& v, const ClosureSources& s, QXCM& store, Status& status);

  const ClosureVariables& vars;
  const ClosureSources& sources;
  QXCM& cm;
  Status& st;
  int32_t nvar = 0;
  int64_t total = 0;             // components of all the variables
  std::vector<int64_t> offsets;  // components of the variables before each
  std::string state;
  std::string shocked;           // 's' shocked, 'n' not
  std::vector<float> shock;      // the shock of each shocked component
  bool taken_whole = false;      // the closure is a file's, unchanged
  std::vector<int32_t> comp;     // component numbers of one item
  Extents7 arg_sets{};
  TextArray arg_texts{7, 12};

  // The place of component c of variable var; false (an internal error:
  // the statements' numbers are checked before they get here) when var is
  // not a variable or c not one of its components.
  bool place(int32_t var, int32_t c, int64_t& p);
  bool exogenous(int64_t p) const {
    const char s = state[static_cast<std::size_t>(p)];
    return s == 'x' || s == 'X';
  }
  bool endogenous(int64_t p) const {
    const char s = state[static_cast<std::size_t>(p)];
    return s == 'n' || s == 'N';
  }
  // The name of component c of variable var with its elements, such as
  // y(food,r1).
  std::string component_name(int32_t var, int32_t c);
};

// One item of a statement: a variable (1-based) and the components it
// selects, in increasing order; at is its offset in the statement.
struct ClosureItem {
  int32_t var = 0;
  std::vector<int32_t> components;
  int64_t at = 0;
};

// Reads the item that begins at offset pos of statement num; next is the
// offset after it.
bool read_closure_item(ClosureWork& w, int64_t num, int64_t pos, int64_t& next,
                       ClosureItem& item);

// The items of statement num from offset pos up to the word end ("=" or
// ";"), appended to items; next is the offset after end.  False (reported)
// when the statement ends without it.
bool read_closure_items(ClosureWork& w, int64_t num, int64_t pos, std::string_view end,
                        int64_t& next, std::vector<ClosureItem>& items);

// The shock statements (solution/shock_statements.cpp): the refused forms
// first, then every "shock" statement onto the closure made.
bool apply_shock_statements(ClosureWork& w);

}  // namespace morvick

#endif
