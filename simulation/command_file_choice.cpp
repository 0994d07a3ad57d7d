#include "simulation/command_file_choice.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <vector>

#include "cmdfile/statement_lookups.h"
#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/positions.h"
#include "runenv/text_helpers.h"
#include "simulation/argument_lists.h"
#include "simulation/component_numbers.h"
#include "simulation/one_variable_choice.h"

namespace morvick {

namespace {

// Statement num of the store (used or not); empty when there is none.
std::string_view statement_of(const QXCM& cm, int64_t num) {
  const int64_t n =
      std::min<int64_t>(cm.NCM, static_cast<int64_t>(std::min(cm.CMST.size(), cm.CMEN.size())));
  if (num < 1 || num > n) return {};
  int64_t s = cm.CMST[static_cast<std::size_t>(num - 1)];
  if (s < 0) s = -s;
  const int64_t e = cm.CMEN[static_cast<std::size_t>(num - 1)];
  if (s < 1 || e < s || e > static_cast<int64_t>(cm.CMCH.size())) return {};
  return {cm.CMCH.data() + (s - 1), static_cast<std::size_t>(e - s + 1)};
}

int64_t store_position(const QXCM& cm, int64_t num, int64_t offset) {
  const int64_t s = cm.CMST[static_cast<std::size_t>(num - 1)];
  return (s < 0 ? -s : s) + offset - 1;
}

// The next word of statement num from offset pos, separated by blanks as
// the store's words are (a word beginning with a double quote runs to its
// closing quote).  False when only blanks remain.
bool next_word(const QXCM& cm, int64_t num, int64_t pos, std::string_view& word, int64_t& first,
               int64_t& next) {
  const std::string_view text = statement_of(cm, num);
  int64_t i = std::max<int64_t>(pos, 1) - 1;
  const int64_t n = static_cast<int64_t>(text.size());
  while (i < n && text[static_cast<std::size_t>(i)] == ' ') ++i;
  if (i >= n) return false;
  int64_t j = i;
  if (text[static_cast<std::size_t>(j)] == '"') {
    ++j;
    while (j < n && text[static_cast<std::size_t>(j)] != '"') ++j;
  }
  while (j < n && text[static_cast<std::size_t>(j)] != ' ') ++j;
  word = text.substr(static_cast<std::size_t>(i), static_cast<std::size_t>(j - i));
  first = i + 1;
  next = j + 1;
  return true;
}

// A fault in a statement: the report with the place marked and the reason,
// then the status.
void statement_fault(const QXCM& cm, int64_t num, int64_t offset, std::string_view piece1,
                     std::string_view piece2, std::string_view text, std::string_view status,
                     std::string_view routine, Status& st) {
  CMSEP("sm", cm, num, store_position(cm, num, offset), st);
  if (trace_failed(st, routine)) return;
  QXTO2(piece1, piece2, text, "", 0, 0, st);
  if (trace_failed(st, routine)) return;
  fail_traced(status, routine, st);
}

constexpr std::string_view kMe = "CMCHSS";

}  // namespace

void CMGAS(const QXCM& cm, int64_t num, int64_t pos, int64_t& next, int32_t nsets,
           TextArrayView set_names, bool elements_allowed, int32_t max_args, int32_t& narg,
           std::span<int32_t> arg_sets, TextArraySpan arg_texts, Status& st) {
  constexpr std::string_view me = "CMGAS";
  std::string_view word;
  int64_t first = 0;
  next = pos;
  if (!next_word(cm, num, pos, word, first, next) || word.find('(') == std::string_view::npos)
    return fail_internal("E-no (", me, st);
  std::string text(80, ' ');
  fassign(text, word.substr(word.find('(')));
  char action = 's';
  for (;;) {
    bool ok = false, valid = false, ended = false;
    int32_t end_pos = 0;
    CLAS(action, text, nsets, nsets, set_names, elements_allowed, max_args, narg, arg_sets,
         arg_texts, ok, valid, ended, end_pos, false, st);
    if (trace_failed(st, me)) return;
    if (!ok || !valid) return fail_traced("E-Error reading set arguments", me, st);
    if (ended) return;
    if (!next_word(cm, num, next, word, first, next))
      return fail_traced("E-Error reading set arguments", me, st);
    fassign(text, word);
    action = 'c';
  }
}

void CMGVCL(const QXCM& cm, int64_t num, int64_t pos, int64_t& next, std::string& word, char& kind,
            int32_t nvar, TextArrayView names, std::span<const int32_t> vncp, bool second_table,
            TextArrayView second_names, std::string_view comp_name, std::span<int32_t> comp,
            int32_t& var, int32_t& count, bool& increasing, Status& st) {
  constexpr std::string_view me = "CMGVCL";
  count = 0;
  kind = 'a';
  increasing = true;
  std::string_view w;
  int64_t first = 0, after = 0;
  if (!next_word(cm, num, pos, w, first, after)) return fail_internal("E-Word not found", me, st);
  fassign(word, w);
  bool found = false;
  GICFD(sig(word), nvar, names, 1, nvar, found, var, st);
  if (trace_failed(st, me)) return;
  if (!found && second_table) {
    GICFD(sig(word), nvar, second_names, 1, nvar, found, var, st);
    if (trace_failed(st, me)) return;
  }
  if (!found) {
    return statement_fault(cm, num, first,
                           second_table ? R"( '%t' is not one of the variables (linear or levels).)"
                                        : R"( '%t' is not one of the variables.)",
                           R"(\x)", sig(word), "E-Unknown variables", me, st);
  }
  const std::string_view vname = sig(names[static_cast<std::size_t>(var - 1)]);
  const int32_t ncomp = vncp[static_cast<std::size_t>(var - 1)];
  const int32_t dcomp = static_cast<int32_t>(std::min<std::size_t>(comp.size(), INT32_MAX));
  next = after;
  std::string piece(256, ' ');
  bool started = false;
  for (;;) {
    if (!next_word(cm, num, next, w, first, after)) {
      // The statement ends without its terminator: the list ends here.
      if (kind == 's') {
        bool ok = false, ended = false;
        int32_t end_pos = 0;
        CLCMP2('e', "", true, vname, ncomp, dcomp, comp_name, comp, 0, 0, count, ok, increasing,
               ended, end_pos, true, false, false, st);
        if (trace_failed(st, me)) return;
        if (!ok) return fail_traced("E- can not find components.", me, st);
      }
      return;
    }
    if (kind == 'a') {
      if (!QXISDG(w[0])) {
        next = first;
        return;
      }
      kind = 's';
    }
    fassign(piece, w.substr(0, std::min<std::size_t>(w.size(), 256)));
    bool ok = false, ended = false;
    int32_t end_pos = 0;
    CLCMP2(started ? 'c' : 's', sig(piece), true, vname, ncomp, dcomp, comp_name, comp, 0, 0, count,
           ok, increasing, ended, end_pos, true, false, false, st);
    if (trace_failed(st, me)) return;
    if (!ok) return fail_traced("E- can not find components.", me, st);
    started = true;
    if (ended) {
      next = first + end_pos - 1;
      return;
    }
    next = after;
  }
}

void CMCHSS(std::string_view type, std::string_view keyword, char deflt, int32_t nvar,
            TextArrayView names, std::span<const int32_t> vncp, std::string_view mmlist_name,
            const PointerList& candidates, const PointerList& default_list, PointerList& result,
            int32_t& total, std::string& cand_flags, std::string& chosen_flags,
            std::string_view comp_name, std::span<int32_t> comp, const ArgumentTables& t, QXCM& cm,
            std::string& subtotal_desc, bool second_table, TextArrayView second_names, Status& st) {
  if (deflt != 'a' && deflt != 'n' && deflt != 'd' && deflt != '?')
    return fail_internal("E-Unexpected DEFLT", kMe, st);
  int32_t npos = 0;
  INTTOT(nvar, nvar, vncp, npos, st);
  if (trace_failed(st, kMe)) return;
  const bool subtotal = fequal(keyword, "subtotal");
  const std::string word_desc(subtotal ? std::string_view("summed over") : sig(keyword));
  const std::string_view terminator = subtotal ? "=" : ";";
  const int32_t mmlist = static_cast<int32_t>(std::min<std::size_t>(result.list.size(), INT32_MAX));
  const int32_t mmcomp = static_cast<int32_t>(std::min<std::size_t>(comp.size(), INT32_MAX));
  int32_t keyword_words = 1;
  for (char c : sig(keyword))
    if (c == ' ') ++keyword_words;

  const ChoiceWork w{.nvar = nvar,
                     .names = names,
                     .vncp = vncp,
                     .offsets = result.list,
                     .type = type,
                     .description = word_desc,
                     .cand_base = 0,
                     .cand_flags = cand_flags,
                     .cand_check = true,
                     .cand_mark = 'y',
                     .cand_counts = candidates.counts,
                     .chosen_base = 0,
                     .chosen_flags = &chosen_flags,
                     .result_counts = result.counts,
                     .width = 80};
  Extents7 arg_sets{};
  TextArray arg_texts(7, 12);
  OrderList no_order;
  bool any = false;
  bool done = false;  // a subtotal statement has been read
  while (!done) {
    int64_t num = 0;
    CMGNCK(keyword, num, cm, st);
    if (trace_failed(st, kMe)) return;
    if (num == 0) {
      if (any) break;
      switch (deflt) {
        case 'a':
          EQPTR(nvar, candidates.counts, candidates.nlist, candidates.list, result.counts,
                result.nlist, result.list);
          break;
        case 'n':
          ZROPTR(nvar, result.counts, result.nlist);
          break;
        case 'd':
          EQPTR(nvar, default_list.counts, default_list.nlist, default_list.list, result.counts,
                result.nlist, result.list);
          break;
        default:
          QXTO1(R"(\n The %t variables have not been specified.)", sig(keyword), 0, st);
          if (trace_failed(st, kMe)) return;
          return fail_traced("E-set not specified", kMe, st);
      }
      INTTOT(nvar, nvar, result.counts, total, st);
      if (trace_failed(st, kMe)) return;
      QXTOG('t', 0, R"(\n  Total number (of components) chosen to)", R"(\n   be %t is %i.\n)",
            R"(\x)", word_desc, "", "", total, 0, 0.0f, 0.0f, st);
      trace_failed(st, kMe);
      return;
    }
    if (!any) {
      any = true;
      SSLTC('y', 'n', candidates.counts, candidates.list, vncp, npos, nvar, 1, cand_flags, st);
      if (trace_failed(st, kMe)) return;
      if (static_cast<std::size_t>(npos) > chosen_flags.size())
        return fail_internal("E-Chosen flags shorter than the components", kMe, st);
      std::fill_n(chosen_flags.begin(), npos, 'n');
      std::fill_n(result.counts.begin(), nvar, 0);
      INCPAR(nvar, mmlist, mmlist_name, st);
      if (trace_failed(st, kMe)) return;
      int64_t o = 0;
      for (int32_t v = 0; v < nvar; ++v) {
        result.list[static_cast<std::size_t>(v)] = static_cast<int32_t>(o);
        o += vncp[static_cast<std::size_t>(v)];
      }
    }
    // Past the keyword's words.
    std::string_view word;
    int64_t first = 0, pos = 1;
    for (int32_t k = 0; k < keyword_words; ++k)
      if (!next_word(cm, num, pos, word, first, pos)) break;
    for (;;) {
      if (!next_word(cm, num, pos, word, first, pos)) break;  // no terminator: the end
      if (word == terminator) {
        if (!subtotal) break;
        // The description: the rest of the statement before its ";".
        std::string_view rest = statement_of(cm, num).substr(static_cast<std::size_t>(pos - 1));
        const std::size_t end = rest.find_last_not_of(' ');
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(0, end + 1);
        if (!rest.empty() && rest.back() == ';') rest.remove_suffix(1);
        const std::size_t b = rest.find_first_not_of(' ');
        const std::size_t e = rest.find_last_not_of(' ');
        rest = b == std::string_view::npos ? std::string_view() : rest.substr(b, e - b + 1);
        if (rest.size() > subtotal_desc.size()) {
          CMSEP("sm", cm, num, store_position(cm, num, first), st);
          if (trace_failed(st, kMe)) return;
          QXTO2I(R"(\n Subtotal description is too long.)",
                 R"(\n  (Subtotal descriptions cannot exceed %i characters.))",
                 static_cast<int32_t>(subtotal_desc.size()), 0, st);
          if (trace_failed(st, kMe)) return;
          return fail_traced("E-Subtotal too long", kMe, st);
        }
        fassign(subtotal_desc, rest);
        QXTO1(R"( (Subtotal description is\b '%s'.))", rest, 0, st);
        if (trace_failed(st, kMe)) return;
        done = true;
        break;
      }
      const int64_t at = first;
      const bool has_open = word.find('(') != std::string_view::npos;
      if (word[0] == '%' && word.size() >= 2 && word.size() <= 7) {
        const std::string_view cmd = word.substr(1);
        bool is_all = false, is_none = false, is_macro = false, is_scalar = false;
        ICCEQ2(cmd, "all", is_all, st);
        ICCEQ2(cmd, "none", is_none, st);
        ICCEQ2(cmd, "macro", is_macro, st);
        ICCEQ2(cmd, "scalar", is_scalar, st);
        if (trace_failed(st, kMe)) return;
        if (is_all) {
          std::copy_n(candidates.counts.begin(), nvar, result.counts.begin());
          std::copy_n(cand_flags.begin(), npos, chosen_flags.begin());
        } else if (is_none) {
          std::fill_n(result.counts.begin(), nvar, 0);
          std::fill_n(chosen_flags.begin(), npos, 'n');
        } else if (is_macro || is_scalar) {
          int32_t nchosen = 0;
          CHSVS(w, t, 0, {}, nchosen, no_order, 'y', st);
          if (trace_failed(st, kMe)) return;
          if (nchosen == 0) return fail_traced("E-No macros chosen", kMe, st);
        } else {
          return statement_fault(cm, num, at, R"(\n Unknown \% command '%t',.)", R"(\x)", word,
                                 "E-Unknown % command", kMe, st);
        }
        pos = first + static_cast<int64_t>(word.size());
        continue;
      }
      if (word[0] == '(') {
        if (!t.var_info)
          return statement_fault(cm, num, at, R"(Cannot process '%t'.)",
                                 R"(\n Set name and/or variable argument info is not available.)",
                                 word, "E-Set or variable info not available", kMe, st);
        int32_t narg = 0;
        CMGAS(cm, num, at, pos, t.nsets, t.set_names, false, 7, narg, arg_sets, arg_texts, st);
        if (trace_failed(st, kMe)) return;
        int32_t nchosen = 0;
        CHSVS(w, t, narg, arg_sets, nchosen, no_order, 'y', st);
        if (trace_failed(st, kMe)) return;
        if (nchosen == 0) return fail_traced("E-None chosen from set specification", kMe, st);
        continue;
      }
      // A variable, with arguments or with component numbers.
      int32_t var = 0, newly = 0, notnew = 0, count = 0;
      bool ok = false;
      std::string vname(512, ' ');
      if (has_open) {
        if (!t.var_info || !t.set_info)
          return statement_fault(cm, num, at, R"(Cannot process '%t'.)",
                                 R"(\n Set,subset and/or variable argument info is not available.)",
                                 word, "E-Set or variable info not available", kMe, st);
        fassign(vname, word.substr(0, word.find('(')));
        int32_t narg = 0;
        CMGAS(cm, num, at, pos, t.nsets, t.set_names, true, 7, narg, arg_sets, arg_texts, st);
        if (trace_failed(st, kMe)) return;
        bool increasing = false;
        CLCMPA(vname, narg, arg_sets, arg_texts, nvar, names, t, mmcomp, comp_name, 0, comp, count,
               second_table, second_names, ok, increasing, st);
        if (trace_failed(st, kMe)) return;
        if (!ok) return fail_internal("E-CLCMPA error", kMe, st);
        CAI1V2(w, vname, 's', 'y', '?', var, 0, count, comp, newly, notnew, second_table,
               second_names, &t, StatementPlace{&cm, num, at}, ok, st);
      } else {
        char kind = 'a';
        bool increasing = false;
        CMGVCL(cm, num, at, pos, vname, kind, nvar, names, vncp, second_table, second_names,
               comp_name, comp, var, count, increasing, st);
        if (trace_failed(st, kMe)) return;
        CAI1V2(w, vname, kind, 'y', '?', var, 0, count, comp, newly, notnew, second_table,
               second_names, &t, StatementPlace{&cm, num, at}, ok, st);
      }
      if (trace_failed(st, kMe)) return;
      if (!ok) return fail_internal("E-CHAI1V error", kMe, st);
      if (notnew > 0)
        return statement_fault(
            cm, num, at, R"(\n Some components of '%t' have been specified )", "more than once.",
            sig(names[static_cast<std::size_t>(var - 1)]),
            has_open ? "E-NOTNEW > 0 after CLCMPA called." : "E-NOTNEW > 0 after CHAI1V called.",
            kMe, st);
    }
  }
  int32_t added = 0;
  SSCTL('y', 1, chosen_flags, nvar, vncp, 0, result.counts, mmlist, mmlist_name, 0, result.list,
        added, st);
  if (trace_failed(st, kMe)) return;
  result.nlist = added;
  INTTOT(nvar, nvar, result.counts, total, st);
  if (trace_failed(st, kMe)) return;
  QXTOG('t', 0, R"(\n  Total number (of components) chosen to)", R"(\n   be %t is %i.\n)", R"(\x)",
        word_desc, "", "", total, 0, 0.0f, 0.0f, st);
  trace_failed(st, kMe);
}

}  // namespace morvick
