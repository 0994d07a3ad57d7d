#include "extra/argument_lists.h"

#include <algorithm>
#include <string>
#include <vector>

#include "extra/checking_context.h"
#include "extra/element_arguments.h"
#include "extra/index_ranges.h"
#include "extra/lexer.h"
#include "extra/name_lookups.h"
#include "extra/semantic_errors.h"
#include "extra/statement_reading.h"
#include "formulas/token_records.h"
#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/positions.h"
#include "runenv/text_helpers.h"
#include "tables/model_tables.h"
#include "tables/subsets.h"

namespace morvick {

namespace {

using Read = LexedToken;

// A report and its line.
void refuse(bool syntax, int64_t position, std::string_view line, std::string_view text,
            int32_t number, Status& st) {
  error_at(!syntax, position, st);
  if (st.failed()) return;
  explain(line, "", text, number, st);
}

void internal(std::string_view status_text, Status& st) { fail_checking(status_text, "KRSGA", st); }

// The set that argument n of the object requires; 0 when none.
int32_t expected_set(int32_t CVNO, char WHICH, int32_t n) {
  if (CVNO <= 0) return 0;
  const ZXINC1& c = zxinc1();
  if (WHICH == 'v') {
    if (n > c.VCNIND[at(CVNO)]) return 0;
    return c.VCSTN[at(c.VCSTNP[at(CVNO)] + n - 1)];
  }
  if (n > c.CSNIND[at(CVNO)]) return 0;
  return c.CSSTN[at(c.CSSTNP[at(CVNO)] + n - 1)];
}

}  // namespace

void KRSGA(std::string_view IGTYPE, int32_t CVNO, char WHICH, bool coverage_switch,
           bool quantifier_use_switch, ArgumentList& list, Status& st) {
  static constexpr std::pair<std::string_view, std::string_view> kKinds[] = {
      {"cs", "Coefficient declaration"}, {"vr", "Variable declaration"}, {"eq", "Equation"},
      {"fm", "Formula"},                 {"ud", "Update"},               {"rd", "Read statement"},
      {"wr", "Write statement"},         {"ds", "Display statement"}};
  std::string_view kind_text;
  for (const auto& [code, text] : kKinds)
    if (code == IGTYPE) kind_text = text;
  if (kind_text.empty()) return internal("E-Unexpected IGTYPE", st);
  if (WHICH != 'c' && WHICH != 'v' && WHICH != ' ') return internal("E-Unexpected WHICH", st);
  list = ArgumentList{};
  bool all_components = true;
  ExtraChecking& x = extra_checking();
  const ZXINC5& z = zxinc5();
  const ActiveIndices& a = x.active;
  const TokenArray target(x.records, "MMREC");
  std::vector<int32_t> chain(static_cast<std::size_t>(std::max(200, z.NUMSS)));
  const int32_t chain_size = static_cast<int32_t>(chain.size());
  const bool honour = x.STMPOSTSIM == 'n';
  const auto is_subset = [&](int32_t small, int32_t big, bool& found, Status& s) {
    int32_t level = 0;
    KRSMIS(small, big, honour, z.NUMSS, z.SSLTSN, z.SSBGSN, found, level, chain_size,
           "DSSDEC declared locally in KRSGA", 0, chain, s);
  };
  const auto write_token = [&](std::string_view type, int32_t value, Status& s) {
    int32_t used = 0;
    KRTTK1(0, target, x.NREC + 1, type, value, " ", used, s);
    x.NREC += used;
  };
  // The token after an argument, read ahead and given back.
  const auto look_ahead = [&](Read& r, Status& s) {
    KRSSRP(s);
    if (s.failed()) return;
    KRSNT2(0, r.cls, r.position, r.text, r.length, s);
    if (s.failed()) return;
    KRSRRP(s);
  };
  Read r;
  int64_t last_position = 0;
  KRSSRP(st);
  if (trace_failed(st, "KRSGA")) return;
  KRSNT2(0, r.cls, r.position, r.text, r.length, st);
  if (trace_failed(st, "KRSGA")) return;
  last_position = r.position;
  bool has_list = false;
  if (r.cls == 'e') {
    list.bad = true;
  } else {
    KRSRRP(st);
    if (trace_failed(st, "KRSGA")) return;
    has_list = r.cls == 'o' && r.view() == "(";
  }
  if (has_list) {
    int32_t state = 1;
    int32_t n = 0;
    for (;;) {
      KRSNT2(1, r.cls, r.position, r.text, r.length, st);
      if (trace_failed(st, "KRSGA")) return;
      last_position = r.position;
      const std::string_view token = r.view();
      const char* wrong_line = nullptr;
      bool wrong = r.cls == 'f' || r.cls == 'e';
      if (r.cls == 'f') list.end_of_statement = true;
      if (state == 1) {
        if (wrong || r.cls != 'o' || token != "(") return internal("E-Expected (", st);
        n = list.count = 1;
        state = 2;
        continue;
      }
      if (state == 2) {
        if (!wrong && r.cls != 'n' && r.cls != 'q') wrong = true;
        if (wrong) {
          wrong_line = " Expecting a set mapping, index or element name.";
        } else {
          const bool recorded = n <= kMaxArguments;
          int32_t entry = 0;
          if (r.cls == 'n') {
            bool found = false;
            GICFD(token, kMaxActiveIndices, a.names, 1, a.TPINSK, found, entry, st);
            if (trace_failed(st, "KRSGA")) return;
            if (!found) {
              entry = 0;
              const ZXINC1& c = zxinc1();
              bool object = false;
              char which = ' ', postsim = ' ';
              int32_t number = 0;
              KRSMCV(token, object, which, number, c.MMNCS, c.NUMCS, c.CSNAM, c.MMNVC, c.NUMVC,
                     c.VCNAM, postsim, st);
              if (trace_failed(st, "KRSGA")) return;
              if (object) {
                refuse(true, r.position, " Set Mappings not allowed in %t.", kind_text, 0, st);
                if (trace_failed(st, "KRSGA")) return;
                list.bad = true;
                return;
              }
              refuse(false, r.position, " Index is not active (or unknown set mapping).", "", 0,
                     st);
              if (trace_failed(st, "KRSGA")) return;
            }
          }
          if (recorded) {
            list.kinds[at(n)] = r.cls == 'n' ? 'i' : 'e';
            list.numbers[at(n)] = 0;
            list.sets[at(n)] = 0;
          } else if (n == kMaxArguments + 1) {
            refuse(false, r.position, " Number of arguments must not exceed %i.", "",
                   kMaxArguments, st);
            if (trace_failed(st, "KRSGA")) return;
          }
          const int32_t expected = recorded ? expected_set(CVNO, WHICH, n) : 0;
          if (r.cls == 'n' && recorded) {
            int32_t index_set = 0;
            if (entry > 0) {
              list.numbers[at(n)] = a.numbers[at(entry)];
              index_set = a.sets[at(entry)];
            }
            const int32_t number = list.numbers[at(n)];
            if (n >= 2 && number > 0) {
              bool repeated = false;
              for (int32_t k = 1; k < n; ++k)
                repeated = repeated || (list.kinds[at(k)] == 'i' && list.numbers[at(k)] == number);
              if (repeated) {
                refuse(false, r.position, " Repeated indices not allowed here.", "", 0, st);
                if (trace_failed(st, "KRSGA")) return;
              }
            }
            const std::string_view index_name =
                number > 0 ? sig(x.index_names[at(number)]) : std::string_view(" ");
            if (entry > 0) {
              KRSITCH(index_set, expected, 'i', index_name, x.STMPOSTSIM, r.position, st);
              if (trace_failed(st, "KRSGA")) return;
            }
            Read ahead;
            look_ahead(ahead, st);
            if (trace_failed(st, "KRSGA")) return;
            if (ahead.cls == 'o' && (ahead.view() == "+" || ahead.view() == "-")) {
              refuse(true, ahead.position, " Index offsets not allowed in %t.", kind_text, 0, st);
              if (trace_failed(st, "KRSGA")) return;
              list.bad = true;
              return;
            }
            if (CVNO >= 1 && index_set >= 1 && expected >= 1) {
              bool found = false;
              is_subset(index_set, expected, found, st);
              if (trace_failed(st, "KRSGA")) return;
              if (!found) {
                error_at(true, ahead.position, st);
                if (trace_failed(st, "KRSGA")) return;
                explain2(R"( Expected index "%t" to range over (a subset of) "%t".)", "",
                         index_name, sig(z.STNM[at(expected)]), st);
                if (trace_failed(st, "KRSGA")) return;
              } else if (coverage_switch && x.QXOK && all_components) {
                is_subset(expected, index_set, found, st);
                if (trace_failed(st, "KRSGA")) return;
                if (!found) all_components = false;
              }
            }
          } else if (r.cls == 'q') {
            const std::string name(token);
            if (all_blank(name)) {
              refuse(false, r.position, R"( Expected an element name between the quotes "".)",
                     "", 0, st);
              if (trace_failed(st, "KRSGA")) return;
            }
            Read ahead;
            look_ahead(ahead, st);
            if (trace_failed(st, "KRSGA")) return;
            if (ahead.cls == 'o' && (ahead.view() == "+" || ahead.view() == "-")) {
              refuse(true, ahead.position, " Integer offset not allowed after set element.", "",
                     0, st);
              if (trace_failed(st, "KRSGA")) return;
              list.bad = true;
              return;
            }
            if (coverage_switch) all_components = false;
            if (CVNO >= 1 && expected >= 1 && recorded) {
              int32_t element = 0, set = 0;
              KRSCEN(name, expected, element, set, x.STMPOSTSIM, ahead.position, st);
              if (trace_failed(st, "KRSGA")) return;
              list.numbers[at(n)] = element;
              list.sets[at(n)] = set;
            }
          }
          state = 3;
          continue;
        }
      } else if (state == 3) {
        if (!wrong && (r.cls != 'o' || (token != "," && token != ")"))) wrong = true;
        if (wrong) {
          wrong_line = " Expecting ',' or ')' to end an argument.";
        } else {
          if (x.NOERRX && n <= kMaxArguments) {
            if (list.kinds[at(n)] == 'i') {
              int32_t used = 0;
              KRTIO(0, target, x.NREC + 1, false, list.numbers[at(n)], 0, used, st);
              if (trace_failed(st, "KRSGA")) return;
              x.NREC += used;
            } else {
              write_token("el", list.numbers[at(n)], st);
              if (trace_failed(st, "KRSGA")) return;
              if (expected_set(CVNO, WHICH, n) >= 1 && list.sets[at(n)] >= 1) {
                write_token("st", list.sets[at(n)], st);
                if (trace_failed(st, "KRSGA")) return;
              }
            }
          }
          if (token == ")") break;
          n = ++list.count;
          state = 2;
          continue;
        }
      } else {
        return internal("E-Unexpected state", st);
      }
      // A wrong token ends the list.
      if (r.cls != 'e') {
        error_at(false, r.position, st);
        if (trace_failed(st, "KRSGA")) return;
      }
      explain(wrong_line, "", "", 0, st);
      if (trace_failed(st, "KRSGA")) return;
      list.bad = true;
      return;
    }
  }
  // The list as a whole.
  if (CVNO >= 1) {
    const ZXINC1& c = zxinc1();
    const int32_t declared = WHICH == 'v' ? c.VCNIND[at(CVNO)] : c.CSNIND[at(CVNO)];
    if (list.count != declared && list.count != 0) {
      error_at(true, x.read.RDCPOS, st);
      if (trace_failed(st, "KRSGA")) return;
      const int32_t inf = x.inf_unit;
      QXTOG(inf != 0 ? 'b' : 't', inf, " Expected %i argument(s), but found %i.", R"(\x)",
            R"(\x)", "", "", "", declared, list.count, 0.0f, 0.0f, st);
      if (trace_failed(st, "KRSGA")) return;
    }
  }
  if (coverage_switch) list.coverage = x.QXOK && all_components ? 'a' : 's';
  if (quantifier_use_switch && list.count <= kMaxArguments && a.TPINSK > 0) {
    for (int32_t e = 1; e <= a.TPINSK; ++e) {
      const int32_t number = a.numbers[at(e)];
      bool used = false;
      for (int32_t k = 1; k <= list.count; ++k)
        used = used || (list.kinds[at(k)] == 'i' && list.numbers[at(k)] == number);
      if (used) continue;
      const std::string name =
          number > 0 ? std::string(x.index_names[at(number)]) : std::string(12, ' ');
      refuse(false, last_position, " ALL index '%s' expected in one argument.", name, 0, st);
      if (trace_failed(st, "KRSGA")) return;
    }
  }
}

}  // namespace morvick
