#include "simulation/one_variable_choice.h"

#include <algorithm>
#include <string>

#include "cmdfile/statement_lookups.h"
#include "runenv/context.h"
#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/run_control.h"
#include "runenv/text_helpers.h"
#include "simulation/component_numbers.h"
#include "tables/components.h"
#include "tables/main_records.h"

namespace morvick {

namespace {

constexpr std::string_view kMe = "CAI1V2";

// The store position of offset within statement number.
int64_t store_position(const QXCM& cm, int64_t number, int64_t offset) {
  if (number < 1 || static_cast<std::size_t>(number) > cm.CMST.size()) return offset;
  const int64_t s = cm.CMST[static_cast<std::size_t>(number - 1)];
  return (s < 0 ? -s : s) + offset - 1;
}

}  // namespace

void record_order(OrderList& order, int32_t var, std::string_view routine, Status& st) {
  if (!order.record) return;
  const auto used = order.dvord.first(static_cast<std::size_t>(
      std::clamp<int32_t>(order.length, 0, static_cast<int32_t>(order.dvord.size()))));
  if (std::find(used.begin(), used.end(), var) != used.end()) return;
  if (static_cast<std::size_t>(order.length) >= order.dvord.size())
    return fail_internal("E-DVORD is too small", routine, st);
  order.dvord[static_cast<std::size_t>(order.length++)] = var;
}

void CAI1V2(const ChoiceWork& w, std::string_view name, char kind, char final_mark, char temp_mark,
            int32_t& var, int32_t list_offset, int32_t nlisted, std::span<const int32_t> comp_list,
            int32_t& newly, int32_t& notnew, bool second_table, TextArrayView second_names,
            const ArgumentTables* arg_texts, const StatementPlace& place, bool& ok, Status& st) {
  newly = notnew = 0;
  if (kind != 'a' && kind != 's') return fail_internal("E-Unexpected WHICH", kMe, st);
  if (w.width > 80) return fail_internal("E-LINE not long enough", kMe, st);
  if (KRSLL(w.description) > 80) return fail_internal("E-SSDSC2 not long enough", kMe, st);
  ok = false;
  bool command_file = false;
  QXCMDF(command_file, st);
  if (trace_failed(st, kMe)) return;
  const bool report_place = command_file && place.cm != nullptr && place.number > 0;
  const bool shocked = sig(w.description) == "shocked";
  std::string desc(sig(w.description));
  if (shocked) desc = final_mark == 'a' ? R"("ashocked")" : R"("tshocked")";
  const std::string_view type = sig(w.type);

  // A refused item: nothing marked, then recovery or the end of the run.
  auto refuse = [&](bool no_change_line, std::string_view shown) {
    if (no_change_line) {
      QXTO1(R"( (No change made to components of '%t'.))", shown, 0, st);
      if (trace_failed(st, kMe)) return;
    }
    bool recovery = false;
    QXREC(recovery, st);
    if (trace_failed(st, kMe)) return;
    if (!recovery) fail_traced("E-Unexpected input in non-recovery mode", kMe, st);
  };
  auto report = [&]() {
    if (!report_place) return true;
    CMSEP("sm", *place.cm, place.number, store_position(*place.cm, place.number, place.offset), st);
    return !trace_failed(st, kMe);
  };

  const std::string_view given = sig(name);
  bool found = false;
  var = 0;
  GICFD(given, w.nvar, w.names, 1, w.nvar, found, var, st);
  if (trace_failed(st, kMe)) return;
  if (!found && second_table) {
    GICFD(given, w.nvar, second_names, 1, w.nvar, found, var, st);
    if (trace_failed(st, kMe)) return;
  }
  if (!found) {
    if (!report()) return;
    QXTO1(R"( '%t' is not one of the variables.)", given, 0, st);
    if (trace_failed(st, kMe)) return;
    return refuse(false, given);
  }
  const std::size_t vi = static_cast<std::size_t>(var - 1);
  const std::string_view vname = sig(w.names[vi]);
  const int32_t n = w.vncp[vi];
  const int64_t o = w.offsets[vi];
  const int32_t candidates = w.cand_counts[vi];
  const bool has_listed = kind == 's' && nlisted > 0;
  auto candidate = [&](int32_t c) {
    const int64_t p = int64_t{w.cand_base} + o + c;
    return p >= 1 && p <= static_cast<int64_t>(w.cand_flags.size()) &&
           w.cand_flags[static_cast<std::size_t>(p - 1)] == w.cand_mark;
  };
  std::string& chosen = *w.chosen_flags;
  const int64_t chosen_first = int64_t{w.chosen_base} + o + 1;
  if (chosen_first < 1 || chosen_first + n - 1 > static_cast<int64_t>(chosen.size()))
    return fail_internal("E-Chosen flags shorter than the components", kMe, st);
  char* flags = chosen.data() + (chosen_first - 1);

  if (w.cand_check && candidates == 0) {
    const bool refused =
        has_listed || (kind == 'a' && !(n == 0 || sig(w.description) == "summed over" ||
                                        (shocked && ctx().part<SH0X>().word1)));
    if (refused) {
      if (!report()) return;
      QXTO2(R"(\n No components of '%t' are %t.)", R"(\x)", vname, type, 0, 0, st);
      if (trace_failed(st, kMe)) return;
      QXTO1(R"( Hence none can be chosen to be %t.)", desc, 0, st);
      if (trace_failed(st, kMe)) return;
      return refuse(true, vname);
    }
  }
  if (kind == 's' && (list_offset < 0 || nlisted < 0 ||
                      int64_t{list_offset} + nlisted > static_cast<int64_t>(comp_list.size())))
    return fail_internal("E-Listed components beyond the list", kMe, st);
  if (kind == 's') {
    if (nlisted > n) {
      if (!report()) return;
      QXTOG('t', 0, R"(\n The number of components nominated (%i) %s)", R"(\x)", R"(\x)",
            "is out of range.", "", "", nlisted, 0, 0.0f, 0.0f, st);
      if (trace_failed(st, kMe)) return;
      QXTO2(R"( Variable '%t' only has %i components.)", R"(\x)", vname, "", n, 0, st);
      if (trace_failed(st, kMe)) return;
      return refuse(true, vname);
    }
    for (int32_t i = 1; i <= nlisted; ++i) {
      const int32_t c = comp_list[static_cast<std::size_t>(list_offset + i - 1)];
      if (c < 1 || c > n) {
        if (!report()) return;
        QXTO1(R"(\n Component number %i chosen is out of range.)", "", c, st);
        if (trace_failed(st, kMe)) return;
        QXTO2(R"( Variable '%t' only has %i components.)", R"(\x)", vname, "", n, 0, st);
        if (trace_failed(st, kMe)) return;
        return refuse(true, vname);
      }
      if (w.cand_check && !candidate(c)) {
        if (!report()) return;
        if (arg_texts != nullptr) {
          std::string text(120, ' ');
          int32_t len = 0;
          QXCTA2(var, c, w.nvar, w.names, arg_texts->vcnind, arg_texts->vcstn, arg_texts->sets,
                 ",", false, text, len, st);
          if (trace_failed(st, kMe)) return;
          QXTOG('t', 0, R"(\n %t [this is component number %i] is not\b %t)", R"(\x)", R"(\x)",
                sig(text), type, "", c, 0, 0.0f, 0.0f, st);
        } else {
          QXTOG('t', 0, R"(\n Component number %i of variable '%t')", R"( is not\b %t)", R"(\x)",
                vname, type, "", c, 0, 0.0f, 0.0f, st);
        }
        if (trace_failed(st, kMe)) return;
        QXTO1(R"(  and so it cannot be chosen to be %t.)", desc, 0, st);
        if (trace_failed(st, kMe)) return;
        return refuse(true, vname);
      }
    }
  }

  // Marking.  A component listed twice in one item is taken once.
  int32_t m = 0, fresh = 0;
  auto mark = [&](int32_t c) {
    char& f = flags[c - 1];
    if (!shocked) {
      if (f == temp_mark) return true;
      if (f == final_mark) ++notnew;
      f = temp_mark;
      ++m;
      return true;
    }
    if (f == temp_mark || f == '+') return true;
    if (f == 'n') {
      f = temp_mark;
      ++fresh;
    } else if (f == 'y' || f == 'a' || f == 't') {
      if (final_mark == 't' && f == 'a') ++notnew;
      f = '+';
    } else {
      fail_internal("E-Unexpected SUBSET case 0", kMe, st);
      return false;
    }
    ++m;
    return true;
  };
  if (kind == 'a') {
    for (int32_t c = 1; c <= n; ++c) {
      if (w.cand_check && !candidate(c)) continue;
      if (!mark(c)) return;
    }
  } else {
    for (int32_t i = 1; i <= nlisted; ++i)
      if (!mark(comp_list[static_cast<std::size_t>(list_offset + i - 1)])) return;
  }
  w.result_counts[vi] += shocked ? fresh : m - notnew;
  if (kind == 'a' && w.cand_check && m != candidates)
    return fail_internal("E-BGCOMP,BIGSET,BIGVAL problem", kMe, st);

  // Report, and the final marks.
  auto finish = [&](char& f) {
    if (!shocked) {
      f = final_mark;
      return true;
    }
    if (f == temp_mark) {
      f = 'N';
    } else if (f == '+') {
      f = final_mark == 'a' ? 'A' : 'T';
    } else {
      fail_internal("E-Unexpected SUBSET case 1", kMe, st);
      return false;
    }
    return true;
  };
  auto marked_now = [&](char f) { return f == temp_mark || (shocked && f == '+'); };
  if (m == n) {
    QXTO2(R"( (All components of '%t' chosen to be\b %t.))", R"(\x)", vname, desc, 0, 0, st);
    if (trace_failed(st, kMe)) return;
    for (int32_t c = 1; c <= n; ++c)
      if (marked_now(flags[c - 1]) && !finish(flags[c - 1])) return;
  } else {
    std::string line(static_cast<std::size_t>(std::max(w.width, 1)), ' ');
    bool open = false;
    int32_t last = 0, first = 0, position = 0, printed = 0;
    for (int32_t c = 1; c <= n; ++c) {
      if (!marked_now(flags[c - 1])) continue;
      if (printed == 0) {
        QXTO2(R"( (The following components of '%t')", R"( have been chosen to be\b %t :)", vname,
              desc, 0, 0, st);
        if (trace_failed(st, kMe)) return;
      }
      QXLSTC(0, w.width, line, true, c, open, last, first, position, st);
      if (trace_failed(st, kMe)) return;
      if (!finish(flags[c - 1])) return;
      ++printed;
    }
    TSTEQI(printed, m, "E 1 320", st);
    if (trace_failed(st, kMe)) return;
    if (m > 0) {
      QXLSTC(0, w.width, line, false, 0, open, last, first, position, st);
      if (trace_failed(st, kMe)) return;
    } else {
      QXTO2(R"( (Zero components of '%t')", R"( have been chosen to be\b %t.))", vname, desc, 0, 0,
            st);
      if (trace_failed(st, kMe)) return;
    }
  }
  if (notnew >= 1) {
    QXTO2(R"(\n (%i of these components were already %t.))", R"(\x)", desc, "", notnew, 0, st);
    if (trace_failed(st, kMe)) return;
  }
  newly = shocked ? fresh : m - notnew;
  ok = true;
}

void CHAI1V(const ChoiceWork& w, std::string_view name, char kind, char final_mark, char temp_mark,
            int32_t& var, int32_t list_offset, int32_t nlisted, std::span<const int32_t> comp_list,
            int32_t& newly, int32_t& notnew, bool& ok, Status& st) {
  CAI1V2(w, name, kind, final_mark, temp_mark, var, list_offset, nlisted, comp_list, newly, notnew,
         false, {}, nullptr, StatementPlace{}, ok, st);
  trace_failed(st, "CHAI1V");
}

void CHSVS(const ChoiceWork& w, const ArgumentTables& t, int32_t nlist_sets,
           std::span<const int32_t> set_list, int32_t& nchosen, OrderList& order, char final_mark,
           Status& st) {
  constexpr std::string_view me = "CHSVS";
  nchosen = 0;
  int64_t before = 0;
  for (int32_t v = 1; v <= w.nvar; ++v) {
    const int32_t nind = t.vcnind[static_cast<std::size_t>(v - 1)];
    const int64_t here = before;
    before += nind;
    if (w.cand_counts[static_cast<std::size_t>(v - 1)] <= 0 || nind != nlist_sets) continue;
    if (here + nind > static_cast<int64_t>(t.vcstn.size()))
      return fail_internal("E-Unexpected argument set", me, st);
    bool same = true;
    for (int32_t k = 0; k < nind && same; ++k)
      same = t.vcstn[static_cast<std::size_t>(here + k)] == set_list[static_cast<std::size_t>(k)];
    if (!same) continue;
    ++nchosen;
    int32_t var = 0, newly = 0, notnew = 0;
    bool ok = false;
    CHAI1V(w, w.names[static_cast<std::size_t>(v - 1)], 'a', final_mark, 't', var, 0, 0, {}, newly,
           notnew, ok, st);
    if (trace_failed(st, me)) return;
    if (!ok) return fail_internal("E-var by set arg choice not done correctly", me, st);
    record_order(order, v, me, st);
    if (st.failed()) return;
  }
  if (nchosen > 0) return;
  if (nlist_sets == 0) {
    QXTO(R"(\n There are no macro variables available for selection.)", st);
    trace_failed(st, me);
    return;
  }
  std::string sets = " '(";
  for (int32_t k = 0; k < nlist_sets; ++k) {
    if (k > 0) sets += ",";
    const int32_t s = set_list[static_cast<std::size_t>(k)];
    if (t.sets.valid(s)) sets += sig(t.sets.name(s));
  }
  sets += ")'";
  if (sets.size() > 80) return fail_internal("E-LINE not long enough", me, st);
  QXTO(R"(\n There are no variables of the form)", st);
  if (trace_failed(st, me)) return;
  QXTO2("%t", R"(\n available for selection.)", sets, "", 0, 0, st);
  trace_failed(st, me);
}

}  // namespace morvick
