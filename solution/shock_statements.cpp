// The shocks from the Command file's "shock" statements, onto the closure
// that closure_statements.cpp has made: the values given on the statement
// or selected from an array on a Header Array file.  The other kinds of
// shock statement are refused.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "cmdfile/statement_lookups.h"
#include "datafiles/real_finders.h"
#include "runenv/error_reports.h"
#include "runenv/file_open.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/text_helpers.h"
#include "runenv/units.h"
#include "simulation/statement_words.h"
#include "solution/closure_files.h"
#include "solution/closure_work.h"

namespace morvick {

namespace {

// Statements of shock kinds this program does not carry out.
constexpr std::array<std::string_view, 10> kRefusedShockStatements{
    "ashock",         "tshock",          "final_level",    "tfinal_level",
    "change",         "achange",         "tchange",        "percent_change",
    "apercent_change", "tpercent_change"};

bool refuse_other_shock_statements(ClosureWork& w) {
  for (const std::string_view keyword : kRefusedShockStatements) {
    int64_t num = 0;
    CMGNCK(keyword, num, w.cm, w.st);
    if (trace_failed(w.st, kClosureRoutine)) return false;
    if (num != 0)
      return w.fault(num, 1, R"(\n This program does not carry out "%t" statements.)", "",
                     keyword, "", 0, 0, "E-Shock statement not supported");
  }
  return true;
}

// A shock of the form the words after "=" begin with, refused.
bool refused_form(ClosureWork& w, int64_t num, int64_t place, std::string_view form) {
  return w.fault(num, place, R"(\n This program does not carry out shocks of the form)",
                 R"(\n  "= %t".)", form, "", 0, 0, "E-Shock form not supported");
}

// Component c of the item's variable takes the shock value: it must be
// exogenous and not shocked before.
bool shock_component(ClosureWork& w, int64_t num, const ClosureItem& item, int32_t c,
                     float value) {
  const auto p = static_cast<std::size_t>(w.position(item.var, c));
  if (!w.exogenous(static_cast<int64_t>(p)))
    return w.fault(num, item.at, R"(\n %t is endogenous, so it cannot be shocked.)", "",
                   w.component_name(item.var, c), "", 0, 0,
                   "E-Shock on an endogenous component");
  if (w.shocked[p] == 's')
    return w.fault(num, item.at, R"(\n %t is shocked more than once.)", "",
                   w.component_name(item.var, c), "", 0, 0, "E-Component shocked more than once");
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
        return w.fault(num, places[k], R"(\n '%t' is not a number.)", "", number, "", 0, 0,
                       "E-Shock value is not a number");
      values.push_back(value);
    }
  }
  const std::size_t n = item.components.size();
  if (values.size() != 1 && values.size() != n)
    return w.fault(num, places.front(), R"(\n This shock gives %i values for %i components.)",
                   R"(\n  (Give one value for all of them, or one for each.))", "", "",
                   dim_of(values.size()), dim_of(n), "E-Number of shock values does not match");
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

// The array at header on the Header Array file name, one value for each
// of the ncomp components of a variable.
bool selected_array(ClosureWork& w, int64_t num, int64_t place, std::string_view name,
                    std::string_view header, int32_t ncomp, std::vector<float>& values) {
  int32_t unit = 0;
  bool opened = false;
  bool ok = open_named_old_file(std::string(name), "", "SHKFIL", unit, opened, kClosureRoutine,
                                w.st);
  if (ok && !opened)
    ok = w.fault(num, place, R"(\n Unable to open the file\n  '%t')", R"(\n  to read shocks from.)",
                 name, "", 0, 0, "E-Unable to open shock file");
  Extents7 sizes{};
  if (ok) {
    std::string head(header);
    head.resize(std::max<std::size_t>(head.size(), 4), ' ');
    std::string long_name(70, ' ');
    values.assign(count_of(std::max(ncomp, 1)), 0.0f);
    GTRVAD(unit, head, values, ncomp, 1, sizes, 7, long_name, /*echo=*/false, w.st);
    ok = !trace_failed(w.st, kClosureRoutine);
  }
  close_named_file(unit, opened);
  if (!ok) return false;
  int64_t found = 1;
  for (const int32_t s : sizes) found *= std::max(s, 1);
  if (found == ncomp) return true;
  return w.fault(num, place, R"(\n The array at header "%t" holds %i values,)",
                 R"(\n  not one for each of the %i components of the variable.)", header, "",
                 sat32(found), ncomp,
                 "E-Shock array of the wrong size");
}

// "= select from file <logical file> header "<h>"": the exogenous
// components of the item take their values from the whole variable's
// array.
bool select_from_file(ClosureWork& w, int64_t num, const ClosureItem& item,
                      const std::vector<std::string_view>& words,
                      const std::vector<int64_t>& places) {
  if (words.size() != 6 || !equal_ignoring_case(words[4], "header") || words[5].size() < 3 ||
      words[5].front() != '"' || words[5].back() != '"')
    return w.fault(num, places.front(), R"(\n Expected: select from file <logical file>)",
                   R"( header "<header>" ;)", "", "", 0, 0, "E-Error in shock statement");
  const std::string_view name = actual_name(w, words[3]);
  if (name.empty())
    return w.fault(num, places[3], R"(\n '%t' is not a logical file of this run.)", "",
                   words[3], "", 0, 0, "E-Unknown logical file");
  const int32_t ncomp = w.vars.ncp[at(item.var)];
  std::vector<float> values;
  if (!selected_array(w, num, places[5], name, words[5].substr(1, words[5].size() - 2), ncomp,
                      values))
    return false;
  bool any = false;
  for (const int32_t c : item.components) {
    if (!w.exogenous(w.position(item.var, c))) continue;
    any = true;
    if (!shock_component(w, num, item, c, values[at(c)])) return false;
  }
  if (any) return true;
  const std::string_view vname = sig(w.vars.names[at(item.var)]);
  if (w.sources.none_exogenous_ok) {
    QXTO1(R"( (No exogenous component of '%t' is selected to shock.))", vname, 0, w.st);
    return !trace_failed(w.st, kClosureRoutine);
  }
  return w.fault(num, item.at, R"(\n No component of '%t' selected here is exogenous.)",
                 R"(\n  (The statement "statements to shock variable with none exogenous)"
                 R"(\n   are ok = yes ;" allows this.))",
                 vname, "", 0, 0, "E-No exogenous component to shock");
}

// One "shock" statement.
bool shock_statement(ClosureWork& w, int64_t num) {
  std::vector<ClosureItem> items;
  int64_t next = 0;
  if (!read_closure_items(w, num, 6, "=", next, items)) return false;
  if (items.size() != 1)
    return w.fault(num, 1, R"(\n A shock statement shocks one variable, not %i.)", "", "", "",
                   dim_of(items.size()), 0, "E-Error in shock statement");
  std::vector<std::string_view> words;
  std::vector<int64_t> places;
  std::string_view word;
  int64_t first = 0;
  while (next_word(w.cm, num, next, word, first, next) && word != ";") {
    words.push_back(word);
    places.push_back(first);
  }
  if (words.empty())
    return w.fault(num, first, R"(\n Expected the shock after "=".)", "", "", "", 0, 0,
                   "E-Error in shock statement");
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
