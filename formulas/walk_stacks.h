// What the expression walker and its operator handlers share about the
// stacks of KRSTACK (formulas/evaluator_stacks.h): 1-based access to the
// entries, room made before a push, and moves of token records on VESK and
// OESK.
//
// The stacks move when they grow, so these helpers look the arrays up at
// every call and callers keep positions, never pointers or views, across
// anything that may write a stack.
//
//   if (!walk::value_room(st)) return trace_failed(st, "KRDEMO"), void();
//   walk::vt(++s.TPVTSK) = 'r';
//   if (!walk::vesk_room(s.TPVESK + n, st)) ...
//   walk::move_vesk(first, first + 2, count);   // overlapping moves are safe
#ifndef MORVICK_FORMULAS_WALK_STACKS_H
#define MORVICK_FORMULAS_WALK_STACKS_H

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "formulas/evaluator_stacks.h"
#include "formulas/token_records.h"
#include "runenv/positions.h"
#include "runenv/status.h"

namespace morvick::walk {

using morvick::at;

// Whether the character is one of `set`.
inline bool one_of(char c, std::string_view set) { return set.find(c) != std::string_view::npos; }

// ---- Entries (1-based) --------------------------------------------------
inline char& vt(int32_t k) { return krstack().VTSK[at(k)]; }
inline int32_t& velsk(int32_t k) { return krstack().VELSK[at(k)]; }
inline char& ecsk(int32_t k) { return krstack().ECSK[at(k)]; }
inline char* eisk(int32_t k) { return krstack().EISK.entry(at(k)); }
inline std::string_view eisk_text(int32_t k) { return krstack().EISK[at(k)]; }
inline std::string_view opsk(int32_t k) { return krstack().OPSK[at(k)]; }
inline int32_t& oelsk(int32_t k) { return krstack().OELSK[at(k)]; }
inline char& mosk(int32_t k) { return krstack().MOSK[at(k)]; }
inline std::string_view vesk(int32_t k) { return krstack().VESK[at(k)]; }
inline std::string_view oesk(int32_t k) { return krstack().OESK[at(k)]; }
inline void set_vesk(int32_t k, std::string_view record) { krstack().VESK.assign(at(k), record); }
inline void set_oesk(int32_t k, std::string_view record) { krstack().OESK.assign(at(k), record); }

// ---- Room before a push ------------------------------------------------
// Each makes entry top + 1 of its group exist, growing the group with
// action "d" to twice the top (at least top + 1).  False after a failed
// growth (the allocator's status and trace are left).
bool value_room(Status& st);     // VTSK, VELSK, ECSK, EISK (KRAVTK)
bool operator_room(Status& st);  // OPSK, OELSK (KRAOPK)
bool mark_room(Status& st);      // MOSK (KRAMOK)
bool function_room(Status& st);  // FNSK (KRAFSK)
// INNISK and STNISK hold `position` (KRAINK, twice the position).
bool index_room(int32_t position, Status& st);
// VESK (OESK) holds `needed` records: grown to twice that when it holds
// fewer (KRAVEK, KRAOEK, with the needed size as the fallback).
bool vesk_room(int64_t needed, Status& st);
bool oesk_room(int64_t needed, Status& st);

// ---- Records ------------------------------------------------------------
// Records from..from+count-1 of VESK to to..to+count-1; the ranges may
// overlap.
void move_vesk(int32_t from, int32_t to, int32_t count);
// Records of OESK from..from+count-1 to VESK to..to+count-1, and back.
void copy_oesk_to_vesk(int32_t from, int32_t to, int32_t count);
void copy_vesk_to_oesk(int32_t from, int32_t to, int32_t count);

// The records a token takes (counted, nothing stored).
int32_t token_records(std::string_view tktp, std::string_view tkcha, Status& st);
// Writes a text token (an operator, a constant, a function name) to VESK
// at `pos`; `nrec` the records written.
void write_vesk_token(int32_t pos, std::string_view tktp, std::string_view tkcha, int32_t& nrec,
                      Status& st);

// Pushes a value of `records` records on VTSK (room made first).
bool push_value(char type, int32_t records, char kind, Status& st);
// Pushes an operator name on OPSK with OELSK 0 (room made first).
bool push_operator(std::string_view name, Status& st);

// The tops lie within the capacities and the top `values` values hold
// records that end at TPVESK, none of them a negative count; the top
// operator's records (when `operators` is 1) lie on OESK.  The handlers
// check this before they touch a record, so a stack state that no walk
// leaves is refused instead of read outside the stacks.
bool tops_hold(int32_t values, int32_t operators);

}  // namespace morvick::walk

#endif
