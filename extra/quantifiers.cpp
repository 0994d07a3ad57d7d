/*
 * Reads one quantifier and makes its index active. KRSGQ takes one token per state, 1 to 7, and
 * stops at the first that does not fit; while SEMCHK is on it calls KRSMIX for the index name and
 * KRSMST for the set name. The two meet in the active entries: KRSMIX pushes the index with set 0,
 * and KRSMST fills in the set. The token records are appended after the closing token has been
 * accepted, so a quantifier refused for its form leaves no records behind.
 */
#include "extra/quantifiers.h"

#include <algorithm>

#include "extra/checking_context.h"
#include "extra/lexer.h"
#include "extra/name_lookups.h"
#include "extra/semantic_errors.h"
#include "formulas/token_records.h"
#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/text_helpers.h"
#include "tables/model_set_view.h"
#include "tables/model_tables.h"

namespace morvick {

namespace {

bool one_of(std::string_view code, std::string_view list) {
  // The list is a run of two-letter codes, compared at even offsets: "csvrrdwrds" holds cs, vr,
  // rd, wr and ds, while "sv", which straddles two codes, is not found.
  for (std::size_t k = 0; k + 1 < list.size(); k += 2)
    if (list.substr(k, 2) == code) return true;
  return false;
}

}  // namespace

void KRSMIX(std::string_view name, int64_t position, int32_t& index_number, Status& st) {
  ExtraChecking& x = extra_checking();
  ActiveIndices& a = x.active;
  index_number = 0;
  const char first = name.empty() ? ' ' : name[0];
  if (!((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z'))) {
    error_at(/*semantic=*/false, position, {.piece1 = " Index names must begin with a letter."},
             st);
    if (trace_failed(st, "KRSMIX")) return;
  }
  if (name.size() > 12) {
    error_at(/*semantic=*/false, position,
             {.piece1 = " Indices are limited to %i characters.", .int1 = 12}, st);
    if (trace_failed(st, "KRSMIX")) return;
  }
  // An overlong name is reported and then used by its first 12 characters, so "abcdefghijklmn"
  // goes on as "abcdefghijkl". Two long names that agree in those 12 count as the same index.
  const std::string_view cut = name.substr(0, std::min<std::size_t>(name.size(), 12));
  bool found = false;
  int32_t k = 0;
  GICFD(cut, kMaxActiveIndices, a.names, 1, a.TPINSK, found, k, st);
  if (trace_failed(st, "KRSMIX")) return;
  if (found) {
    error_at(/*semantic=*/true, position, {.piece1 = " Index is already active."}, st);
    if (trace_failed(st, "KRSMIX")) return;
  }
  // Returning before the push leaves TPINSK as it was and index_number 0; KRSGQ sees the unchanged
  // count and leaves the set out of the active entries.
  if (a.TPINSK >= kMaxActiveIndices) {
    // An eighth quantifier is the user's error, not a full table.
    error_at(/*semantic=*/true, position,
             {.piece1 = " At most %i quantifiers are allowed in one statement.",
              .int1 = kMaxActiveIndices},
             st);
    if (trace_failed(st, "KRSMIX")) return;
    return;
  }
  INCPAR(a.TPINSK + 1, kMaxActiveIndices, "MMINSK", st);
  if (trace_failed(st, "KRSMIX")) return;
  ++a.TPINSK;
  const std::size_t entry = static_cast<std::size_t>(a.TPINSK - 1);
  a.names.assign(entry, cut);
  a.sets[entry] = 0;
  const int32_t size = static_cast<int32_t>(x.index_names.size());
  // This table outlives the statement, unlike the active indices: a name met in an earlier
  // statement is found here and keeps its number, and a new one takes the next free number.
  GICFD(cut, size, x.index_names, 1, x.index_name_count, found, k, st);
  if (trace_failed(st, "KRSMIX")) return;
  if (!found) {
    INCPAR(x.index_name_count + 1, size, "MMNIN declared locally in KVPEAC", st);
    if (trace_failed(st, "KRSMIX")) return;
    k = ++x.index_name_count;
    x.index_names.assign(static_cast<std::size_t>(k - 1), cut);
  }
  a.numbers[entry] = k;
  index_number = k;
}

void KRSGQ(std::string_view IGTYPE, QuantifierRead& q, bool quiet, Status& st) {
  ExtraChecking& x = extra_checking();
  q = QuantifierRead{};
  static constexpr const char* kItems[] = {"(", "ALL", ",", "index name", ",", "set name", ")"};
  LexedToken t;
  for (int32_t state = 1;; ++state) {
    const std::string_view token = next_token(1, t, st);
    if (trace_failed(st, "KRSGQ")) return;
    const char cls = t.cls;
    const int64_t position = t.position;
    bool fits = false;
    switch (state) {
      case 1: fits = cls == 'o' && token == "("; break;
      case 2: {
        if (cls == 'n') {
          ICCHEQ(token, "ALL", fits, st);
          if (trace_failed(st, "KRSGQ")) return;
        }
        break;
      }
      case 3:
      case 5: fits = cls == 'o' && token == ","; break;
      case 4: {
        fits = cls == 'n';
        if (!fits) break;
        q.index_name = std::string(token);
        if (x.SEMCHK) {
          // KRSMIX gives no flag for the push, so it is read off the growth of the active count.
          const int32_t before = x.active.TPINSK;
          KRSMIX(token, position, q.index_number, st);
          if (trace_failed(st, "KRSGQ")) return;
          q.pushed = x.active.TPINSK > before;
        }
        break;
      }
      case 6: {
        fits = cls == 'n';
        if (!fits) break;
        q.set_name = std::string(token);
        if (x.SEMCHK) {
          // The set goes into the entry this quantifier pushed, and only there.
          KRSMST(token, position, model_set_view(), q.pushed, x.active.TPINSK,
                 x.active.sets, x.STMPOSTSIM, q.set_number, st);
          if (trace_failed(st, "KRSGQ")) return;
        }
        break;
      }
      case 7: fits = cls == 'o' && (token == ")" || token == ":"); break;
      default: return fail_checking("E-Unexpected state", "KRSGQ", st);
    }
    if (!fits) {
      if (cls == 'f') q.end_of_statement = true;
      if (!quiet) {
        if (cls != 'e') {
          error_at(false, position, st);
          if (trace_failed(st, "KRSGQ")) return;
        }
        explain(" Expecting '%s' as part of a quantifier.", "", kItems[state - 1], 0, st);
        if (trace_failed(st, "KRSGQ")) return;
      }
      q.bad = true;
      return;
    }
    if (state < 7) continue;
    const bool colon = token == ":";
    if (colon && !quiet && one_of(IGTYPE, "csvrrdwrds")) {
      error_at(/*semantic=*/true, position, {.piece1 = " Conditionals not allowed here."}, st);
      if (trace_failed(st, "KRSGQ")) return;
    }
    // A quantifier that took no active entry writes no records. Each KRTTK1 starts at NREC + 1 and
    // NREC then grows by the records used, so the three tokens stand directly one after another.
    if (x.SEMCHK && x.NOERRX && q.pushed && one_of(IGTYPE, "fmeqrdwrudds")) {
      const TokenArray target(x.records, "MMREC");
      int32_t used = 0;
      KRTTK1(0, target, x.NREC + 1, "op", 0, "ALL", used, st);
      if (trace_failed(st, "KRSGQ")) return;
      x.NREC += used;
      KRTTK1(0, target, x.NREC + 1, "in", q.index_number, " ", used, st);
      if (trace_failed(st, "KRSGQ")) return;
      x.NREC += used;
      KRTTK1(0, target, x.NREC + 1, "st", q.set_number, " ", used, st);
      if (trace_failed(st, "KRSGQ")) return;
      x.NREC += used;
    }
    if (colon) q.condition_follows = true;
    return;
  }
}

}  // namespace morvick
