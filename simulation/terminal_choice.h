// Choices of variable components made at the terminal (or answered from
// the Stored-input file): CHSS shows a menu of the kinds of choice its
// caller allows (choice letters from "amn1fsLw") and runs the dialogue of
// the kind picked; the list dialogue of kind "L" is CHSSL.
//
// Every dialogue builds the choice in the chosen flag string with CHAI1V
// and hands back a pointer list.  The result's list array (its size is
// MMLIST) is the dialogues' work area as well: positions 1..nvar hold the
// offsets of the variables' first components, numbers typed by the user
// are stored from position nvar+1 on, and the pointer list proper is
// written over both at the end.  Prompts come in full or brief form as the
// run says (QXFPRT); outside recovery mode a wrong answer ends the run.
#ifndef MORVICK_SIMULATION_TERMINAL_CHOICE_H
#define MORVICK_SIMULATION_TERMINAL_CHOICE_H

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "runenv/status.h"
#include "runenv/text_array.h"
#include "simulation/component_lists.h"
#include "simulation/one_variable_choice.h"

namespace morvick {

// What one terminal choice works on.  cand_flags and chosen_flags hold at
// least the sum of vncp; result.list's size is MMLIST (named mmlist_name).
struct TerminalChoice {
  std::string_view type;
  std::string_view description;
  int32_t nvar = 0;
  TextArrayView names;
  std::span<const int32_t> vncp;
  std::string_view mmlist_name = "MMLIST";
  PointerList candidates;
  PointerList* result = nullptr;
  int32_t width = 80;
  std::string* cand_flags = nullptr;
  std::string* chosen_flags = nullptr;
  const ArgumentTables* tables = nullptr;
  OrderList* order = nullptr;
};

// The work areas of a dialogue of the choice c as CHAI1V takes them.
ChoiceWork choice_work(const TerminalChoice& c);

// Whether the run is in recovery mode (QXREC).
bool recovery_mode(Status& st);

// The menu and the dialogue of the kind chosen; total the number of
// components chosen.
void CHSS(const TerminalChoice& c, std::string_view letters, int32_t& total, Status& st);

// All components of one (number 1) or a few (number 0: asks how many)
// variables typed by name.
void CHFEW(const ChoiceWork& w, int32_t number, OrderList& order, bool& ok, Status& st);

// Some components of some variables, asked variable by variable.
void CHSOME(const ChoiceWork& w, const PointerList& candidates, std::span<int32_t> list,
            std::string_view list_name, bool& ok, Status& st);

// Lists the candidate components of variable var, whose entries begin
// after position p of the candidate list.
void AVLC(std::string_view type, int32_t var, TextArrayView names, std::span<const int32_t> vncp,
          const PointerList& candidates, int32_t p, int32_t width, Status& st);

// Asks how many (at most most) and which components of variable name;
// they go to list(base + 1 ..).  ok false after a wrong list.
void CHGCN(std::string_view name, int32_t most, std::string_view description,
           std::string_view list_name, int32_t base, std::span<int32_t> list, int32_t max_line,
           int32_t& ntyped, bool& ok, Status& st);

// The macro choice: every variable with exactly one component, that
// component a candidate.
void MCPTR(int32_t nvar, std::span<const int32_t> vncp, std::span<const int32_t> cand_counts,
           std::span<int32_t> result_counts, int32_t& result_nlist, int32_t& nchosen);

// Lists the candidates on unit (0 the terminal).
void WHICHC(int32_t unit, int32_t nvar, TextArrayView names, std::span<const int32_t> vncp,
            const PointerList& candidates, std::string_view type, int32_t width, Status& st);

// The list dialogue: commands a, s, m, w, c, f, q and ? typed one per line.
// quit tells that the user gave up (q).
void CHSSL(const TerminalChoice& c, bool& quit, int32_t& total, Status& st);

// The commands "a" and "s" (letter) on the rest of line from column
// cursor.
void CHASL(std::string_view line, int32_t cursor, const TerminalChoice& c, const ChoiceWork& w,
           char letter, Status& st);

// Help: the command summary, or the detailed help of each command named
// on line after column cursor.
void CHHLP(std::string_view line, int32_t cursor, std::string_view type,
           std::string_view description, Status& st);

// Lists the components chosen so far (flags equal to mark) on unit.
void CHWCH(int32_t unit, const ChoiceWork& w, char mark, int32_t width, Status& st);

}  // namespace morvick

#endif
