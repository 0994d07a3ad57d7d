// Choices of variable components made by Command-file statements:
//
//   cumulatively-retained endogenous p_x 1 3-5 v(COM,"r1") (REG) %macro ;
//   subtotal p_x (COM,REG) = Tariff cuts ;
//
// CMCHSS takes every unused statement with its keyword (one for
// "subtotal"), builds the choice in the chosen flag string item by item
// (CAI1V2) and turns it into the result pointer list.  Offsets of the
// variables live in the result's list array while the statements are
// read, so its dimension must be at least nvar; the list proper is written
// there only at the end.
#ifndef MORVICK_SIMULATION_COMMAND_FILE_CHOICE_H
#define MORVICK_SIMULATION_COMMAND_FILE_CHOICE_H

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "runenv/set_table_view.h"
#include "runenv/status.h"
#include "runenv/text_array.h"
#include "simulation/component_lists.h"
#include "tables/stores.h"

namespace morvick {

// type: of the candidates ("endogenous", "all"); keyword: the statements'
// leading words in full; deflt, used when there is no statement: 'a' the
// candidates, 'n' none, 'd' the default list, '?' a statement is
// required.  result.list's size is MMLIST (named mmlist_name); the flag
// strings hold at least the sum of vncp; comp (named comp_name) is the
// work list of one item.  subtotal_desc receives a subtotal's description
// (its size is the longest allowed).  second_names are searched after the
// names when second_table is set.
void CMCHSS(std::string_view type, std::string_view keyword, char deflt, int32_t nvar,
            TextArrayView names, std::span<const int32_t> vncp, std::string_view mmlist_name,
            const PointerList& candidates, const PointerList& default_list, PointerList& result,
            int32_t& total, std::string& cand_flags, std::string& chosen_flags,
            std::string_view comp_name, std::span<int32_t> comp, const ArgumentTables& t, QXCM& cm,
            std::string& subtotal_desc, bool second_table, TextArrayView second_names, Status& st);

// A variable name at offset pos of statement num, with the component
// numbers that follow it: kind 'a' (none: all components) or 's' (count
// numbers in comp(1 ..)).  var its number; next the offset of the word
// that ended the item.
void CMGVCL(const QXCM& cm, int64_t num, int64_t pos, int64_t& next, std::string& word, char& kind,
            int32_t nvar, TextArrayView names, std::span<const int32_t> vncp, bool second_table,
            TextArrayView second_names, std::string_view comp_name, std::span<int32_t> comp,
            int32_t& var, int32_t& count, bool& increasing, Status& st);

// The argument list beginning in the word at offset pos of statement num
// (from its "("), read word by word with CLAS; next is the offset after
// the word holding the ")".
void CMGAS(const QXCM& cm, int64_t num, int64_t pos, int64_t& next, int32_t nsets,
           TextArrayView set_names, bool elements_allowed, int32_t max_args, int32_t& narg,
           std::span<int32_t> arg_sets, TextArraySpan arg_texts, Status& st);
// CMGAS against the names of sets 1..sets.count of the set tables (the
// form the program calls; the one above builds the view).
void CMGAS(const QXCM& cm, int64_t num, int64_t pos, int64_t& next, const SetTableView& sets,
           bool elements_allowed, int32_t max_args, int32_t& narg, std::span<int32_t> arg_sets,
           TextArraySpan arg_texts, Status& st);

}  // namespace morvick

#endif
