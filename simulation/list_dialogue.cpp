// The list dialogue of the terminal choice (kind "L"): one command per
// line, the choice built item by item.
#include <algorithm>
#include <array>
#include <cctype>

#include "runenv/answers.h"
#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/positions.h"
#include "runenv/run_control.h"
#include "runenv/text_helpers.h"
#include "simulation/argument_lists.h"
#include "simulation/component_numbers.h"
#include "simulation/terminal_choice.h"

namespace morvick {

namespace {

// Whether the whole line (trailing blanks apart) is the one letter.
bool whole_line_is(std::string_view line, char letter) {
  const std::string_view s = sig(line);
  return s.size() == 1 && (s[0] == letter || s[0] == static_cast<char>(letter - 'a' + 'A'));
}

}  // namespace

// ---------------------------------------------------------------- CHSSL

void CHSSL(const TerminalChoice& c, bool& quit, int32_t& total, Status& st) {
  constexpr std::string_view me = "CHSSL";
  const ArgumentTables no_tables;
  const ArgumentTables& t = c.tables != nullptr ? *c.tables : no_tables;
  if (t.var_info) {
    TSTLEI(c.nvar, static_cast<int32_t>(std::min<std::size_t>(t.vcnind.size(), INT32_MAX)),
           "E 1 95", st);
    if (trace_failed(st, me)) return;
  }
  const bool recovery = recovery_mode(st);
  if (trace_failed(st, me)) return;
  if (c.width > 200) return fail_internal("E-Variable LINE not long enough", me, st);
  PointerList& result = *c.result;
  const int32_t mmlist = static_cast<int32_t>(std::min<std::size_t>(result.list.size(), INT32_MAX));
  int32_t npos = 0;
  INTTOT(c.nvar, c.nvar, c.vncp, npos, st);
  if (trace_failed(st, me)) return;
  INCPAR(c.nvar, mmlist, c.mmlist_name, st);
  if (trace_failed(st, me)) return;
  int64_t o = 0;
  for (int32_t v = 0; v < c.nvar; ++v) {
    result.list[static_cast<std::size_t>(v)] = static_cast<int32_t>(o);
    o += c.vncp[static_cast<std::size_t>(v)];
  }
  SSLTC('y', 'n', c.candidates.counts, c.candidates.list, c.vncp, npos, c.nvar, 1, *c.cand_flags,
        st);
  if (trace_failed(st, me)) return;
  quit = false;
  TSTLEI(npos, static_cast<int32_t>(std::min<std::size_t>(c.chosen_flags->size(), INT32_MAX)),
         "E 1 110", st);
  if (trace_failed(st, me)) return;
  std::fill_n(c.chosen_flags->begin(), npos, 'n');
  std::fill_n(result.counts.begin(), c.nvar, 0);
  const ChoiceWork w = choice_work(c);
  OrderList none;
  OrderList& order = c.order != nullptr ? *c.order : none;

  std::string line(static_cast<std::size_t>(kLongestAnswer), ' ');
  for (;;) {
    QXTO(R"(\n > Next command (or ? for help))", st);
    if (trace_failed(st, me)) return;
    QXINCS(line, st);
    if (trace_failed(st, me)) return;
    bool wrong = false;
    if (!answer_fits(line, c.width, st)) {
      if (trace_failed(st, me)) return;
      wrong = true;
    } else if (whole_line_is(line, 'm')) {
      int32_t nchosen = 0;
      CHSVS(w, t, 0, {}, nchosen, order, 'y', st);
      if (trace_failed(st, me)) return;
      continue;
    } else if (whole_line_is(line, 'w')) {
      WHICHC(0, c.nvar, c.names, c.vncp, c.candidates, c.type, c.width, st);
      if (trace_failed(st, me)) return;
      continue;
    } else if (whole_line_is(line, 'c')) {
      CHWCH(0, w, 'y', 79, st);
      if (trace_failed(st, me)) return;
      continue;
    } else if (whole_line_is(line, 'f')) {
      break;
    } else if (whole_line_is(line, 'q')) {
      if (recovery) {
        QXTO(R"(\n Are you sure [y/n] ?)", st);
        if (trace_failed(st, me)) return;
        std::string got(1, ' ');
        ANSCK(got, "yn", st);
        if (trace_failed(st, me)) return;
        if (got[0] != 'y') continue;
      }
      quit = true;
      break;
    } else {
      const std::string_view text = sig(line);
      bool found = false;
      int32_t first = 0, last = 0;
      QXGNWL(text, 1, found, first, last, st);
      if (trace_failed(st, me)) return;
      if (!found) continue;
      const std::string_view word = text.substr(static_cast<std::size_t>(first - 1),
                                                static_cast<std::size_t>(last - first + 1));
      const char command =
          word[0] == '?'
              ? '?'
              : (word.size() == 1
                     ? static_cast<char>(std::tolower(static_cast<unsigned char>(word[0])))
                     : ' ');
      if (command == 'a' || command == 's') {
        CHASL(text, last + 1, c, w, command, st);
        if (trace_failed(st, me)) return;
        continue;
      }
      if (command == '?') {
        CHHLP(text, first + 1, c.type, c.description, st);
        if (trace_failed(st, me)) return;
        continue;
      }
      wrong = true;
    }
    if (wrong) {
      QXTO(R"(\n This is not one of the expected commands.)", st);
      if (trace_failed(st, me)) return;
      if (!recovery) return fail_traced("E - Error in non-recovery mode", me, st);
      QXTO(R"( Do you want a list of the legal commands?   [Y/n])", st);
      if (trace_failed(st, me)) return;
      std::string got(1, ' ');
      ANSCK(got, " yn", st);
      if (trace_failed(st, me)) return;
      if (got[0] == ' ' || got[0] == 'y') {
        CHHLP("? ", 2, c.type, c.description, st);
        if (trace_failed(st, me)) return;
      }
    }
  }
  int32_t added = 0;
  SSCTL('y', 1, *c.chosen_flags, c.nvar, c.vncp, 0, result.counts, mmlist, c.mmlist_name, 0,
        result.list, added, st);
  if (trace_failed(st, me)) return;
  result.nlist = added;
  INTTOT(c.nvar, c.nvar, result.counts, total, st);
  trace_failed(st, me);
}

// ---------------------------------------------------------------- CHASL

void CHASL(std::string_view line, int32_t cursor, const TerminalChoice& c, const ChoiceWork& w,
           char letter, Status& st) {
  constexpr std::string_view me = "CHASL";
  const ArgumentTables no_tables;
  const ArgumentTables& t = c.tables != nullptr ? *c.tables : no_tables;
  const bool recovery = recovery_mode(st);
  if (trace_failed(st, me)) return;
  OrderList none;
  OrderList& order = c.order != nullptr ? *c.order : none;
  std::span<int32_t> list = c.result->list;
  const int32_t mmlist = static_cast<int32_t>(std::min<std::size_t>(list.size(), INT32_MAX));
  auto batch_end = [&]() { fail_traced("E-Unexpected input in non-recovery mode", me, st); };
  Extents7 arg_sets{};
  TextArray arg_texts(7, 12);
  int32_t pos = cursor;
  bool any = false;
  for (;;) {
    bool found = false;
    int32_t first = 0, last = 0;
    if (pos <= static_cast<int32_t>(line.size())) QXGNWL(line, pos, found, first, last, st);
    if (trace_failed(st, me)) return;
    if (!found) {
      if (any) return;
      QXTO(R"(\n No variables specified. (No change made.))", st);
      if (trace_failed(st, me)) return;
      if (!recovery) batch_end();
      return;
    }
    any = true;
    const std::string_view word = line.substr(static_cast<std::size_t>(first - 1),
                                              static_cast<std::size_t>(last - first + 1));
    pos = last + 1;
    const std::size_t open = word.find('(');
    if (letter == 'a' && open != std::string_view::npos) {
      const bool sets_only = open == 0;
      if (!sets_only && open > 80) return fail_internal("E-VNAME not long enough", me, st);
      if (!t.var_info || (!sets_only && !t.set_info)) {
        QXTO2(R"(Cannot process '%t'.)",
              sets_only ? R"(\n Set name and/or variable argument info is not available.)"
                        : R"(\n Set,subset and/or variable argument info is not available.)",
              word, "", 0, 0, st);
        if (trace_failed(st, me)) return;
        if (!recovery) return batch_end();
        continue;
      }
      const int32_t from = first + static_cast<int32_t>(open);
      const std::string_view rest = line.substr(static_cast<std::size_t>(from - 1));
      int32_t narg = 0, end_pos = 0;
      bool ok = false, valid = false, ended = false;
      CLAS('w', rest, t.nsets, t.nsets, t.set_names, !sets_only, 7, narg, arg_sets, arg_texts, ok,
           valid, ended, end_pos, false, st);
      if (trace_failed(st, me)) return;
      if (!ok) {
        if (!recovery) return batch_end();
        QXTO(R"(\n Ignoring the rest of this input line.)", st);
        trace_failed(st, me);
        return;
      }
      if (!valid) {
        if (!recovery) return batch_end();
        continue;
      }
      if (!ended) return fail_internal("E-FNDEND should be TRUE", me, st);
      pos = from + end_pos;  // just after the ")"
      if (sets_only) {
        int32_t nchosen = 0;
        CHSVS(w, t, narg, arg_sets, nchosen, order, 'y', st);
        if (trace_failed(st, me)) return;
        if (nchosen == 0 && !recovery) return batch_end();
        continue;
      }
      const std::string_view vname = word.substr(0, open);
      int32_t added = 0;
      bool increasing = false;
      CLCMPA(vname, narg, arg_sets, arg_texts, c.nvar, c.names, t, mmlist, c.mmlist_name, c.nvar,
             list, added, false, {}, ok, increasing, st);
      if (trace_failed(st, me)) return;
      if (!ok) {
        if (!recovery) return fail_internal("E-CLCMPA error", me, st);
        continue;
      }
      int32_t var = 0, newly = 0, notnew = 0;
      CHAI1V(w, vname, 's', 'y', 't', var, c.nvar, added, list, newly, notnew, ok, st);
      if (trace_failed(st, me)) return;
      if (!ok) {
        if (!recovery) return fail_internal("E-CHAI1V error", me, st);
        continue;
      }
      if (notnew > 0) {
        QXTO2(R"(\n Some components of '%t' have been specified )", "more than once.",
              sig(c.names[static_cast<std::size_t>(var - 1)]), "", 0, 0, st);
        if (trace_failed(st, me)) return;
        if (!recovery) return batch_end();
      }
      record_order(order, var, me, st);
      if (st.failed()) return;
      continue;
    }
    // A variable name.
    int32_t ntyped = 0;
    if (letter == 's') {
      bool known = false;
      int32_t v = 0;
      GICFD(word, c.nvar, c.names, 1, c.nvar, known, v, st);
      if (trace_failed(st, me)) return;
      if (known) {
        bool ok = false;
        CHGCN(sig(c.names[static_cast<std::size_t>(v - 1)]),
              c.vncp[static_cast<std::size_t>(v - 1)], sig(c.description), c.mmlist_name, c.nvar,
              list, c.width, ntyped, ok, st);
        if (trace_failed(st, me)) return;
        if (!ok) {
          QXTO1(R"( No change made to the variable '%t'.))", word, 0, st);
          if (trace_failed(st, me)) return;
          if (!recovery) return batch_end();
          continue;
        }
      }
    }
    int32_t var = 0, newly = 0, notnew = 0;
    bool ok = false;
    CHAI1V(w, word, letter, 'y', 't', var, c.nvar, ntyped, list, newly, notnew, ok, st);
    if (trace_failed(st, me)) return;
    if (!ok) continue;
    record_order(order, var, me, st);
    if (st.failed()) return;
  }
}

// ---------------------------------------------------------------- CHHLP

void CHHLP(std::string_view line, int32_t cursor, std::string_view type,
           std::string_view description, Status& st) {
  constexpr std::string_view me = "CHHLP";
  const std::string_view t = sig(type);
  const std::string_view d = sig(description);
  bool found = false;
  int32_t first = 0, last = 0;
  int32_t pos = cursor;
  auto next = [&]() {
    found = false;
    if (pos <= static_cast<int32_t>(line.size())) QXGNWL(line, pos, found, first, last, st);
    return !st.failed();
  };
  if (!next()) return PERET(me);
  if (!found) {
    QXTO1(R"(\nThe commands are:\n%s)", "COMMAND          MEANING", 0, st);
    if (!st.failed())
      QXTO2(R"(a <list>         All  %t components of)",
            R"(                 the variables in the list.)", t, "", 0, 0, st);
    if (!st.failed())
      QXTO2(R"(s <list>         Some %t components of)",
            R"(                 the variables in the list.)", t, "", 0, 0, st);
    if (!st.failed()) QXTO1(R"(m                Choose all %t MACRO variables.)", t, 0, st);
    if (!st.failed()) QXTO1(R"(w                Which are the %t variables?)", t, 0, st);
    if (!st.failed()) QXTO1(R"(c                Which are the %t variables (so far)?)", d, 0, st);
    if (!st.failed()) QXTO(R"(f                Finish.)", st);
    if (!st.failed())
      QXTO1(R"(q                Quit. (Give up this attempt\n%s)",
            "                 to choose a set of variables.)", 0, st);
    if (!st.failed())
      QXTO2(R"(?                Help.\n)", R"(? <list>         Detailed help for the %s)",
            "specified commands.", "", 0, 0, st);
    trace_failed(st, me);
    return;
  }
  while (found) {
    const std::string_view word = line.substr(static_cast<std::size_t>(first - 1),
                                              static_cast<std::size_t>(last - first + 1));
    const char command = word.size() == 1
                             ? static_cast<char>(std::tolower(static_cast<unsigned char>(word[0])))
                             : ' ';
    switch (command) {
      case 'a':
        QXTO2(R"(\n TO CHOOSE ALL %t COMPONENTS OF A VARIABLE)",
              R"(\n\n Command:  a <list>     %s)", t, "(for 'choosing ALL components')", 0, 0, st);
        if (!st.failed())
          QXTO1(R"(\n  <list>  is the variables which %s)", "are to have all components selected.",
                0, st);
        break;
      case 's':
        QXTO2(R"(\n TO CHOOSE SOME %t COMPONENTS OF A VARIABLE)",
              R"(\n\n Command:  s <list>     %s)", t, "(for 'choosing SOME components')", 0, 0, st);
        if (!st.failed())
          QXTO1(R"(\n  <list>  is the variables which %s)", "are to have some components selected.",
                0, st);
        break;
      case 'm':
        QXTO2(R"(\n TO CHOOSE ALL %t MACRO VARIABLES)", R"(\n\n Command:  m   (for 'MACRO'))", t,
              "", 0, 0, st);
        if (!st.failed())
          QXTO1(R"(\n [Here, MACRO just means %s)", "variables with exactly 1 component.]", 0, st);
        break;
      case 'w':
        QXTO(R"(\n TO BE REMINDED OF WHICH COMPONENTS OF)", st);
        if (!st.failed())
          QXTO2(R"( THE VARIABLES ARE %t)", R"(\n\n%s)", t, " Command:  w     (for 'WHICH')", 0, 0,
                st);
        break;
      case 'c':
        QXTO(R"(\n TO BE REMINDED OF WHICH COMPONENTS OF THE VARIABLES)", st);
        if (!st.failed())
          QXTO2(R"( HAVE ALREADY BEEN CHOSEN AS %t)", R"(\n\n%s)", t,
                " Command:  c     (for 'CHOSEN?')", 0, 0, st);
        break;
      case 'f':
        QXTO1(R"(\n TO FINISH SELECTING A SET OF VARIABLES\n\n%s)",
              " Command:  f     (for 'FINISH')", 0, st);
        break;
      case 'q':
        QXTO1(R"(\n TO QUIT THIS ATTEMPT AT CHOOSING A SET OF VARIABLES\n\n%s)",
              " Command  q     (for 'QUIT')", 0, st);
        if (!st.failed())
          QXTO2(R"(\n (Note that if you quit you will %s)", R"(\n and will be able to start %s)",
                "lose any changes you have made,", "choosing a set of variables again.)", 0, 0, st);
        break;
      case '?':
        break;
      default:
        QXTO1(R"(\n There is no command called '%t'.)", word, 0, st);
        break;
    }
    if (trace_failed(st, me)) return;
    pos = last + 1;
    if (!next()) return PERET(me);
  }
}

// ---------------------------------------------------------------- CHWCH

void CHWCH(int32_t unit, const ChoiceWork& w, char mark, int32_t width, Status& st) {
  constexpr std::string_view me = "CHWCH";
  int64_t total = 0;
  for (int32_t v = 0; v < w.nvar; ++v) total += w.result_counts[static_cast<std::size_t>(v)];
  QXTOG('u', unit, R"(\n  TOTAL NUMBER OF %t VARIABLES (SO FAR) IS %i.)",
        R"(\n    THEY ARE AS FOLLOWS:\n)", R"(\x)", sig(w.description), "", "",
        static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX)), 0, 0.0f, 0.0f, st);
  if (trace_failed(st, me)) return;
  const std::string& flags = *w.chosen_flags;
  int64_t e = w.chosen_base;
  std::string line(200, ' ');
  for (int32_t v = 0; v < w.nvar; ++v) {
    const std::size_t vi = static_cast<std::size_t>(v);
    const int32_t n = w.vncp[vi];
    const int32_t k = w.result_counts[vi];
    if (k != 0) {
      TSTLEI(0, k, "E 1 110", st);
      if (trace_failed(st, me)) return;
      TSTLEI(k, n, "E 1 120", st);
      if (trace_failed(st, me)) return;
      const std::string_view vname = sig(w.names[vi]);
      if (k == n) {
        QXTOG('u', unit, R"( All %i components of '%t')", R"(\x)", R"(\x)", vname, "", "", k, 0,
              0.0f, 0.0f, st);
        if (trace_failed(st, me)) return;
      } else {
        QXTOG('u', unit, R"( Just %i of the %i components of '%t')", R"( -- namely components:)",
              R"(\x)", vname, "", "", k, n, 0.0f, 0.0f, st);
        if (trace_failed(st, me)) return;
        bool open = false;
        int32_t last = 0, first = 0, position = 0;
        for (int32_t c = 1; c <= n; ++c) {
          const int64_t p = e + c;
          if (p < 1 || p > static_cast<int64_t>(flags.size()) ||
              flags[static_cast<std::size_t>(p - 1)] != mark)
            continue;
          QXLSTC(unit, width, line, true, c, open, last, first, position, st);
          if (trace_failed(st, me)) return;
        }
        QXLSTC(unit, width, line, false, 0, open, last, first, position, st);
        if (trace_failed(st, me)) return;
      }
    }
    e += n;
  }
}

}  // namespace morvick
