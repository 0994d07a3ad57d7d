/*
 * Looks up set, coefficient and variable names through GICFD and gives their numbers in the
 * model's tables. Of the two KRSMST, the first packs its separate table arguments into a
 * SetTableView and hands over to the second, which does the work. model_object runs KRSMCV on the
 * tables of zxinc1(). A user's error goes to error_at and the lookup still gives a result; other
 * failures are left in the status.
 */
#include "extra/name_lookups.h"

#include <algorithm>
#include <string>

#include "extra/checking_context.h"
#include "extra/semantic_errors.h"
#include "runenv/text_helpers.h"
#include "statements/postsim_flags.h"
#include "tables/model_tables.h"

namespace morvick {

void KRSMST(std::string_view name, int64_t position, int32_t MMNST, int32_t NUMST,
            TextArrayView STNM, bool record, int32_t list_index, std::span<int32_t> list,
            char current_postsim, int32_t& setno, Status& st) {
  // The declared size is cut to the names STNM really holds, and a negative one counts as 0: with
  // 50 names, MMNST 80 gives 50 and -1 gives 0.
  const std::size_t declared = std::min(STNM.size(), static_cast<std::size_t>(std::max(MMNST, 0)));
  KRSMST(name, position, SetTableView{.count = NUMST, .names = STNM.slice(0, declared)}, record,
         list_index, list, current_postsim, setno, st);
}

void KRSMST(std::string_view name, int64_t position, const SetTableView& sets, bool record,
            int32_t list_index, std::span<int32_t> list, char current_postsim, int32_t& setno,
            Status& st) {
  // list_index counts from 1; an index outside the list is passed over without a report.
  const auto remember = [&](int32_t value) {
    if (record && list_index >= 1 && static_cast<std::size_t>(list_index) <= list.size())
      list[static_cast<std::size_t>(list_index - 1)] = value;
  };
  bool found = false;
  int32_t k = 0;
  GICFD(name, static_cast<int32_t>(sets.names.size()), sets.names, 1, sets.count, found, k, st);
  if (trace_failed(st, "KRSMST")) return;
  if (!found) {
    error_at(/*semantic=*/true, position, {.piece1 = R"( Unknown set.)"}, st);
    if (trace_failed(st, "KRSMST")) return;
    // The list gets -1 where setno gets 0, so an unknown set can be told from an entry that still
    // holds its starting 0.
    remember(-1);
    setno = 0;
    return;
  }
  setno = k;
  remember(k);
  if (current_postsim == 'y') return;
  if (current_postsim != 'n') {
    std::string text = "E-Unexpected value of CurrentPostsim:";
    text += current_postsim;
    return fail_checking(text, "KRSMST", st);
  }
  char letter = 'n';
  KRSSTP(k, letter, st);
  if (trace_failed(st, "KRSMST")) return;
  if (letter != 'y') return;
  error_at(/*semantic=*/true, position,
           {.piece1 = R"( This set "%t" is a Postsim one, so is)",
            .piece2 = R"(  only allowed in Postsim statements.)",
            .text1 = sets.name(k)},
           st);
  if (trace_failed(st, "KRSMST")) return;
}

void KRSMCV(std::string_view name, bool& found, char& kind, int32_t& number, int32_t MMNCS,
            int32_t NUMCS, TextArrayView CSNAM, int32_t MMNVC, int32_t NUMVC,
            TextArrayView VCNAM, char& postsim, Status& st) {
  postsim = ' ';
  int32_t k = 0;
  // Coefficients are searched first, so a name in both tables is taken as the coefficient.
  GICFD(name, MMNCS, CSNAM, 1, NUMCS, found, k, st);
  if (trace_failed(st, "KRSMCV")) return;
  if (found) {
    kind = 'c';
    number = k;
    KRSCSP(k, postsim, st);
    if (trace_failed(st, "KRSMCV")) return;
    return;
  }
  GICFD(name, MMNVC, VCNAM, 1, NUMVC, found, k, st);
  if (trace_failed(st, "KRSMCV")) return;
  if (found) {
    kind = 'v';
    number = k;
    return;
  }
  kind = ' ';
  number = 0;
}

ModelObject model_object(std::string_view name, Status& st) {
  const ZXINC1& c = zxinc1();
  ModelObject o;
  KRSMCV(name, o.found, o.kind, o.number, c.MMNCS, c.NUMCS, c.CSNAM, c.MMNVC, c.NUMVC, c.VCNAM,
         o.postsim, st);
  return o;
}

}  // namespace morvick
