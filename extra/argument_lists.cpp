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
#include "tables/model_set_view.h"
#include "tables/model_tables.h"
#include "tables/subsets.h"

namespace morvick {

namespace {

using Read = LexedToken;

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

// The reader of one argument list: the "(", then per argument an index or
// an element followed by "," or ")", then the checks of the list as a
// whole.  Every part gives false when KRSGA ends there (the status failed
// and traced, or the list refused as bad).
class ArgumentReader {
 public:
  ArgumentReader(std::string_view kind_text, int32_t CVNO, char WHICH, bool coverage_switch,
                 bool quantifier_use_switch, ArgumentList& list)
      : kind_text_(kind_text),
        CVNO_(CVNO),
        WHICH_(WHICH),
        coverage_switch_(coverage_switch),
        quantifier_use_switch_(quantifier_use_switch),
        list_(list) {}
  void run(Status& st);

 private:
  static constexpr std::string_view kName = "KRSGA";
  enum class Step { next, closed, stop };

  bool open_list(bool& has_list, Status& st);
  bool read_list(Status& st);
  Step at_open(bool wrong, Status& st);
  Step at_argument(bool wrong, Status& st);
  Step at_separator(bool wrong, Status& st);
  Step wrong_token(std::string_view line, Status& st);
  bool argument(Status& st);
  bool index_entry(int32_t& entry, Status& st);
  bool index_argument(int32_t entry, int32_t expected, Status& st);
  bool element_argument(int32_t expected, bool recorded, Status& st);
  bool offset_refused(Read& ahead, std::string_view line, std::string_view text, Status& st);
  bool argument_tokens(Status& st);
  bool argument_count(Status& st);
  bool quantifiers_used(Status& st);

  void is_subset(int32_t small, int32_t big, bool& found, Status& st) {
    int32_t level = 0;
    KRSMIS(small, big, /*honour_postsim=*/x_.STMPOSTSIM == 'n', model_set_view(), found, level,
           static_cast<int32_t>(chain_.size()), "DSSDEC declared locally in KRSGA",
           /*offset=*/0, chain_, st);
  }
  void write_token(std::string_view type, int32_t value, Status& st) {
    int32_t used = 0;
    KRTTK1(/*unit=*/0, target_, x_.NREC + 1, type, value, " ", used, st);
    x_.NREC += used;
  }
  // The token after an argument, read ahead and given back.
  void look_ahead(Read& r, Status& st) {
    KRSSRP(st);
    if (st.failed()) return;
    KRSNT2(/*line_flags=*/0, r.cls, r.position, r.text, r.length, st);
    if (st.failed()) return;
    KRSRRP(st);
  }

  const std::string_view kind_text_;
  const int32_t CVNO_;
  const char WHICH_;
  const bool coverage_switch_, quantifier_use_switch_;
  ArgumentList& list_;
  ExtraChecking& x_ = extra_checking();
  const ZXINC5& z_ = zxinc5();
  const ActiveIndices& a_ = x_.active;
  const TokenArray target_{x_.records, "MMREC"};
  std::vector<int32_t> chain_ =
      std::vector<int32_t>(static_cast<std::size_t>(std::max(200, z_.NUMSS)));
  bool all_components_ = true;
  Read r_;
  int64_t last_position_ = 0;
  int32_t state_ = 1;
  int32_t n_ = 0;  // the argument being read
};

// The token after the object: "(" starts a list (given back to be read
// again), the end of the statement makes the list bad.
bool ArgumentReader::open_list(bool& has_list, Status& st) {
  KRSSRP(st);
  if (trace_failed(st, kName)) return false;
  KRSNT2(/*line_flags=*/0, r_.cls, r_.position, r_.text, r_.length, st);
  if (trace_failed(st, kName)) return false;
  last_position_ = r_.position;
  has_list = false;
  if (r_.cls == 'e') {
    list_.bad = true;
    return true;
  }
  KRSRRP(st);
  if (trace_failed(st, kName)) return false;
  has_list = r_.cls == 'o' && r_.view() == "(";
  return true;
}

// The list's tokens up to its ")"; false when KRSGA ends before it.
bool ArgumentReader::read_list(Status& st) {
  for (;;) {
    KRSNT2(/*line_flags=*/1, r_.cls, r_.position, r_.text, r_.length, st);
    if (trace_failed(st, kName)) return false;
    last_position_ = r_.position;
    const bool wrong = r_.cls == 'f' || r_.cls == 'e';
    if (r_.cls == 'f') list_.end_of_statement = true;
    Step step = Step::stop;
    if (state_ == 1) {
      step = at_open(wrong, st);
    } else if (state_ == 2) {
      step = at_argument(wrong, st);
    } else if (state_ == 3) {
      step = at_separator(wrong, st);
    } else {
      internal("E-Unexpected state", st);
    }
    if (step != Step::next) return step == Step::closed;
  }
}

ArgumentReader::Step ArgumentReader::at_open(bool wrong, Status& st) {
  if (wrong || r_.cls != 'o' || r_.view() != "(") {
    internal("E-Expected (", st);
    return Step::stop;
  }
  n_ = list_.count = 1;
  state_ = 2;
  return Step::next;
}

ArgumentReader::Step ArgumentReader::at_argument(bool wrong, Status& st) {
  if (wrong || (r_.cls != 'n' && r_.cls != 'q'))
    return wrong_token(" Expecting a set mapping, index or element name.", st);
  if (!argument(st)) return Step::stop;
  state_ = 3;
  return Step::next;
}

ArgumentReader::Step ArgumentReader::at_separator(bool wrong, Status& st) {
  const std::string_view token = r_.view();
  if (wrong || r_.cls != 'o' || (token != "," && token != ")"))
    return wrong_token(" Expecting ',' or ')' to end an argument.", st);
  if (!argument_tokens(st)) return Step::stop;
  if (token == ")") return Step::closed;
  n_ = ++list_.count;
  state_ = 2;
  return Step::next;
}

// A wrong token ends the list.
ArgumentReader::Step ArgumentReader::wrong_token(std::string_view line, Status& st) {
  if (r_.cls != 'e') {
    error_at(false, r_.position, st);
    if (trace_failed(st, kName)) return Step::stop;
  }
  explain(line, "", "", 0, st);
  if (trace_failed(st, kName)) return Step::stop;
  list_.bad = true;
  return Step::stop;
}

// One argument: an index (a name) or an element (in quotes), recorded up
// to the most arguments an object has.
bool ArgumentReader::argument(Status& st) {
  const bool recorded = n_ <= kMaxArguments;
  int32_t entry = 0;
  if (r_.cls == 'n' && !index_entry(entry, st)) return false;
  if (recorded) {
    list_.kinds[at(n_)] = r_.cls == 'n' ? 'i' : 'e';
    list_.numbers[at(n_)] = 0;
    list_.sets[at(n_)] = 0;
  } else if (n_ == kMaxArguments + 1) {
    error_at(/*semantic=*/true, r_.position,
             {.piece1 = " Number of arguments must not exceed %i.", .int1 = kMaxArguments}, st);
    if (trace_failed(st, kName)) return false;
  }
  const int32_t expected = recorded ? expected_set(CVNO_, WHICH_, n_) : 0;
  if (r_.cls == 'n' && recorded) return index_argument(entry, expected, st);
  if (r_.cls == 'q') return element_argument(expected, recorded, st);
  return true;
}

// The active index of the name (0 when there is none, reported); a set
// mapping is refused in an argument list.
bool ArgumentReader::index_entry(int32_t& entry, Status& st) {
  const std::string_view token = r_.view();
  bool found = false;
  GICFD(token, kMaxActiveIndices, a_.names, /*first=*/1, a_.TPINSK, found, entry, st);
  if (trace_failed(st, kName)) return false;
  if (found) return true;
  entry = 0;
  const bool object = model_object(token, st).found;
  if (trace_failed(st, kName)) return false;
  if (object) {
    error_at(/*semantic=*/false, r_.position,
             {.piece1 = " Set Mappings not allowed in %t.", .text1 = kind_text_}, st);
    if (trace_failed(st, kName)) return false;
    list_.bad = true;
    return false;
  }
  error_at(/*semantic=*/true, r_.position,
           {.piece1 = " Index is not active (or unknown set mapping)."}, st);
  return !trace_failed(st, kName);
}

// An index argument: not repeated, without offset, ranging over (a subset
// of) the set the argument requires; an index over a proper subset leaves
// components uncovered.
bool ArgumentReader::index_argument(int32_t entry, int32_t expected, Status& st) {
  int32_t index_set = 0;
  if (entry > 0) {
    list_.numbers[at(n_)] = a_.numbers[at(entry)];
    index_set = a_.sets[at(entry)];
  }
  const int32_t number = list_.numbers[at(n_)];
  if (n_ >= 2 && number > 0) {
    bool repeated = false;
    for (int32_t k = 1; k < n_; ++k)
      repeated = repeated || (list_.kinds[at(k)] == 'i' && list_.numbers[at(k)] == number);
    if (repeated) {
      error_at(/*semantic=*/true, r_.position, {.piece1 = " Repeated indices not allowed here."},
               st);
      if (trace_failed(st, kName)) return false;
    }
  }
  const std::string_view index_name =
      number > 0 ? sig(x_.index_names[at(number)]) : std::string_view(" ");
  if (entry > 0) {
    KRSITCH(index_set, expected, 'i', index_name, x_.STMPOSTSIM, r_.position, st);
    if (trace_failed(st, kName)) return false;
  }
  Read ahead;
  if (!offset_refused(ahead, " Index offsets not allowed in %t.", kind_text_, st)) return false;
  if (CVNO_ < 1 || index_set < 1 || expected < 1) return true;
  bool found = false;
  is_subset(index_set, expected, found, st);
  if (trace_failed(st, kName)) return false;
  if (!found) {
    error_at(/*semantic=*/true, ahead.position,
             {.piece1 = R"( Expected index "%t" to range over (a subset of) "%t".)",
              .text1 = index_name,
              .text2 = sig(z_.STNM[at(expected)])},
             st);
    return !trace_failed(st, kName);
  }
  if (coverage_switch_ && x_.QXOK && all_components_) {
    is_subset(expected, index_set, found, st);
    if (trace_failed(st, kName)) return false;
    if (!found) all_components_ = false;
  }
  return true;
}

// An element argument: a name between the quotes, without offset, an
// element of the set the argument requires.
bool ArgumentReader::element_argument(int32_t expected, bool recorded, Status& st) {
  const std::string name(r_.view());
  if (all_blank(name)) {
    error_at(/*semantic=*/true, r_.position,
             {.piece1 = R"( Expected an element name between the quotes "".)"}, st);
    if (trace_failed(st, kName)) return false;
  }
  Read ahead;
  if (!offset_refused(ahead, " Integer offset not allowed after set element.", "", st))
    return false;
  if (coverage_switch_) all_components_ = false;
  if (CVNO_ >= 1 && expected >= 1 && recorded) {
    int32_t element = 0, set = 0;
    KRSCEN(name, expected, element, set, x_.STMPOSTSIM, ahead.position, st);
    if (trace_failed(st, kName)) return false;
    list_.numbers[at(n_)] = element;
    list_.sets[at(n_)] = set;
  }
  return true;
}

// The token after the argument read ahead; an offset ("+" or "-") there is
// refused and makes the list bad.
bool ArgumentReader::offset_refused(Read& ahead, std::string_view line, std::string_view text,
                                    Status& st) {
  look_ahead(ahead, st);
  if (trace_failed(st, kName)) return false;
  if (ahead.cls != 'o' || (ahead.view() != "+" && ahead.view() != "-")) return true;
  error_at(/*semantic=*/false, ahead.position, {.piece1 = line, .text1 = text}, st);
  if (trace_failed(st, kName)) return false;
  list_.bad = true;
  return false;
}

// The tokens of the argument just read: an index, or an element and its
// set where the object requires one.
bool ArgumentReader::argument_tokens(Status& st) {
  if (!x_.NOERRX || n_ > kMaxArguments) return true;
  if (list_.kinds[at(n_)] == 'i') {
    int32_t used = 0;
    KRTIO(/*unit=*/0, target_, x_.NREC + 1, /*pointer=*/false, list_.numbers[at(n_)],
          /*offset=*/0, used, st);
    if (trace_failed(st, kName)) return false;
    x_.NREC += used;
    return true;
  }
  write_token("el", list_.numbers[at(n_)], st);
  if (trace_failed(st, kName)) return false;
  if (expected_set(CVNO_, WHICH_, n_) >= 1 && list_.sets[at(n_)] >= 1) {
    write_token("st", list_.sets[at(n_)], st);
    if (trace_failed(st, kName)) return false;
  }
  return true;
}

// As many arguments as the object has, or none.
bool ArgumentReader::argument_count(Status& st) {
  if (CVNO_ < 1) return true;
  const ZXINC1& c = zxinc1();
  const int32_t declared = WHICH_ == 'v' ? c.VCNIND[at(CVNO_)] : c.CSNIND[at(CVNO_)];
  if (list_.count == declared || list_.count == 0) return true;
  error_at(
      /*semantic=*/true, x_.read.RDCPOS,
      {.piece1 = " Expected %i argument(s), but found %i.", .int1 = declared, .int2 = list_.count},
      st);
  return !trace_failed(st, kName);
}

// Every active ALL index used in one of the arguments.
bool ArgumentReader::quantifiers_used(Status& st) {
  if (!quantifier_use_switch_ || list_.count > kMaxArguments || a_.TPINSK <= 0) return true;
  for (int32_t e = 1; e <= a_.TPINSK; ++e) {
    const int32_t number = a_.numbers[at(e)];
    bool used = false;
    for (int32_t k = 1; k <= list_.count; ++k)
      used = used || (list_.kinds[at(k)] == 'i' && list_.numbers[at(k)] == number);
    if (used) continue;
    const std::string name =
        number > 0 ? std::string(x_.index_names[at(number)]) : std::string(12, ' ');
    error_at(/*semantic=*/true, last_position_,
             {.piece1 = " ALL index '%s' expected in one argument.", .text1 = name}, st);
    if (trace_failed(st, kName)) return false;
  }
  return true;
}

void ArgumentReader::run(Status& st) {
  list_ = ArgumentList{};
  bool has_list = false;
  if (!open_list(has_list, st)) return;
  if (has_list && !read_list(st)) return;
  if (!argument_count(st)) return;
  if (coverage_switch_) list_.coverage = x_.QXOK && all_components_ ? 'a' : 's';
  quantifiers_used(st);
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
  ArgumentReader(kind_text, CVNO, WHICH, coverage_switch, quantifier_use_switch, list).run(st);
}

}  // namespace morvick
