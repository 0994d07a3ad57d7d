// The closure from the Command file's statements: the closure of a file,
// "exogenous" and "endogenous", "rest", "swap", the checks, and the lists
// written to the shock work file.  The shocks are shock_statements.cpp.
#include "solution/closure_statements.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <numeric>
#include <span>
#include <string>

#include "cmdfile/statement_lookups.h"
#include "runenv/error_reports.h"
#include "runenv/file_open.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/text_helpers.h"
#include "runenv/units.h"
#include "simulation/command_file_choice.h"
#include "simulation/one_variable_choice.h"
#include "cmdfile/statement_words.h"
#include "solution/closure_files.h"
#include "solution/closure_work.h"
#include "tables/components.h"

namespace morvick {

// Lays the components of all variables end to end, with one entry for each in state, shocked and
// shock. Component counts 3, 0 and 2 give offsets 0, 3 and 3, a total of 5 and a largest count of
// 3; comp holds the components of one variable at a time, so the largest count is enough for it.
ClosureWork::ClosureWork(const ClosureVariables& v, const ClosureSources& s, QXCM& store,
                         Status& status)
    : vars(v), sources(s), cm(store), st(status), nvar(dim_of(v.ncp.size())) {
  offsets.reserve(v.ncp.size());
  int32_t largest = 1;
  for (const int32_t n : v.ncp) {
    offsets.push_back(total);
    total += std::max(n, 0);
    largest = std::max(largest, n);
  }
  // The marks of state are '.' for not settled, 'x' and 'n' for exogenous and endogenous as read
  // from a file, and 'X' and 'N' for the same as set by a statement. The difference in case is
  // what lets settings tell a change to a file's closure from a contradiction.
  state.assign(count_of(total), '.');
  shocked.assign(count_of(total), 'n');
  shock.assign(count_of(total), 0.0f);
  comp.assign(count_of(largest), 0);
}

// The name is meant for messages, so it always yields some text: without set information, or when
// QXCTA2 fails, it falls back to a form such as "component 3 of" and the variable's name.
std::string ClosureWork::component_name(int32_t var, int32_t c) {
  const std::string name(sig(vars.names[at(var)]));
  if (!vars.arguments.var_info || !vars.arguments.set_info)
    return "component " + std::to_string(c) + " of " + name;
  std::string text(128, ' ');
  int32_t len = 0;
  // A separate Status keeps a failure to build the name from replacing the fault that is being
  // reported.
  Status quiet;
  QXCTA2(var, c, nvar, vars.names, vars.arguments.vcnind, vars.arguments.vcstn,
         vars.arguments.sets, ",", /*quote=*/false, text, len, quiet);
  if (quiet.failed()) return "component " + std::to_string(c) + " of " + name;
  return std::string(sig(text));
}

// Turns a 1-based variable and component into a 0-based position. With offsets 0, 3 and 3,
// component 2 of variable 3 is at 3 + 2 - 1 = 4. The variable is checked before its component
// count is looked up, so a bad number ends in the internal error and not in a read outside ncp.
bool ClosureWork::place(int32_t var, int32_t c, int64_t& p) {
  if (var < 1 || var > nvar || c < 1 || c > vars.ncp[at(var)]) {
    fail_internal("E-Component outside its variable", kClosureRoutine, st);
    return false;
  }
  p = offsets[at(var)] + c - 1;
  return true;
}

namespace {

// The items of one variable with an argument list: name(args).
bool item_with_arguments(ClosureWork& w, int64_t num, std::string_view word, int64_t place,
                         int64_t& next, ClosureItem& item) {
  // The part before the parenthesis is used to find the variable; CMGAS then starts again from the
  // offset of the word to read the arguments and sets next for the caller.
  const ArgumentTables& t = w.vars.arguments;
  const std::string_view name = word.substr(0, word.find('('));
  bool found = false;
  GICFD(name, w.nvar, w.vars.names, 1, w.nvar, found, item.var, w.st);
  if (trace_failed(w.st, kClosureRoutine)) return false;
  if (!found)
    return statement_fault(w.cm, num, FaultPlace::offset(place),
                           {{.piece1 = R"( '%t' is not one of the variables.)", .text1 = name}},
                           "E-Unknown variables", kClosureRoutine, w.st);
  int32_t narg = 0;
  CMGAS(w.cm, num, place, next, t.sets, /*elements_allowed=*/true, /*max_args=*/7, narg, w.arg_sets,
        w.arg_texts, w.st);
  if (trace_failed(w.st, kClosureRoutine)) return false;
  int32_t count = 0;
  bool ok = false, increasing = false;
  // Turns the arguments into component numbers in w.comp. That array is as long as the largest
  // component count, so it has room for the components of whichever variable was found.
  CLCMPA(name, narg, w.arg_sets, w.arg_texts, w.nvar, w.vars.names, t, dim_of(w.comp.size()),
         "MMCOMP", 0, w.comp, count, /*second_table=*/false, {}, ok, increasing, w.st);
  if (trace_failed(w.st, kClosureRoutine)) return false;
  if (!ok) {
    fail_traced("E-Unknown variable or element", kClosureRoutine, w.st);  // CLCMPA has said why
    return false;
  }
  // Copied out because w.comp is shared work space that the next item overwrites.
  item.components.assign(w.comp.begin(), w.comp.begin() + count);
  return true;
}

// The component numbers listed after variable var in the item at offset
// place of statement num: no more of them than the variable has, each one
// of its components.
bool listed_components_fit(ClosureWork& w, int64_t num, int64_t place, int32_t var,
                           std::span<const int32_t> listed) {
  const int32_t n = w.vars.ncp[at(var)];
  const std::string_view vname = sig(w.vars.names[at(var)]);
  const auto outside = std::find_if(listed.begin(), listed.end(),
                                    [n](int32_t c) { return c < 1 || c > n; });
  // Both tests are needed for the message below. If there are too many numbers, the count is
  // reported, even when one of them is also out of range; otherwise outside points to an actual
  // entry and can be read. For a variable of 3 components the list 1 5 passes the count and is
  // refused for the 5.
  if (dim_of(listed.size()) <= n && outside == listed.end()) return true;
  return statement_fault(w.cm, num, FaultPlace::offset(place),
                         dim_of(listed.size()) > n
                             ? nominated_count_messages(vname, dim_of(listed.size()), n)
                             : component_out_of_range_messages(vname, *outside, n),
                         "E-Component number out of range", kClosureRoutine, w.st);
}

}  // namespace

bool read_closure_item(ClosureWork& w, int64_t num, int64_t pos, int64_t& next,
                       ClosureItem& item) {
  std::string_view word;
  int64_t first = 0;
  item = ClosureItem{};
  // A word that begins with a parenthesis has no variable name before it, so it is refused here
  // along with the end of the statement and the equals sign.
  if (!next_word(w.cm, num, pos, word, first, next) || word == ";" || word == "=" ||
      word[0] == '(')
    return statement_fault(
        w.cm, num, FaultPlace::offset(first),
        {{.piece1 = R"(\n Expected a variable here, found '%t'.)", .text1 = word}},
        "E-Expected a variable", kClosureRoutine, w.st);
  item.at = first;
  // A parenthesis inside the word means named arguments, which need the argument tables; other
  // items go to CMGVCL, which reports either the whole variable (kind 'a') or a list of component
  // numbers.
  if (word.find('(') != std::string_view::npos) {
    if (!item_with_arguments(w, num, word, first, next, item)) return false;
  } else {
    std::string name(512, ' ');
    char kind = 'a';
    int32_t count = 0;
    bool increasing = false;
    CMGVCL(w.cm, num, first, next, name, kind, w.nvar, w.vars.names, w.vars.ncp,
           /*second_table=*/false, {}, "MMCOMP", w.comp, item.var, count, increasing, w.st);
    if (trace_failed(w.st, kClosureRoutine)) return false;
    if (kind == 'a') {
      item.components.resize(count_of(w.vars.ncp[at(item.var)]));
      for (std::size_t c = 0; c < item.components.size(); ++c)
        item.components[c] = static_cast<int32_t>(c + 1);
    } else {
      const std::span<const int32_t> listed(w.comp.data(), count_of(count));
      // Checked here so that a wrong number is reported at its place in the statement. Left until
      // later, it would reach place and end as an internal error.
      if (!listed_components_fit(w, num, first, item.var, listed)) return false;
      item.components.assign(listed.begin(), listed.end());
    }
  }
  // Puts the components in ascending order, whatever order they were written in. Repeated numbers
  // are kept, and swap_statement relies on seeing them to refuse a component named twice.
  std::sort(item.components.begin(), item.components.end());
  return true;
}

// Looks one word ahead: a terminator ends the list if it is the one the caller expects, and any
// other word starts an item. On success next is past the terminator, which is how swap_statement
// goes on to its right side. An empty list is accepted here, so a caller that needs items must
// check for itself.
bool read_closure_items(ClosureWork& w, int64_t num, int64_t pos, std::string_view end,
                        int64_t& next, std::vector<ClosureItem>& items) {
  for (;;) {
    std::string_view word;
    int64_t first = 0;
    if (!next_word(w.cm, num, pos, word, first, next) || word == ";" || word == "=") {
      if (word == end) return true;
      return statement_fault(w.cm, num, FaultPlace::offset(first),
                             {{.piece1 = R"(\n Expected '%t' here.)", .text1 = end}},
                             "E-Error in closure statement", kClosureRoutine, w.st);
    }
    items.emplace_back();
    // Starts from first, the beginning of the word just looked at, because the item reader has to
    // read that word again; pos is then moved past the item.
    if (!read_closure_item(w, num, first, pos, items.back())) return false;
  }
}

namespace {

// The statements that take a closure from a file, with the word that
// names the kind of file and the file name as words of them.
struct FileStatement {
  std::string_view keyword;
  int32_t kind_word;  // 1-based
  // Copied to taken_whole once the file has been read; from then on may_change refuses the
  // statements that would alter the closure.
  bool whole;         // the closure is taken unchanged
};
// The file name is two words after the kind: for "take closure from" the kind is word 4 and the
// name word 6, for "use" they are words 2 and 4.
constexpr std::array<FileStatement, 3> kFileStatements{{{"take closure from", 4, true},
                                                        {"modify closure from", 4, false},
                                                        {"use", 2, true}}};

// Word k (1-based) of statement num.
std::string_view word_of(const ClosureWork& w, int64_t num, int32_t k, int64_t& first) {
  // Walks from the start of the statement, with pos as both the starting point and the result of
  // each step. The word is empty when the statement has fewer than k words.
  std::string_view word;
  int64_t pos = 1;
  for (int32_t i = 0; i < k; ++i)
    if (!next_word(w.cm, num, pos, word, first, pos)) return {};
  return word;
}

// The closure read from the file's lists: 'x' for the exogenous
// components, 'n' for the endogenous ones; each must be exactly one.
bool closure_of_file(ClosureWork& w, const FileClosure& c, int64_t num, int64_t place) {
  // SSLTC spreads each pointer list over the components, 'y' for those in the list and 'n' for the
  // others. Equal marks at a position are then the unsound cases: both 'y' means the component is
  // in both lists, both 'n' that it is in neither.
  std::string exo(count_of(w.total), ' '), endo(count_of(w.total), ' ');
  const int32_t npos = sat32(w.total);
  SSLTC('y', 'n', c.exo, c.exo_list, w.vars.ncp, npos, w.nvar, 1, exo, w.st);
  if (!w.st.failed())
    SSLTC('y', 'n', c.endo, c.endo_list, w.vars.ncp, npos, w.nvar, 1, endo, w.st);
  if (trace_failed(w.st, kClosureRoutine)) return false;
  for (int32_t v = 1; v <= w.nvar; ++v) {
    for (int32_t j = 1; j <= w.vars.ncp[at(v)]; ++j) {
      int64_t k = 0;
      if (!w.place(v, j, k)) return false;
      const auto p = static_cast<std::size_t>(k);
      if (exo[p] == endo[p])
        return statement_fault(w.cm, num, FaultPlace::offset(place),
                               {{.piece1 = R"(\n On this file %t is %t.)",
                                 .text1 = w.component_name(v, j),
                                 .text2 = exo[p] == 'y' ? "both exogenous and endogenous"
                                                        : "neither exogenous nor endogenous"}},
                               "E-Closure on the file is not sound", kClosureRoutine, w.st);
      // Lower case marks the state as coming from the file, so that after "modify closure from" an
      // "exogenous" or "endogenous" statement can still overrule it.
      w.state[p] = exo[p] == 'y' ? 'x' : 'n';
    }
  }
  return true;
}

// The file's variables must be the condensed variables, in order, with
// the same components.
bool file_fits(ClosureWork& w, const FileClosure& c, int64_t num, int64_t place) {
  // The counts are compared first because the loop below indexes the file's arrays by the model's
  // variable numbers, which needs at least that many variables on the file.
  if (c.nvar != w.nvar)
    return statement_fault(w.cm, num, FaultPlace::offset(place),
                           {{.piece1 = R"(\n The closure on this file is over %i variables;)",
                             .piece2 = R"(\n  this model has %i condensed variables.)",
                             .int1 = c.nvar,
                             .int2 = w.nvar}},
                           "E-Closure file does not fit the model", kClosureRoutine, w.st);
  for (int32_t v = 1; v <= w.nvar; ++v) {
    const std::string_view name = sig(c.names[at(v)]);
    // Names are compared without trailing blanks and without regard to case, but the position must
    // agree: the same variables in another order are refused.
    if (equal_ignoring_case(name, sig(w.vars.names[at(v)])) && c.ncp[at(v)] == w.vars.ncp[at(v)])
      continue;
    return statement_fault(w.cm, num, FaultPlace::offset(place),
                           {{.piece1 = R"(\n Variable %i of the closure on this file is '%t')",
                             .piece2 = R"( with %i components;\n  this model's is '%t'.)",
                             .text1 = name,
                             .text2 = sig(w.vars.names[at(v)]),
                             .int1 = v,
                             .int2 = c.ncp[at(v)]}},
                           "E-Closure file does not fit the model", kClosureRoutine, w.st);
  }
  return true;
}

// Opens, reads and closes the closure file of statement num, whose kind
// ("environment" or "solution") and name are given.
bool read_closure_file(ClosureWork& w, int64_t num, int64_t place, std::string_view kind,
                       std::string_view name) {
  const bool environment = equal_ignoring_case(kind, "environment");
  int32_t unit = 0;
  bool opened = false;
  FileClosure c;
  // A list over these variables needs at most one entry for each component, and no variable has
  // more components than the total, so this one number also serves as the component limit of the
  // Solution file reader.
  const int32_t mmlist = sat32(std::max<int64_t>(w.total, 1));
  bool ok = open_named_old_file(std::string(name), environment ? "env" : "sln", "CLSFIL", unit,
                                opened, kClosureRoutine, w.st);
  // A file that can't be opened leaves the Status without a failure, so it is turned into a fault
  // of the statement here.
  if (ok && !opened)
    ok = statement_fault(w.cm, num, FaultPlace::offset(place),
                         {{.piece1 = R"(\n Unable to open the %t file\n  '%t')",
                           .piece2 = R"(\n  to take the closure from.)",
                           .text1 = kind,
                           .text2 = name}},
                         "E-Unable to open closure file", kClosureRoutine, w.st);
  if (ok)
    ok = environment
             ? read_environment_closure(unit, std::max(w.nvar, 1), mmlist, c, kClosureRoutine,
                                        w.st)
             : read_solution_closure(unit, mmlist, mmlist, c, kClosureRoutine, w.st);
  // Reached on success and failure alike, so the unit goes back in either case. The checks that
  // follow work on the copy in c and no longer need the file.
  close_named_file(unit, opened);
  // The order matters: closure_of_file spreads the file's lists using the model's component
  // counts, which has meaning only once file_fits has found the two to agree.
  return ok && file_fits(w, c, num, place) && closure_of_file(w, c, num, place);
}

// The closure taken from a file, when a statement asks for one.  "use"
// statements that name other kinds of file are given back to their
// readers.
bool file_closure(ClosureWork& w) {
  // Declared outside the loops, so the limit of one statement holds across the three keywords
  // together: a "use environment" after a "take closure from" is refused.
  int64_t taken = 0;
  std::vector<int64_t> others;
  for (const FileStatement& f : kFileStatements) {
    for (;;) {
      int64_t num = 0;
      CMGNCK(f.keyword, num, w.cm, w.st);
      if (trace_failed(w.st, kClosureRoutine)) return false;
      if (num == 0) break;
      int64_t kind_at = 1;
      const std::string_view kind = word_of(w, num, f.kind_word, kind_at);
      // "use" also serves other purposes, so such a statement is taken as a closure only when its
      // second word is "environment" or "lu"; "lu" is let through so that it gets its own message
      // below.
      if (f.kind_word == 2 && !equal_ignoring_case(kind, "environment") &&
          !equal_ignoring_case(kind, "lu")) {
        others.push_back(num);
        continue;
      }
      if (taken != 0)
        return statement_fault(
            w.cm, num, FaultPlace::offset(1),
            {{.piece1 = R"(\n Only one statement may take the closure from a file.)"}},
            "E-Closure taken from more than one file", kClosureRoutine, w.st);
      taken = num;
      if (equal_ignoring_case(kind, "lu"))
        return statement_fault(
            w.cm, num, FaultPlace::offset(kind_at),
            {{.piece1 = R"(\n This program cannot take a closure from an LU file.)",
              .piece2 = R"(\n  (Take it from an Environment or Solution file instead.))"}},
            "E-Closure from an LU file not supported", kClosureRoutine, w.st);
      int64_t name_at = 0;
      std::string_view name = word_of(w, num, f.kind_word + 2, name_at);
      // The quotes are removed only when they enclose the name; the size test keeps a lone quote
      // character from counting as both ends.
      if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
        name = name.substr(1, name.size() - 2);
      if (!read_closure_file(w, num, name_at, kind, name)) return false;
      w.taken_whole = f.whole;
    }
  }
  // The absolute value undoes the mark that CMGNCK left on these statements. It has to wait until
  // the loops are done: given back at once, the same "use" statement would be handed out again and
  // the loop would not end.
  for (const int64_t num : others) w.cm.CMST[at(num)] = std::abs(w.cm.CMST[at(num)]);
  return true;
}

// A statement that changes the closure, refused when the closure is a
// file's taken whole.
bool may_change(ClosureWork& w, int64_t num) {
  // settings, rest and swaps ask this before they touch the state, so a closure taken whole stays
  // exactly as the file had it.
  if (!w.taken_whole) return true;
  return statement_fault(
      w.cm, num, FaultPlace::offset(1),
      {{.piece1 = R"(\n The closure is taken unchanged from a file.)",
        .piece2 = R"(\n  (Use "modify closure from" to change a closure read from a file.))"}},
      "E-Closure taken from a file is changed", kClosureRoutine, w.st);
}

// "exogenous" (mark 'X') and "endogenous" ('N') statements.
bool settings(ClosureWork& w, std::string_view keyword, char mark) {
  // Only the opposite capital mark is a contradiction. Naming a component twice as exogenous is
  // harmless, and a '.' or a file's 'x' or 'n' is simply overwritten. As the "exogenous"
  // statements are handled first, a conflict shows up while the "endogenous" ones are read.
  const char other = mark == 'X' ? 'N' : 'X';
  for (;;) {
    int64_t num = 0;
    CMGNCK(keyword, num, w.cm, w.st);
    if (trace_failed(w.st, kClosureRoutine)) return false;
    if (num == 0) return true;
    if (!may_change(w, num)) return false;
    std::vector<ClosureItem> items;
    int64_t next = 0;
    // Offsets in a statement count from 1, so the items after the nine letters of "exogenous" are
    // looked for from offset 10.
    if (!read_closure_items(w, num, 1 + static_cast<int64_t>(keyword.size()), ";", next, items))
      return false;
    for (const ClosureItem& item : items) {
      for (const int32_t c : item.components) {
        int64_t p = 0;
        if (!w.place(item.var, c, p)) return false;
        char& s = w.state[static_cast<std::size_t>(p)];
        if (s == other)
          return statement_fault(w.cm, num, FaultPlace::offset(item.at),
                                 {{.piece1 = R"(\n %t is made both exogenous and endogenous.)",
                                   .text1 = w.component_name(item.var, c)}},
                                 "E-Component both exogenous and endogenous", kClosureRoutine,
                                 w.st);
        s = mark;
      }
    }
  }
}

// "rest exogenous|endogenous": every component not settled yet.
bool rest(ClosureWork& w) {
  int64_t num = 0, taken = 0;
  char mark = ' ';
  for (;;) {
    CMGNCK("rest", num, w.cm, w.st);
    if (trace_failed(w.st, kClosureRoutine)) return false;
    if (num == 0) break;
    if (!may_change(w, num)) return false;
    if (taken != 0)
      return statement_fault(w.cm, num, FaultPlace::offset(1),
                             {{.piece1 = R"(\n Only one "rest" statement is allowed.)"}},
                             "E-More than one rest statement", kClosureRoutine, w.st);
    taken = num;
    int64_t word_at = 0;
    mark = equal_ignoring_case(word_of(w, num, 2, word_at), "exogenous") ? 'X' : 'N';
  }
  // Only '.' is replaced, so what statements or a file have settled stays. This is why rest must
  // run after settings; after a closure read from a file no '.' is left and it changes nothing.
  if (taken != 0) std::replace(w.state.begin(), w.state.end(), '.', mark);
  return true;
}

// The component at position p, named.
std::string name_at_position(ClosureWork& w, int64_t p) {
  // The inverse of place. The first offset above p belongs to the next variable, so its 0-based
  // index is the 1-based number of the one wanted: with offsets 0, 3 and 3, position 4 gives
  // variable 3 and component 4 - 3 + 1 = 2. Position 3 also gives variable 3, so a variable
  // without components is passed over.
  const auto v = static_cast<int32_t>(
      std::upper_bound(w.offsets.begin(), w.offsets.end(), p) - w.offsets.begin());
  return w.component_name(v, static_cast<int32_t>(p - w.offsets[at(v)] + 1));
}

// Every component must now be exogenous or endogenous.
bool complete(ClosureWork& w) {
  // Run before the swaps, which exchange exogenous and endogenous components and so need every
  // state to be settled.
  const std::size_t first = w.state.find('.');
  if (first == std::string::npos) return true;
  const auto left = std::count(w.state.begin(), w.state.end(), '.');
  // A fault of the closure as a whole: no statement to show.
  return statement_fault(w.cm, 0, FaultPlace::offset(1),
                         {{.piece1 = R"(\n \%\% Components neither exogenous nor endogenous: %i;)",
                           .piece2 = R"(\n  the first of them is %t.\n  (A "rest exogenous ;" or)"
                                     R"( "rest endogenous ;" statement settles them.))",
                           .text1 = name_at_position(w, static_cast<int64_t>(first)),
                           .int1 = sat32(left)}},
                         "E-Closure not complete", kClosureRoutine, w.st);
}

// The positions of the components of items, in order, with the item of
// each (for the messages).
struct SwapSide {
  std::vector<int64_t> positions;
  // Entry k belongs to entry k of positions. The pointers lead into the item vector given to
  // side_of, so that vector must stay alive and unchanged while the side is in use.
  std::vector<const ClosureItem*> items;
};

bool side_of(ClosureWork& w, const std::vector<ClosureItem>& items, SwapSide& side) {
  for (const ClosureItem& item : items)
    for (const int32_t c : item.components) {
      int64_t p = 0;
      if (!w.place(item.var, c, p)) return false;
      side.positions.push_back(p);
      side.items.push_back(&item);
    }
  return true;
}

// One "swap": the left side's components all exogenous and the right
// side's all endogenous, or the other way round, as many on each side and
// none twice; each changes its state.
bool swap_statement(ClosureWork& w, int64_t num) {
  // The left side starts at offset 5, just after the four letters of "swap", and the right side
  // where the reading of the left one stopped, after the equals sign.
  std::vector<ClosureItem> left_items, right_items;
  int64_t next = 0;
  if (!read_closure_items(w, num, 5, "=", next, left_items) ||
      !read_closure_items(w, num, next, ";", next, right_items))
    return false;
  SwapSide left, right;
  if (!side_of(w, left_items, left) || !side_of(w, right_items, right)) return false;
  // Equal sizes keep the number of endogenous components the same through a swap. Refusing empty
  // sides also makes sure that there is a first component to look at further down.
  if (left.positions.size() != right.positions.size() || left.positions.empty())
    return statement_fault(
        w.cm, num, FaultPlace::offset(1),
        {{.piece1 = R"(\n The two sides of this swap have %i and %i components;)",
          .piece2 = R"( they must have as many, at least one.)",
          .int1 = dim_of(left.positions.size()),
          .int2 = dim_of(right.positions.size())}},
        "E-Swap sides of different sizes", kClosureRoutine, w.st);
  // Both sides are sorted together, so a component named twice ends up next to itself whether it
  // was repeated on one side or stood on both. Without this check it would be flipped twice and
  // end where it began.
  std::vector<int64_t> all = left.positions;
  all.insert(all.end(), right.positions.begin(), right.positions.end());
  std::sort(all.begin(), all.end());
  if (const auto twice = std::adjacent_find(all.begin(), all.end()); twice != all.end())
    return statement_fault(
        w.cm, num, FaultPlace::offset(1),
        {{.piece1 = R"(\n %t is named twice in this swap.)", .text1 = name_at_position(w, *twice)}},
        "E-Component named twice in a swap", kClosureRoutine, w.st);
  // The first component on the left decides the direction, and the rest must agree with it. If it
  // is exogenous, the left side must be exogenous and the right endogenous; if it is endogenous,
  // the comparison below gives false for the left and true for the right.
  const bool left_exogenous = w.exogenous(left.positions.front());
  for (const bool on_left : {true, false}) {
    const SwapSide& side = on_left ? left : right;
    const bool want_exogenous = on_left == left_exogenous;
    for (std::size_t k = 0; k < side.positions.size(); ++k) {
      if (w.exogenous(side.positions[k]) == want_exogenous) continue;
      return statement_fault(
          w.cm, num, FaultPlace::offset(side.items[k]->at),
          {{.piece1 = R"(\n %t is not %t.)",
            .piece2 = R"(\n  (One side of a swap must be all exogenous, the other all)"
                      R"( endogenous.))",
            .text1 = name_at_position(w, side.positions[k]),
            .text2 = want_exogenous ? "exogenous" : "endogenous"}},
          "E-Swap not of exogenous for endogenous components", kClosureRoutine, w.st);
    }
  }
  // The states change only after all the checks have passed, so a refused swap leaves the closure
  // as it was.
  for (const int64_t p : all) {
    char& s = w.state[static_cast<std::size_t>(p)];
    s = w.exogenous(p) ? 'N' : 'X';
  }
  return true;
}

// Swaps take effect one after another, so a later swap is checked against the states the earlier
// ones left: a component made endogenous by one can be made exogenous again by the next.
bool swaps(ClosureWork& w) {
  for (;;) {
    int64_t num = 0;
    CMGNCK("swap", num, w.cm, w.st);
    if (trace_failed(w.st, kClosureRoutine)) return false;
    if (num == 0) return true;
    if (!may_change(w, num) || !swap_statement(w, num)) return false;
  }
}

// As many endogenous components as the condensed equations have.
bool matches_equations(ClosureWork& w) {
  // A swap exchanges equal numbers, so a mismatch found here comes from the file or from the
  // "exogenous", "endogenous" and "rest" statements. The full counts are compared; sat32 limits
  // only the numbers shown in the message.
  int64_t endogenous = 0;
  for (int64_t p = 0; p < w.total; ++p)
    if (w.endogenous(p)) ++endogenous;
  if (endogenous == w.vars.equations) return true;
  // A fault of the closure as a whole: no statement to show.
  return statement_fault(
      w.cm, 0, FaultPlace::offset(1),
      {{.piece1 = R"(\n \%\% The closure has %i endogenous components, but the model)",
        .piece2 = R"( has %i equations.\n  (There must be one endogenous component for each)"
                  R"( equation.))",
        .int1 = sat32(endogenous),
        .int2 = sat32(w.vars.equations)}},
      "E-Endogenous components do not match the equations", kClosureRoutine, w.st);
}

// The components whose flag is mark as a pointer list.
bool pointer_list(ClosureWork& w, std::string_view flags, char mark,
                  std::vector<int32_t>& counts, std::vector<int32_t>& list) {
  counts.assign(count_of(w.nvar), 0);
  int64_t entries = 0;
  for (int32_t v = 1; v <= w.nvar; ++v) {
    const int32_t n = w.vars.ncp[at(v)];
    const auto from = flags.begin() + w.offsets[at(v)];
    counts[at(v)] = static_cast<int32_t>(std::count(from, from + n, mark));
    // Only variables selected in part take up list entries; for none or all of the components the
    // count says enough. Of a variable with 3 components, a count of 2 adds 2 entries, while
    // counts of 0 and 3 add nothing.
    if (counts[at(v)] < n) entries += counts[at(v)];
  }
  // The list has at least one entry while SSCTL fills it, and is then cut to the number added, so
  // it comes out empty when no variable is selected in part.
  list.assign(count_of(std::max<int64_t>(entries, 1)), 0);
  int32_t added = 0;
  SSCTL(mark, 1, flags, w.nvar, w.vars.ncp, 0, counts, dim_of(list.size()), "MMLIST", 0, list,
        added, w.st);
  if (trace_failed(w.st, kClosureRoutine)) return false;
  list.resize(count_of(added));
  return true;
}

// The three lists and the shocks in list order.
bool closure_lists(ClosureWork& w, SimulationClosure& out) {
  // The state uses four marks by now, but pointer_list looks for a single character, so the marks
  // are first reduced to 'x' and 'n'.
  std::string flags(w.state.size(), 'n');
  for (int64_t p = 0; p < w.total; ++p)
    if (w.exogenous(p)) flags[static_cast<std::size_t>(p)] = 'x';
  if (!pointer_list(w, flags, 'x', out.exo_counts, out.exo_list) ||
      !pointer_list(w, flags, 'n', out.endo_counts, out.endo_list) ||
      !pointer_list(w, w.shocked, 's', out.shock_counts, out.shock_list))
    return false;
  // Collected by rising position, that is variable by variable with the components ascending. A
  // value is stored for each shocked component, including those of fully shocked variables, so
  // there can be more shocks than entries in the shock list.
  out.shocks.clear();
  for (std::size_t p = 0; p < w.shocked.size(); ++p)
    if (w.shocked[p] == 's') out.shocks.push_back(w.shock[p]);
  return true;
}

// The U parameter of the sparse solver, from "Harwell parameter = <u> ;"
// when there is one: above 0 and at most 1.
bool harwell_parameter(ClosureWork& w, float& u) {
  // Without the statement u is left alone, so the caller must have put the default in it
  // beforehand.
  bool found = false;
  std::string word;
  int32_t integer = 0;
  float value = 0.0f;
  StatementAt where;
  value_statement("Harwell parameter =", 'r', 4, found, word, integer, value, where, w.cm, w.st);
  if (trace_failed(w.st, kClosureRoutine)) return false;
  if (!found) return true;
  // The lower bound is excluded and the upper one included: 0 is refused and 1 accepted. A value
  // that is not a number fails both comparisons and is refused as well.
  if (value > 0.0f && value <= 1.0f) {
    u = value;
    return true;
  }
  return statement_fault(
      w.cm, where.num, FaultPlace::offset(where.value_offset),
      {{.piece1 = R"(\n The Harwell parameter (the U parameter of the sparse solver))",
        .piece2 = R"(\n  must be above 0 and at most 1.)"}},
      "E-Harwell parameter out of range", kClosureRoutine, w.st);
}

// The first statement of the store (used or not) whose first word is one
// of words; 0 when there is none.
int64_t first_statement_of(const QXCM& cm, std::span<const std::string_view> words) {
  // Looks at the store directly and not through CMGNCK, so no statement is marked as used and the
  // readers that follow still find them all. Statements without a word are skipped.
  for (int64_t num = 1; num <= cm.NCM; ++num) {
    std::string_view word;
    int64_t first = 0, next = 0;
    if (!next_word(cm, num, 1, word, first, next)) continue;
    for (const std::string_view keyword : words)
      if (equal_ignoring_case(word, keyword)) return num;
  }
  return 0;
}

}  // namespace

void refuse_shocks_without_closure(const QXCM& cm, Status& st) {
  constexpr std::string_view me = "refuse_shocks_without_closure";
  // Any one closure statement is enough to pass; whether the closure is complete is decided later.
  // Otherwise the first shock statement, if there is one, is shown in the message.
  if (first_statement_of(cm, kClosureStatements) != 0) return;
  const int64_t num = first_statement_of(cm, kShockStatements);
  if (num == 0) return;
  statement_fault(cm, num, FaultPlace::offset(1),
                  {{.piece1 = R"(\n \%\% Shocks need a closure, but the Command file has no)",
                    .piece2 = R"(\n  closure statement ("exogenous", "endogenous", "rest", "swap",)"
                              R"(\n  "take closure from" ...).)"}},
                  "E-Shocks without a closure", me, st);
}

// The shocks are in the order closure_lists gave them, which follows the shocked components by
// position, so they must not be rearranged apart from the counts and list that go with them.
ShockWorkFile SimulationClosure::work_file(std::span<const int32_t> ncp) const {
  return ShockWorkFile{.ncp = ncp,
                       .exogenous = {exo_counts, exo_list},
                       .endogenous = {endo_counts, endo_list},
                       .shocked = {shock_counts, shock_list},
                       .u_parameter = u_parameter,
                       .shocks = shocks};
}

void read_closure_and_shocks(const ClosureVariables& vars, const ClosureSources& sources,
                             QXCM& cm, SimulationClosure& closure, Status& st) {
  // The rest of the code indexes names by the variables of ncp and uses the counts as lengths, so
  // too few names or a negative count is refused before any of that happens.
  if (vars.names.size() < vars.ncp.size() ||
      std::any_of(vars.ncp.begin(), vars.ncp.end(), [](int32_t n) { return n < 0; }))
    return fail_internal("E-Condensed variables inconsistent", kClosureRoutine, st);
  ClosureWork w(vars, sources, cm, st);
  // Positions and list lengths are handed to the list routines as 32-bit numbers, so a larger
  // total has to stop here; sat32 would otherwise quietly cut it to a wrong length.
  if (w.total > INT32_MAX)
    return fail_internal("E-Too many components for the closure lists", kClosureRoutine, st);
  // A run's set-up has refused shocks without a closure already, before
  // any file was opened (includes/run_setup_decisions.cpp), and comes here
  // only with a closure statement; the reader checks again so that it
  // refuses them whoever calls it (its tests and fuzz target read the
  // statements with no set-up before them).
  refuse_shocks_without_closure(cm, st);
  if (trace_failed(st, kClosureRoutine)) return;
  closure.u_parameter = kDefaultUParameter;
  // The order of the steps is part of the meaning. The file comes first because it supplies the
  // starting states and decides whether they may change; statements overrule it, "rest" fills the
  // gaps, and swaps need a complete closure. The shocks and lists wait until the closure is final.
  // The chain stops at the first step that fails, which has already reported its fault.
  if (!harwell_parameter(w, closure.u_parameter) || !file_closure(w) || !settings(w, "exogenous", 'X') || !settings(w, "endogenous", 'N') ||
      !rest(w) || !complete(w) || !swaps(w) || !matches_equations(w) ||
      !apply_shock_statements(w) || !closure_lists(w, closure))
    return;
  // The counts are per variable, so their sum is the number of components: counts 3, 0 and 2 give
  // 5. The 64-bit start value makes the addition itself 64-bit, and the result is limited only for
  // the message.
  const auto count = [](const std::vector<int32_t>& counts) {
    return sat32(std::accumulate(counts.begin(), counts.end(), int64_t{0}));
  };
  QXTOG('t', 0, R"(\n (The closure has %i exogenous and %i endogenous components;)",
        R"( %t shocked.))", R"(\x)", std::to_string(closure.shocks.size()), "", "",
        count(closure.exo_counts), count(closure.endo_counts), 0.0f, 0.0f, st);
  trace_failed(st, kClosureRoutine);
}

// Nothing is written unless the whole closure and its shocks were read without a fault; until then
// the caller's u_parameter keeps its old value.
void write_closure_and_shocks(int32_t unit, const ClosureVariables& vars,
                              const ClosureSources& sources, QXCM& cm, float& u_parameter,
                              Status& st) {
  SimulationClosure closure;
  read_closure_and_shocks(vars, sources, cm, closure, st);
  // The reader has already traced its failure under the same routine name, so it is not traced
  // again here.
  if (st.failed()) return;
  u_parameter = closure.u_parameter;
  write_shock_work_file(unit, closure.work_file(vars.ncp), st);
  trace_failed(st, kClosureRoutine);
}

}  // namespace morvick
