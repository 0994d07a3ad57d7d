// The shocks from the Command file's "shock" statements, onto the closure
// that closure_statements.cpp has made: the values given on the statement
// or selected from an array on a Header Array file.  The other kinds of
// shock statement are refused.
#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <vector>

#include "cmdfile/statement_lookups.h"
#include "datafiles/real_finders.h"
#include "datafiles/real_walk.h"
#include "datafiles/set_info.h"
#include "datafiles/size_texts.h"
#include "runenv/error_reports.h"
#include "runenv/file_open.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/text_helpers.h"
#include "runenv/units.h"
#include "cmdfile/statement_words.h"
#include "solution/closure_files.h"
#include "solution/closure_work.h"
#include "statements/check_on_read.h"

namespace morvick {

namespace {

bool refuse_other_shock_statements(ClosureWork& w) {
  for (const std::string_view keyword : kOtherShockStatements) {
    int64_t num = 0;
    CMGNCK(keyword, num, w.cm, w.st);
    if (trace_failed(w.st, kClosureRoutine)) return false;
    if (num != 0)
      return statement_fault(
          w.cm, num, FaultPlace::offset(1),
          {{.piece1 = R"(\n This program does not carry out "%t" statements.)", .text1 = keyword}},
          "E-Shock statement not supported", kClosureRoutine, w.st);
  }
  return true;
}

// A shock of the form the words after "=" begin with, refused.
bool refused_form(ClosureWork& w, int64_t num, int64_t place, std::string_view form) {
  return statement_fault(w.cm, num, FaultPlace::offset(place),
                         {{.piece1 = R"(\n This program does not carry out shocks of the form)",
                           .piece2 = R"(\n  "= %t".)",
                           .text1 = form}},
                         "E-Shock form not supported", kClosureRoutine, w.st);
}

// Component c of the item's variable takes the shock value: it must be
// exogenous and not shocked before.
bool shock_component(ClosureWork& w, int64_t num, const ClosureItem& item, int32_t c,
                     float value) {
  int64_t k = 0;
  if (!w.place(item.var, c, k)) return false;
  const auto p = static_cast<std::size_t>(k);
  if (!w.exogenous(k))
    return statement_fault(w.cm, num, FaultPlace::offset(item.at),
                           {{.piece1 = R"(\n %t is endogenous, so it cannot be shocked.)",
                             .text1 = w.component_name(item.var, c)}},
                           "E-Shock on an endogenous component", kClosureRoutine, w.st);
  if (w.shocked[p] == 's')
    return statement_fault(
        w.cm, num, FaultPlace::offset(item.at),
        {{.piece1 = R"(\n %t is shocked more than once.)", .text1 = w.component_name(item.var, c)}},
        "E-Component shocked more than once", kClosureRoutine, w.st);
  w.shocked[p] = 's';
  w.shock[p] = value;
  return true;
}

// "= v" (every component) or "= v1 v2 ..." (one per component in
// order); numbers separated by blanks or commas.
bool shock_values(ClosureWork& w, int64_t num, const ClosureItem& item,
                  const std::vector<std::string_view>& words,
                  const std::vector<int64_t>& places) {
  std::vector<float> values;
  for (std::size_t k = 0; k < words.size(); ++k) {
    std::string_view rest = words[k];
    while (!rest.empty()) {
      const std::size_t comma = rest.find(',');
      const std::string_view number = rest.substr(0, comma);
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
      if (number.empty()) continue;
      bool valid = false;
      float value = 0.0f;
      QXCHTR(number, valid, value, w.st);
      if (trace_failed(w.st, kClosureRoutine)) return false;
      if (!valid)
        return statement_fault(w.cm, num, FaultPlace::offset(places[k]),
                               {{.piece1 = R"(\n '%t' is not a number.)", .text1 = number}},
                               "E-Shock value is not a number", kClosureRoutine, w.st);
      values.push_back(value);
    }
  }
  const std::size_t n = item.components.size();
  if (values.size() != 1 && values.size() != n)
    return statement_fault(w.cm, num, FaultPlace::offset(places.front()),
                           {{.piece1 = R"(\n This shock gives %i values for %i components.)",
                             .piece2 = R"(\n  (Give one value for all of them, or one for each.))",
                             .int1 = dim_of(values.size()),
                             .int2 = dim_of(n)}},
                           "E-Number of shock values does not match", kClosureRoutine, w.st);
  for (std::size_t k = 0; k < n; ++k)
    if (!shock_component(w, num, item, item.components[k], values[values.size() == 1 ? 0 : k]))
      return false;
  return true;
}

// The actual name of a logical file, or empty.
std::string_view actual_name(const ClosureWork& w, std::string_view logical) {
  for (const NamedDataFile& f : w.sources.files)
    if (equal_ignoring_case(sig(f.logical), logical)) return sig(f.actual);
  return {};
}

// Names of sets and elements read with a shock array, at the width of the
// model's.
constexpr std::size_t kShockNameWidth = 12;

// The array of a select-from-file shock: where the statement asks for it
// (statement num, the header's offset), the header (4 characters, as
// typed in shown) and the variable.
struct ShockArray {
  int64_t num = 0;
  int64_t place = 0;
  std::string header;
  std::string_view shown;
  int32_t var = 0;
};

// The sizes of variable var as an array: the sizes of its argument sets in
// order (its number of components along the first dimension when the sets
// are not known), 1 beyond them.  False (an internal error) when the sets'
// sizes do not make its number of components.
bool variable_sizes(ClosureWork& w, int32_t var, Extents7& sizes) {
  sizes.fill(1);
  const int32_t ncomp = w.vars.ncp[at(var)];
  const ArgumentTables& t = w.vars.arguments;
  std::span<const int32_t> sets;
  if (!t.set_info || !t.argument_sets(var, sets)) {
    sizes[0] = ncomp;
    return true;
  }
  for (std::size_t k = 0; k < sets.size(); ++k)
    sizes[k] = t.sets.valid(sets[k]) ? t.sets.size(sets[k]) : -1;
  if (real_walk::product_sat(sizes) == ncomp &&
      std::none_of(sizes.begin(), sizes.end(), [](int32_t n) { return n < 0; }))
    return true;
  fail_internal("E-Argument sets do not make the components", kClosureRoutine, w.st);
  return false;
}

// The size text of an array, such as 4x3 (sizes of 1 at the end left out).
bool size_text(ClosureWork& w, const Extents7& sizes, std::string& text) {
  std::string buffer(100, ' ');
  int32_t count = -1, used = 0;
  QXCXSZ2(count, sizes, buffer, used, w.st);
  if (trace_failed(w.st, kClosureRoutine)) return false;
  text = buffer.substr(0, count_of(used));
  return true;
}

// The array's sizes must be those of the variable, in order (sizes of 1 at
// the end aside): an array of as many values laid out otherwise would put
// its values on other components than the ones they were meant for.
bool sizes_fit(ClosureWork& w, const ShockArray& a, const Extents7& found,
               const Extents7& wanted) {
  if (found == wanted) return true;
  std::string has, needs;
  if (!size_text(w, found, has) || !size_text(w, wanted, needs)) return false;
  return statement_fault(
      w.cm, a.num, FaultPlace::offset(a.place),
      {{.piece1 = R"(\n The array at header "%t" is of size %t,)", .text1 = a.shown, .text2 = has},
       {.piece1 = R"(  not of the size of variable '%t', %t.)",
        .text1 = sig(w.vars.names[at(a.var)]),
        .text2 = needs}},
      "E-Shock array of the wrong size", kClosureRoutine, w.st);
}

// The checks of the set and element names stored with a shock array: the
// run's check-on-read settings for sets and elements, each fatal unless
// it is turned off; no coefficient name, no exact check.
std::array<char, 4> shock_name_checks(const std::array<char, 4>& run) {
  const auto fatal = [](char letter) { return letter == 'n' ? 'n' : 'f'; };
  return {fatal(run[0]), fatal(run[1]), 'n', 'n'};
}

// The set and element names stored with the array, when there are any,
// must be the variable's.
bool names_fit(ClosureWork& w, const ShockArray& a, int32_t unit, const SetElementInfo& file,
               const Extents7& found) {
  const ArgumentTables& t = w.vars.arguments;
  std::span<const int32_t> sets;
  if (!t.set_info || !t.argument_sets(a.var, sets)) return true;
  ExpectedArray expected{.name = "", .nargs = dim_of(sets.size())};
  std::copy(sets.begin(), sets.end(), expected.sets.begin());
  const std::array<char, 4> letters = shock_name_checks(w.sources.check_on_read);
  int32_t result = 0;
  KVCSE(std::string_view(letters.data(), letters.size()), a.header, expected, t.sets, file, unit,
        found, result, w.st);
  return !trace_failed(w.st, kClosureRoutine);
}

// The array on unit, one value for each component of the variable, in
// component order.  Its sizes are read and checked before its values, so
// nothing larger than the variable is read.
bool read_shock_array(ClosureWork& w, const ShockArray& a, int32_t unit,
                      std::vector<float>& values) {
  SetElementInfo file(kShockNameWidth);
  std::string long_name(70, ' '), type(2, ' '), storage(4, ' ');
  HaExtraInfo info;
  Extents7 found{}, wanted{};
  GRVDET(unit, a.header, found, long_name, VectorSetTargets{true, file.targets()}, type, storage,
         info, w.st);
  if (trace_failed(w.st, kClosureRoutine)) return false;
  if (!variable_sizes(w, a.var, wanted) || !sizes_fit(w, a, found, wanted)) return false;
  // Room for the element names stored with the array: those of each
  // dimension and one for each argument fixed to an element.
  int64_t names = 7;
  for (const int32_t n : found) names += n;
  file.stel.reset(count_of(names), kShockNameWidth);
  const int32_t ncomp = w.vars.ncp[at(a.var)];
  values.assign(count_of(std::max(ncomp, 1)), 0.0f);
  GRVDEB(unit, a.header, info, values, ncomp, 1, found, 7, VectorSetTargets{true, file.targets()},
         /*echo=*/false, type, storage, w.st);
  if (trace_failed(w.st, kClosureRoutine)) return false;
  return names_fit(w, a, unit, file, found);
}

// The array of a select-from-file shock, on the Header Array file name.
bool selected_array(ClosureWork& w, const ShockArray& a, std::string_view name,
                    std::vector<float>& values) {
  int32_t unit = 0;
  bool opened = false;
  bool ok = open_named_old_file(std::string(name), "", "SHKFIL", unit, opened, kClosureRoutine,
                                w.st);
  if (ok && !opened)
    ok = statement_fault(w.cm, a.num, FaultPlace::offset(a.place),
                         {{.piece1 = R"(\n Unable to open the file\n  '%t')",
                           .piece2 = R"(\n  to read shocks from.)",
                           .text1 = name}},
                         "E-Unable to open shock file", kClosureRoutine, w.st);
  if (ok) ok = read_shock_array(w, a, unit, values);
  close_named_file(unit, opened);
  return ok;
}

// "= select from file <logical file> header "<h>"": the exogenous
// components of the item take their values from the whole variable's
// array.
bool select_from_file(ClosureWork& w, int64_t num, const ClosureItem& item,
                      const std::vector<std::string_view>& words,
                      const std::vector<int64_t>& places) {
  if (words.size() != 6 || !equal_ignoring_case(words[4], "header") || words[5].size() < 3 ||
      words[5].front() != '"' || words[5].back() != '"')
    return statement_fault(w.cm, num, FaultPlace::offset(places.front()),
                           {{.piece1 = R"(\n Expected: select from file <logical file>)",
                             .piece2 = R"( header "<header>" ;)"}},
                           "E-Error in shock statement", kClosureRoutine, w.st);
  const std::string_view name = actual_name(w, words[3]);
  if (name.empty())
    return statement_fault(
        w.cm, num, FaultPlace::offset(places[3]),
        {{.piece1 = R"(\n '%t' is not a logical file of this run.)", .text1 = words[3]}},
        "E-Unknown logical file", kClosureRoutine, w.st);
  ShockArray a{.num = num,
               .place = places[5],
               .header = {},
               .shown = words[5].substr(1, words[5].size() - 2),
               .var = item.var};
  if (a.shown.size() > 4)
    return statement_fault(w.cm, num, FaultPlace::offset(places[5]),
                           {{.piece1 = R"(\n A header has at most 4 characters.)"}},
                           "E-Error in shock statement", kClosureRoutine, w.st);
  a.header = std::string(a.shown);
  a.header.resize(4, ' ');
  std::vector<float> values;
  if (!selected_array(w, a, name, values)) return false;
  bool any = false;
  for (const int32_t c : item.components) {
    int64_t p = 0;
    if (!w.place(item.var, c, p)) return false;
    if (!w.exogenous(p)) continue;
    any = true;
    if (!shock_component(w, num, item, c, values[at(c)])) return false;
  }
  if (any) return true;
  const std::string_view vname = sig(w.vars.names[at(item.var)]);
  if (w.sources.none_exogenous_ok) {
    QXTO1(R"( (No exogenous component of '%t' is selected to shock.))", vname, 0, w.st);
    return !trace_failed(w.st, kClosureRoutine);
  }
  return statement_fault(
      w.cm, num, FaultPlace::offset(item.at),
      {{.piece1 = R"(\n No component of '%t' selected here is exogenous.)",
        .piece2 = R"(\n  (The statement "statements to shock variable with none exogenous)"
                  R"(\n   are ok = yes ;" allows this.))",
        .text1 = vname}},
      "E-No exogenous component to shock", kClosureRoutine, w.st);
}

// One "shock" statement.
bool shock_statement(ClosureWork& w, int64_t num) {
  std::vector<ClosureItem> items;
  int64_t next = 0;
  if (!read_closure_items(w, num, 6, "=", next, items)) return false;
  if (items.size() != 1)
    return statement_fault(w.cm, num, FaultPlace::offset(1),
                           {{.piece1 = R"(\n A shock statement shocks one variable, not %i.)",
                             .int1 = dim_of(items.size())}},
                           "E-Error in shock statement", kClosureRoutine, w.st);
  std::vector<std::string_view> words;
  std::vector<int64_t> places;
  std::string_view word;
  int64_t first = 0;
  while (next_word(w.cm, num, next, word, first, next) && word != ";") {
    words.push_back(word);
    places.push_back(first);
  }
  if (words.empty())
    return statement_fault(w.cm, num, FaultPlace::offset(first),
                           {{.piece1 = R"(\n Expected the shock after "=".)"}},
                           "E-Error in shock statement", kClosureRoutine, w.st);
  for (std::size_t k = 0; k < words.size(); ++k) {
    std::string folded(words[k]);
    for (char& c : folded) c = ascii_lower(c);
    if (folded.find("rate%") != std::string::npos) return refused_form(w, num, places[k], "rate%");
  }
  const auto is = [&](std::size_t k, std::string_view what) {
    return k < words.size() && equal_ignoring_case(words[k], what);
  };
  if (is(0, "select") && is(1, "from") && is(2, "file"))
    return select_from_file(w, num, items.front(), words, places);
  if (is(0, "select") && is(1, "from") && words.size() > 2)
    return refused_form(w, num, places[0], "select from " + std::string(words[2]));
  if (!words[0].empty() && QXISLT(words[0][0]))
    return refused_form(w, num, places[0], words[0]);
  return shock_values(w, num, items.front(), words, places);
}

}  // namespace

bool apply_shock_statements(ClosureWork& w) {
  if (!refuse_other_shock_statements(w)) return false;
  for (;;) {
    int64_t num = 0;
    CMGNCK("shock", num, w.cm, w.st);
    if (trace_failed(w.st, kClosureRoutine)) return false;
    if (num == 0) return true;
    if (!shock_statement(w, num)) return false;
  }
}

}  // namespace morvick
