// The complementarity tolerance statements.
#include "simulation/complementarity_options.h"

#include <algorithm>
#include <array>
#include <new>
#include <string>
#include <vector>

#include "cmdfile/statement_lookups.h"
#include "cmdfile/statement_words.h"
#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/allocation.h"
#include "runenv/text_helpers.h"

namespace morvick {

namespace {

constexpr std::string_view kOptionsName = "KVCPBT";
constexpr float kDefaultTolerance = 2.0E-5f;

enum class OptionKind { plain, expression, variable };

// The name_chars values make each report fill exactly the 50 characters that take_statement keeps.
// The text " for complementarity " has 21, so "tolerance" gives 9 + 21 + 20,
// "expression_tolerance" 20 + 21 + 9 and "variable_tolerance" 18 + 21 + 11. A changed description
// needs a new name_chars.
struct StatementKind {
  OptionKind kind;
  std::string_view keyword;
  std::string_view description;  // for the conflict report
  std::size_t name_chars;        // characters of the name in that report
};

// In the order the statements are taken.
constexpr std::array<StatementKind, 3> kKinds{{
    {OptionKind::plain, "complementarity tolerance =", "tolerance", 20},
    {OptionKind::expression, "complementarity expression_tolerance =", "expression_tolerance", 9},
    {OptionKind::variable, "complementarity variable_tolerance =", "variable_tolerance", 11},
}};

// The complementarity's name: characters 4 to 23 of its text.
std::string_view complementarity_name(const ZXCOMP& cp, std::size_t i) {
  // substr counts from 0. KVCPBT refuses a CPCHAR narrower than 23 before any name is read, so the
  // 20 characters are there.
  return cp.CPCHAR[i].substr(3, 20);
}

// Applies one statement of the given kind to the entry of `target` (0: all
// complementarities); false on a conflict.  Characters of a TOLSET entry:
// 1 expression set, 2 variable set, 3 plain set.
bool apply(OptionKind kind, float value, int64_t target, std::string& set,
           std::array<float, 3>& dflt, ZXCOMP& cp) {
  // For target 0 this wraps to a huge index, so i may be used only where target is not 0.
  const auto i = static_cast<std::size_t>(target - 1);
  switch (kind) {
    case OptionKind::expression:
    case OptionKind::variable: {
      // Character 1 or 2 of the entry; default 2 or 3.
      const std::size_t c = kind == OptionKind::expression ? 0 : 1;
      // Character 3 is 'y' only after a plain statement for the same entry, so this refuses both a
      // repeat of the same kind and a plain setting followed by a narrower one. An expression and
      // a variable statement for one entry do not conflict.
      if (set[c] != 'n' || set[2] != 'n') return false;
      set[c] = 'y';
      if (target == 0) dflt[c + 1] = value;
      else (kind == OptionKind::expression ? cp.CPEACTOL : cp.CPBACTOL)[i] = value;
      return true;
    }
    case OptionKind::plain:
      if (set != "nnn") return false;
      // Marks all three characters, so a later expression or variable statement for this entry
      // fails its test in apply.
      set = "yyy";
      if (target == 0) {
        dflt = {value, value, value};
      } else {
        cp.CPEACTOL[i] = value;
        cp.CPBACTOL[i] = value;
      }
      return true;
  }
  return false;
}

// One statement: value, optional name, conflict test.  False with the
// status set when the statement is refused.
bool take_statement(const StatementKind& k, int64_t num, std::vector<std::string>& tolset,
                    std::array<float, 3>& dflt, ZXCOMP& cp, QXCM& cm, Status& st) {
  // Words of the keyword, counted as its blanks plus one: "complementarity tolerance =" has 2
  // blanks and so 3 words.
  const int32_t keyword_words = static_cast<int32_t>(std::count(k.keyword.begin(), k.keyword.end(), ' ')) + 1;
  std::string word(512, ' ');
  int64_t after_value = 0;
  CMGNWC(word, num, 1, after_value, keyword_words, cm, st);
  if (trace_failed(st, kOptionsName)) return false;
  bool valid = false;
  float value = 0.0f;
  QXCHTR(sig(word), valid, value, st);
  if (trace_failed(st, kOptionsName)) return false;
  if (!valid) {
    const int64_t first = std::max<int64_t>(after_value - KRSLL(word), 1);
    return statement_fault(cm, num, FaultPlace::offset(first),
                           {{.piece1 = " Expected real value for complementarity tolerance"}},
                           "E-real value complementarity tolerance not valid", kOptionsName, st);
  }
  int64_t after_name = 0;
  CMGNWC(word, num, after_value, after_name, 0, cm, st);
  if (trace_failed(st, kOptionsName)) return false;
  int64_t target = 0;
  // A semicolon straight after the value means that no name was given. Target then stays 0, the
  // entry of the defaults.
  if (sig(word) != ";") {
    for (std::size_t i = 0; i < static_cast<std::size_t>(std::max(cp.NUMCP, 0)); ++i) {
      bool equal = false;
      ICCEQ2(sig(word), sig(complementarity_name(cp, i)), equal, st);
      if (trace_failed(st, kOptionsName)) return false;
      if (equal) {
        target = static_cast<int64_t>(i) + 1;
        break;
      }
    }
    if (target == 0) {
      // The mark stands just after the value.
      return statement_fault(
          cm, num, FaultPlace::offset(after_value),
          {{.piece1 = R"( Complementarity name "%t" not in model)", .text1 = sig(word)}},
          "E-Complementarity name not found", kOptionsName, st);
    }
  }
  if (apply(k.kind, value, target, tolset[static_cast<std::size_t>(target)], dflt, cp)) return true;
  std::string described(k.description);
  if (target != 0) {
    described += " for complementarity ";
    described += complementarity_name(cp, static_cast<std::size_t>(target - 1)).substr(0, k.name_chars);
  }
  described = std::string(sig(described.substr(0, 50)));
  return statement_fault(
      cm, num, FaultPlace::offset(1),
      {{.piece1 = " Complementarity %t has already been set.", .text1 = described}},
      "E-conflict in setting complementarity tolerance", kOptionsName, st);
}

}  // namespace

void KVCPBT(bool command_file, QXCM& cm, Status& st) {
  ZXCOMP& cp = zxcomp();
  const auto n = static_cast<std::size_t>(std::max(cp.NUMCP, 0));
  if (cp.CPEACTOL.size() < n || cp.CPBACTOL.size() < n || cp.CPCHAR.size() < n ||
      cp.CPCHAR.width() < 23)
    return fail_internal("E-Complementarity tables shorter than NUMCP", kOptionsName, st);
  if (!command_file) {
    std::fill_n(cp.CPEACTOL.begin(), n, kDefaultTolerance);
    std::fill_n(cp.CPBACTOL.begin(), n, kDefaultTolerance);
    return;
  }
  // TOLSET(0:n): freed with the vector on every way out.
  std::vector<std::string> tolset;
  try {
    // Entry 0 records the statements without a name and entry i + 1 those naming complementarity
    // i. A default and a named statement thus never conflict.
    tolset.assign(n + 1, "nnn");
  } catch (const std::bad_alloc&) {
    return report_no_memory(kOptionsName, st);
  }
  // Plain, expression and variable defaults.
  std::array<float, 3> dflt{0.0f, 0.0f, 0.0f};
  for (const StatementKind& k : kKinds) {
    for (;;) {
      int64_t num = 0;
      CMGNCK(k.keyword, num, cm, st);
      if (trace_failed(st, kOptionsName)) return;
      if (num == 0) break;
      // A refused statement ends the routine with the status set. Named values already taken stay
      // in CPEACTOL and CPBACTOL, and the defaults are not filled in.
      if (!take_statement(k, num, tolset, dflt, cp, cm, st)) return;
    }
  }
  // The plain default is settled first because the other two fall back on it. With just
  // "complementarity expression_tolerance = 0.001 ;" entry 0 is "ynn", and dflt becomes 2.0E-5,
  // 0.001, 2.0E-5.
  if (tolset[0][2] == 'n') dflt[0] = kDefaultTolerance;
  if (tolset[0][0] == 'n') dflt[1] = dflt[0];
  if (tolset[0][1] == 'n') dflt[2] = dflt[0];
  for (std::size_t i = 0; i < n; ++i) {
    const std::string& set = tolset[i + 1];
    // A named statement of one kind leaves the other tolerance to the defaults: an entry "ynn"
    // keeps its own CPEACTOL and takes dflt[2] for CPBACTOL.
    if (set[0] == 'n' && set[2] == 'n') cp.CPEACTOL[i] = dflt[1];
    if (set[1] == 'n' && set[2] == 'n') cp.CPBACTOL[i] = dflt[2];
  }
}

}  // namespace morvick
