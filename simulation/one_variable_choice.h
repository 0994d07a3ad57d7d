// Choosing the components of one variable: one item of a choice that is
// built up in a flag string (one character per component) and turned into
// a pointer list only at its end.
//
// The choice's work areas belong to its caller and are handed over in one
// ChoiceWork: the variables (names, component counts, the offset o(v) of
// each variable's first component in the flag strings), the texts of its
// messages, the candidates (their counts and flag string; the candidate
// check can be switched off) and what is chosen so far (the chosen flag
// string and the result counts per variable).  Flag positions are
// base + o(v) + c for component c (1-based).
#ifndef MORVICK_SIMULATION_ONE_VARIABLE_CHOICE_H
#define MORVICK_SIMULATION_ONE_VARIABLE_CHOICE_H

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "cmdfile/statement_words.h"
#include "runenv/status.h"
#include "runenv/text_array.h"
#include "simulation/component_lists.h"
#include "tables/stores.h"

namespace morvick {

struct ChoiceWork {
  int32_t nvar = 0;
  TextArrayView names;  // 15 characters
  std::span<const int32_t> vncp;
  std::span<const int32_t> offsets;  // o(v), v = 1..nvar
  std::string_view type;             // of the candidates: "endogenous", "all"
  std::string_view description;      // what the chosen become
  int32_t cand_base = 0;
  std::string_view cand_flags;
  bool cand_check = true;
  char cand_mark = 'y';
  std::span<const int32_t> cand_counts;
  int32_t chosen_base = 0;
  std::string* chosen_flags = nullptr;
  std::span<int32_t> result_counts;
  int32_t width = 80;
};

// The order in which variables were chosen, when recorded: dvord(1 ..
// length), each variable once.
struct OrderList {
  bool record = false;
  std::span<int32_t> dvord;
  int32_t length = 0;
};

// Where a Command-file item stands, for the reports of its faults.
struct StatementPlace {
  const QXCM* cm = nullptr;
  int64_t number = 0;  // 0: none
  int64_t offset = 0;  // 1-based within the statement
};

// One item: all components of the variable called name (kind 'a') or the
// nlisted components comp_list(list_offset + 1 ..) (kind 's'), marked with
// temp_mark during the call and final_mark after it.  var gets the
// variable's number, newly the number newly chosen, notnew the number
// that were chosen before.  arg_texts (null when not available) gives the
// element names for the refusal of a component; place the Command-file
// statement (reported before the messages when a Command file is in use).
// A refused item changes nothing: ok false in recovery mode, otherwise
// "E-Unexpected input in non-recovery mode".
void CAI1V2(const ChoiceWork& w, std::string_view name, char kind, char final_mark, char temp_mark,
            int32_t& var, int32_t list_offset, int32_t nlisted, std::span<const int32_t> comp_list,
            int32_t& newly, int32_t& notnew, bool second_table, TextArrayView second_names,
            const ArgumentTables* arg_texts, const StatementPlace& place, bool& ok, Status& st);

// CAI1V2 without second names, argument texts or statement.
void CHAI1V(const ChoiceWork& w, std::string_view name, char kind, char final_mark, char temp_mark,
            int32_t& var, int32_t list_offset, int32_t nlisted, std::span<const int32_t> comp_list,
            int32_t& newly, int32_t& notnew, bool& ok, Status& st);

// Chooses all components of every variable with candidates whose argument
// sets are exactly set_list(1 .. nlist_sets) in that order (none: the
// variables without arguments).  nchosen the number of variables chosen;
// with none chosen the reason is written and the status left blank.
void CHSVS(const ChoiceWork& w, const ArgumentTables& t, int32_t nlist_sets,
           std::span<const int32_t> set_list, int32_t& nchosen, OrderList& order, char final_mark,
           Status& st);

// The two messages that refuse listed components of variable vname, which
// has n components: more listed (nominated) than it has, or a component
// number c outside 1..n.  The caller reports them under the statement
// (show_fault) and sets its status.
std::array<FaultMessage, 2> nominated_count_messages(std::string_view vname, int32_t nominated,
                                                     int32_t n);
std::array<FaultMessage, 2> component_out_of_range_messages(std::string_view vname, int32_t c,
                                                            int32_t n);

// Appends var to the order list unless it is there ("E-DVORD is too
// small" when full), traced under routine.
void record_order(OrderList& order, int32_t var, std::string_view routine, Status& st);

}  // namespace morvick

#endif
