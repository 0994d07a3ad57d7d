/*
 * Checks the set an argument ranges over against the set its position requires, where
 * intertemporal sets are involved. KRSITCH words the argument, gives the pair of sets a clash
 * letter or a blank, and builds one semantic error with its explanation from that letter. A new
 * kind of clash therefore needs a branch in the classification and its own wording further down.
 * The status is traced after the reporting calls, and a failure cuts the explanation short.
 */
#include "extra/index_ranges.h"

#include <array>
#include <string>

#include "extra/semantic_errors.h"
#include "help/manual_refs.h"
#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/positions.h"
#include "tables/model_set_view.h"
#include "tables/model_tables.h"
#include "tables/subsets.h"

namespace morvick {

void KRSITCH(int32_t ranging, int32_t required, char kind, std::string_view index_name,
             char current_postsim, int64_t position, Status& st) {
  std::string description;
  if (kind == 'i') {
    // The %t is filled from index_name when the first line is explained; the other two
    // descriptions have no place for it.
    description = R"(index "%t")";
  } else if (kind == 'e') {
    description = "index expression";
  } else if (kind == 'E') {
    description = "first argument of $POS";
  } else {
    st.set(std::string("E-Unexpected IndexExpType: ") + kind);
    QXPGER(0);
    PERETM("KRSITCH", st);
    return;
  }
  // Must come before the lookups below, which use both numbers as table indexes.
  if (ranging < 1 || required < 1) return;
  const ZXINC5& z = zxinc5();
  const char tr = z.STTP[at(ranging)];
  const char tq = z.STTP[at(required)];
  const char er = z.STELST[at(ranging)];
  const char eq = z.STELST[at(required)];
  char which = ' ';
  if (tr == 'i' && tq != 'i') {
    which = 'A';
  } else if (tr != 'i' && tq == 'i') {
    which = 'B';
  } else if (tr == 'i' && tq == 'i') {
    // Two sets with intertemporal elements agree when their stems are equal; no subset relation is
    // looked up for them.
    if (er == 'i' && eq == 'i' && z.STISTM[at(ranging)] != z.STISTM[at(required)]) {
      which = 'C';
    } else if (er == 'i' && eq == 'f') {
      which = 'D';
    } else if (er == 'f' && eq == 'f') {
      // The 200 passed to KRSMIS is the size of chain, so the two must change together. Only found
      // is used afterwards.
      std::array<int32_t, 200> chain{};
      bool found = false;
      int32_t level = 0;
      KRSMIS(ranging, required, current_postsim == 'n', model_set_view(), found, level, 200,
             "DSSDEC declared locally in KRSGA", 0, chain, st);
      if (trace_failed(st, "KRSITCH")) return;
      if (!found) which = 'E';
    }
  }
  if (which == ' ') return;
  error_at(true, position, st);
  if (trace_failed(st, "KRSITCH")) return;
  const std::string_view q_name = sig(z.STNM[at(required)]);
  const std::string_view r_name = sig(z.STNM[at(ranging)]);
  // For D and E the line ends after the description, and its "to range over" part follows in a
  // later explanation line.
  const std::string first = " Expected " + description +
                            (which == 'A'   ? " to range over non-intertemporal set"
                             : which == 'B' ? " to range over intertemporal set"
                             : which == 'C' ? " to range over a set with intertemporal element"
                                            : "");
  explain(first, "", index_name, 0, st);
  if (trace_failed(st, "KRSITCH")) return;
  if (which == 'A' || which == 'B') {
    explain3(R"(    (either "%t" or a subset of "%t")\n)",
             which == 'A' ? R"(    but it is ranging over intertemporal set "%t".)"
                          : R"(    but it is ranging over non-intertemporal set "%t".)",
             R"(\x)", q_name, q_name, r_name, st);
    if (trace_failed(st, "KRSITCH")) return;
    return;
  }
  if (which == 'C') {
    explain2(R"(  stem "%t" (the intertemporal element stem for set "%t"))", "",
             sig(z.STISTM[at(required)]), q_name, st);
    if (trace_failed(st, "KRSITCH")) return;
    explain2(R"(   but it is ranging over the set "%t" with intertemporal element stem "%t".)", "",
             r_name, sig(z.STISTM[at(ranging)]), st);
  } else {
    explain2(R"(  to range over "%t" or a subset of "%t")", "", q_name, q_name, st);
    if (trace_failed(st, "KRSITCH")) return;
    // Holds for both D and E, since each requires that the required set have fixed elements.
    explain2(R"(   since set "%t" has fixed elements.)", "", q_name, "", st);
  }
  if (trace_failed(st, "KRSITCH")) return;
  // Reached for C, D and E only; A and B have returned above.
  QXMANREF_MANREFTT("qxd2.7.4", "[See section 7.4 of QXD-2.]", st);
  if (trace_failed(st, "KRSITCH")) return;
}

}  // namespace morvick
