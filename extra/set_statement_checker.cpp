// The xset statement: its checker, a state machine over the lexer's tokens
// that enters the new set in the set tables and writes its element names on
// the element-name scratch file, and the writer of its set action.
#include "extra/set_statement_checker.h"

#include <limits>
#include <string>
#include <string_view>

#include "extra/checking_context.h"
#include "extra/lexer.h"
#include "extra/semantic_errors.h"
#include "extra/statement_reading.h"
#include "help/manual_refs.h"
#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/placeholder.h"
#include "runenv/text_array.h"
#include "runenv/text_helpers.h"
#include "tables/model_tables.h"
#include "tables/pass_flags.h"
#include "tables/pass_records.h"
#include "tables/set_expressions.h"

namespace morvick {

namespace {

constexpr std::string_view kName = "KRSST";
constexpr int64_t kMaxPosition = std::numeric_limits<int32_t>::max();

std::size_t at(int32_t k) { return static_cast<std::size_t>(k - 1); }

// One token of the lexer.
struct Token {
  char cls = ' ';
  int64_t position = 0;
  std::string text = std::string(kTokenWidth, ' ');
  int32_t length = 0;
  std::string_view view() const { return {text.data(), static_cast<std::size_t>(length)}; }
  bool is(std::string_view delimiter) const { return cls == 'o' && view() == delimiter; }
};

// Whether token is the word, without regard to case.
bool is_word(const Token& t, std::string_view word) {
  if (t.cls != 'n' && t.cls != 'o') return false;
  bool equal = false;
  Status ignored;
  ICCHEQ(t.view(), word, equal, ignored);
  return equal;
}

// An explanation with two integers (QXTOG destination "b").
void explain_numbers(std::string_view piece1, std::string_view piece2, std::string_view text,
                     int32_t int1, int32_t int2, Status& st) {
  const int32_t inf = extra_checking().inf_unit;
  QXTOG(inf != 0 ? 'b' : 't', inf, piece1, piece2, R"(\x)", text, "", "", int1, int2, 0.0f,
        0.0f, st);
}

// The digits of value, padded with leading zeros to width.
std::string digits(int32_t value, std::size_t width) {
  std::string d = std::to_string(value);
  if (d.size() < width) d.insert(0, width - d.size(), '0');
  return d;
}

class SetChecker {
 public:
  SetChecker(bool& eof, CheckedSet& out, Status& st)
      : eof_(eof), out_(out), st_(st), x_(extra_checking()), z_(zxinc5()), c_(zxinc1()) {}

  void run() {
    numst0_ = z_.NUMST;
    numss0_ = z_.NUMSS;
    numig0_ = z_.NUMIG;
    s_ = z_.NUMST + 1;
    eof_ = false;
    out_ = CheckedSet{};
    if (!enter()) return;
    loop();
    leave();
  }

 private:
  // Entry: the new set's entry cleared and the expression counts zeroed.
  bool enter() {
    if (x_.ELTUN == 0) {
      fail_checking("E-Expect ELTUN nonzero", kName, st_);
      return false;
    }
    if (s_ > z_.MMNST) {
      INCPAR(s_, z_.MMNST, "MMNST", st_);
      PERET(kName);
      return false;
    }
    z_.STNM.assign(at(s_), "");
    z_.STLB.assign(at(s_), "");
    z_.ELAD[at(s_)] = 0;
    z_.SZUB[at(s_)] = 0;
    z_.STELST[at(s_)] = 'u';
    z_.STTP[at(s_)] = 'n';
    KVBAS1& b = kvbas1();
    if (b.DimNTermsSetExp < s_) {
      QXTO2I("NUMST=%i, DimNTermsSetExp=%i", R"(\x)", z_.NUMST, b.DimNTermsSetExp, st_);
      fail_checking("E-DimNTermsSetExp is too small", kName, st_);
      return false;
    }
    if (b.DimNumSetSingleton < s_) {
      fail_checking("E-DimNumSetSingleton is too small", kName, st_);
      return false;
    }
    b.NTermsSetExp[at(s_)] = 0;
    b.NumSetSingleton[at(s_)] = 0;
    return true;
  }

  void loop() {
    bool read_next = true;
    for (;;) {
      if (read_next) {
        KRSNT2(0, t_.cls, t_.position, t_.text, t_.length, st_);
        if (trace_failed(st_, kName)) return;
        if (t_.cls == 'f') {
          eof_ = true;
          return syntax_error();
        }
        if (t_.cls == 'e') return expectation();
      }
      read_next = true;
      bool done = false;
      switch (state_) {
        case 1: done = state_name(); break;
        case 2: done = state_after_name(read_next); break;
        case 3: done = state_size(read_next); break;
        case 4: done = state_element(); break;
        case 5: done = state_separator(); break;
        case 7: done = state_after_size(read_next); break;
        case 8: done = state_size_coefficient(); break;
        case 12: done = state_elements_word(); break;
        case 13:
          // KRSLOC, the location clause of READ ELEMENTS, is the READ and
          // WRITE checker's; until it lands the clause cannot be checked.
          not_yet_built("KRSLOC", st_);
          PERET(kName);
          return;
        case 20:
          if (!t_.is(";")) return syntax_error();
          return end_of_statement();
        case 22: done = state_qualifier(); break;
        case 23: done = state_qualifier_end(); break;
        default:
          fail_checking("E-Unexpected state", kName, st_);
          return;
      }
      if (done || st_.failed()) return;
    }
  }

  // ---- Reports -------------------------------------------------------

  void report(bool semantic, int64_t position) {
    CheckedStatement where = x_.statement;
    where.position = position;
    if (semantic) {
      KRSME2(where, st_);
    } else {
      KRSSE2(where, st_);
    }
  }
  bool failed() { return trace_failed(st_, kName); }

  // The syntax error of the current state at the current token; checking
  // of the statement ends.
  void syntax_error() {
    report(false, t_.position);
    if (failed()) return;
    expectation();
  }
  // The state's expectation text (for a bad token the lexer reported).
  void expectation() {
    std::string_view text;
    const bool n = z_.STTP[at(s_)] == 'n';
    switch (state_) {
      case 1: text = qualifier_done_ ? "Expecting set name." : "Expecting set name or '('."; break;
      case 2:
        text = maximum_   ? "Expecting 'SIZE'."
               : labelled_ ? "Expecting 'MAXIMUM', 'SIZE' or '('."
                           : "Looking for information, 'MAXIMUM', 'SIZE' or '('.";
        break;
      case 3: text = maximum_ ? "Expecting set maximum size." : "Expecting set size."; break;
      case 4:
        text = count_ == 0 ? R"x(Expecting a set element name [or ")" if defining empty set].)x"
                           : "Expecting a set element name.";
        break;
      case 5: text = "Expecting ',' or '-' or ')' as part of list of fixed set elements."; break;
      case 7:
        if (n) {
          text = maximum_ ? "Expecting 'SIZE <coef>' or 'READ ELEMENTS FROM ...'."
                          : "Expecting ';' or 'READ ELEMENTS FROM ...'.";
        } else {
          text = maximum_ ? "Expecting '(', 'SIZE <coef>' or 'READ ELEMENTS FROM ...'."
                          : "Expecting '(', ';' or 'READ ELEMENTS FROM ...'.";
        }
        break;
      case 8: text = "Expecting integer coefficient name."; break;
      case 12: text = "Expecting 'ELEMENTS'."; break;
      case 13:
        text = R"(Expecting 'FROM FILE <file> HEADER "<header>"' or 'FROM TERMINAL'.)";
        break;
      case 20: text = R"(Expecting ";" to end a SET statement.)"; break;
      case 22: text = "Expecting a SET qualifier 'INTERTEMPORAL' or 'NON_INTERTEMPORAL'."; break;
      case 23: text = R"x(Expecting ")" to end SET qualifier.)x"; break;
      default:
        fail_checking("E-Unexpected message state", kName, st_);
        return;
    }
    std::string line(75, ' ');
    fassign(line, text);
    explain("%s", "", line, 0, st_);
    failed();
  }

  // A semantic error at position with one explanation; checking goes on.
  bool semantic(int64_t position, std::string_view piece1, std::string_view piece2,
                std::string_view text = "", int32_t number = 0) {
    report(true, position);
    if (failed()) return true;
    explain(piece1, piece2, text, number, st_);
    return failed();
  }

  // ---- States --------------------------------------------------------

  // State 1: the set name, or "(" before a qualifier.
  bool state_name() {
    if (t_.is("(") && !qualifier_done_ && !qualifier_given_) {
      state_ = 22;
      return false;
    }
    if (t_.cls == 'n' || t_.cls == 'd') {
      bool valid = false;
      std::string message(128, ' ');
      QXCHNAME("set", t_.view(), false, valid, message, st_);
      if (failed()) return true;
      if (!valid) {
        report(false, t_.position);
        if (failed()) return true;
        explain(" %t", "", message, 0, st_);
        if (failed()) return true;
      }
      if (x_.SEMCHK) {
        bool found = false;
        int32_t index = 0;
        GICFD(t_.view(), z_.MMNST, z_.STNM, 1, z_.NUMST, found, index, st_);
        if (failed()) return true;
        if (found && semantic(t_.position, " This has already been used as a set.", "")) return true;
        z_.STNM.assign(at(s_), t_.view().substr(0, 12));
      }
      labelled_ = false;
      maximum_ = false;
      state_ = 2;
      return false;
    }
    if (t_.cls == 'o') {
      report(false, t_.position);
      if (failed()) return true;
      explain2(" %t is reserved as an operator.", " It cannot be used as a SET name.", t_.view(),
               "", st_);
      if (failed()) return true;
      QXMANREF_MANREFTT("qxd2.4.2.1", "[See Section 4.2.1 of QXD-2.]", st_);
      failed();
      return true;
    }
    syntax_error();
    return true;
  }

  // States 22 and 23: the qualifier between brackets.
  bool state_qualifier() {
    if (t_.cls != 'n') {
      syntax_error();
      return true;
    }
    state_ = 23;
    if (!x_.SEMCHK) return false;
    char& type = z_.STTP[at(s_)];
    if (is_word(t_, "INTERTEMPORAL")) {
      type = 'i';
      qualifier_given_ = true;
    } else if (is_word(t_, "NON_INTERTEMPORAL")) {
      type = 'n';
      qualifier_given_ = true;
    } else {
      type = 'u';
      return semantic(t_.position, " Unexpected SET qualifier. Expected 'INTERTEMPORAL' or",
                      " 'NON_INTERTEMPORAL'.");
    }
    return false;
  }
  bool state_qualifier_end() {
    if (!t_.is(")")) {
      syntax_error();
      return true;
    }
    qualifier_done_ = true;
    state_ = 1;
    return false;
  }

  // State 2: after the name.
  bool state_after_name(bool& read_next) {
    if (t_.cls == 'i' && !maximum_) {
      if (!labelled_) {
        z_.STLB.assign(at(s_), t_.view().substr(0, 80));
        labelled_ = true;
        return false;
      }
      report(false, t_.position);
      if (failed()) return true;
      explain(" More than one lot of information given.  All but the first are ignored.", "",
              "", 0, st_);
      return failed();
    }
    if (maximum_ && !is_word(t_, "SIZE")) {
      syntax_error();
      return true;
    }
    if (t_.cls == 'n') {
      if (is_word(t_, "SIZE")) {
        if (!maximum_) out_.SZST = 'f';
        state_ = 3;
      } else if (is_word(t_, "MAXIMUM")) {
        maximum_ = true;
      } else if (x_.set_parser_switch) {
        syntax_error();
        return true;
      } else {
        state_ = 7;
        read_next = false;
      }
      return false;
    }
    if (t_.is("(")) {
      if (z_.STTP[at(s_)] == 'i') {
        KRSSRP(st_);
        if (failed()) return true;
        Token ahead;
        for (int k = 0; k < 2 && !st_.failed(); ++k)
          KRSNT2(0, ahead.cls, ahead.position, ahead.text, ahead.length, st_);
        if (failed()) return true;
        KRSRRP(st_);
        if (failed()) return true;
        if (ahead.is("[")) {
          if (x_.set_parser_switch) {
            syntax_error();
            return true;
          }
          state_ = 7;
          read_next = false;
          return false;
        }
      }
      out_.SZST = 'f';
      z_.STELST[at(s_)] = 'f';
      count_ = 0;
      range_pending_ = false;
      state_ = 4;
      return false;
    }
    if (t_.is("=")) return equality();
    syntax_error();
    return true;
  }

  // "=" after the name: a set defined by a condition is refused here; the
  // other forms (equality, products, ranked sets, set expressions) are
  // states of their own.
  bool equality() {
    KRSSRP(st_);
    if (failed()) return true;
    int32_t bad = 0;
    int32_t found = 0;
    KRSIQ(3, bad, found, st_);
    if (failed() || bad != 0) return true;
    KRSRRP(st_);
    if (failed()) return true;
    if (found != 0) {
      out_.condition = true;
      report(true, t_.position);
      if (failed()) return true;
      explain2(" At present, sets defined by %s", R"(\n  allowed in "extra" statements (that is, those on %s).)",
               "a condition are not", "a Command file", st_);
      failed();
      return true;
    }
    not_yet_built("KRSST set equality, products, ranked sets and set expressions", st_);
    PERET(kName);
    return true;
  }

  // State 3: the size after SIZE.
  bool state_size(bool& read_next) {
    if (t_.cls == 'd') {
      int32_t value = 0;
      if (t_.length >= 10) {
        report(false, t_.position);
        if (failed()) return true;
        explain(" Set sizes are restricted to %i characters.", "", "", 9, st_);
        if (failed()) return true;
      } else if (x_.SEMCHK) {
        QXCHTI(t_.view(), value, st_);
        if (failed()) return true;
        if (value == 0 && semantic(t_.position, " At present, size zero is not allowed.", ""))
          return true;
      }
      if (x_.SEMCHK) z_.SZUB[at(s_)] = value;
      state_ = 7;
      return false;
    }
    if (t_.cls == 'r') {
      report(false, t_.position);
      if (failed()) return true;
      explain(" Set sizes cannot contain a decimal point.", "", "", 0, st_);
      failed();
      return true;
    }
    if (t_.cls == 'n' && !x_.set_parser_switch) {
      out_.SZST = 'c';
      state_ = 8;
      read_next = false;
      return false;
    }
    syntax_error();
    return true;
  }

  // State 8: the integer coefficient of SIZE <coefficient>.
  bool state_size_coefficient() {
    if (t_.cls != 'n') {
      syntax_error();
      return true;
    }
    state_ = 20;
    if (!x_.SEMCHK) return false;
    bool found = false;
    int32_t cs = 0;
    GICFD(t_.view(), c_.MMNCS, c_.CSNAM, 1, c_.NUMCS, found, cs, st_);
    if (failed()) return true;
    if (!found) return semantic(t_.position, " Unknown coefficient.", "");
    out_.coefficients[0] = cs;
    if (c_.CSTP[at(cs)] != 'i')
      return semantic(t_.position, " This is not an integer coefficient.", "");
    if (c_.CSNIND[at(cs)] != 0)
      return semantic(t_.position, " Set size coefficients must have no arguments.", "");
    if (c_.CSDIF[at(cs)] != 0 && x_.CURPOSTSIM != 'y')
      return semantic(t_.position, " Set size coefficients must be parameters.", "");
    return false;
  }

  // State 7: after the size (or after the name).
  bool state_after_size(bool& read_next) {
    const char type = z_.STTP[at(s_)];
    if (type == 'i') {
      if (is_word(t_, "READ")) {
        report(false, t_.position);
        if (failed()) return true;
        explain(R"( "READ ELEMENTS" is not allowed for intertemporal sets.)", "", "", 0, st_);
        if (failed()) return true;
        QXMANREF_MANREFTT("qxd2.3.1", "[See Section 3.1 of QXD-2.]", st_);
        failed();
        return true;
      }
      if (t_.is("(")) return intertemporal();
      syntax_error();
      return true;
    }
    if (type == 'u' && t_.is("(")) return intertemporal();
    if (t_.is(";") && !maximum_) {
      state_ = 20;
      read_next = false;
      return false;
    }
    if (is_word(t_, "READ")) {
      z_.STELST[at(s_)] = 'r';
      if (out_.SZST != 'f') out_.SZST = 'e';
      state_ = 12;
      return false;
    }
    if (maximum_ && is_word(t_, "SIZE")) {
      out_.SZST = 'c';
      state_ = 8;
      return false;
    }
    syntax_error();
    return true;
  }

  bool intertemporal() {
    not_yet_built("KRSST intertemporal element specifications", st_);
    PERET(kName);
    return true;
  }

  // State 12: READ ELEMENTS.
  bool state_elements_word() {
    int32_t not_found = 0;
    KRSXW(t_.view(), t_.cls, t_.position, "ELEMENTS", not_found, st_);
    if (failed() || not_found != 0) return true;
    state_ = 13;
    return false;
  }

  // ---- Explicit element lists ----------------------------------------

  // Writes name as element number count_ + 1 of the new set.
  bool store(std::string_view name, int64_t position) {
    if (count_ + 1 > kMaxFormedElements || kvtpei().NEL + count_ + 1 > kMaxPosition) {
      if (!too_many_) {
        too_many_ = true;
        if (semantic(position, " Too many set elements to form here; at most %i are allowed.",
                     "", "", static_cast<int32_t>(room())))
          return true;
      }
      return false;
    }
    ++count_;
    std::string record(12, ' ');
    fassign(record, name.substr(0, 12));
    KRPTRC(x_.ELTUN, static_cast<int32_t>(kvtpei().NEL + count_), record, st_);
    return failed();
  }
  int64_t room() const {
    return std::min<int64_t>(kMaxFormedElements, kMaxPosition - kvtpei().NEL);
  }

  // State 4: an element name, or ")" ending an empty list.
  bool state_element() {
    if (t_.is(")") && count_ == 0 && !range_pending_ && !comma_seen_) {
      z_.SZUB[at(s_)] = 0;
      state_ = 20;
      return false;
    }
    bool letters = t_.cls == 'o' && t_.length > 0;
    for (char ch : t_.view()) letters = letters && QXISLT(ch);
    if (t_.cls != 'n' && t_.cls != 'd' && !letters) {
      syntax_error();
      return true;
    }
    bool valid = false;
    std::string message(128, ' ');
    QXCHNAME("set element", t_.view(), false, valid, message, st_);
    if (failed()) return true;
    if (!valid) {
      report(false, t_.position);
      if (failed()) return true;
      explain(" %t", "", message, 0, st_);
      if (failed()) return true;
    }
    state_ = 5;
    if (!x_.SEMCHK) return false;
    if (range_pending_) return range(t_.view());
    if (store(t_.view(), t_.position)) return true;
    previous_ = std::string(t_.view());
    return false;
  }

  // State 5: a separator or the end of the list.
  bool state_separator() {
    if (t_.is(",")) {
      range_pending_ = false;
      comma_seen_ = true;
      state_ = 4;
      return false;
    }
    if (t_.is("-")) {
      range_pending_ = true;
      dash_ = t_.position;
      state_ = 4;
      return false;
    }
    if (t_.is(")")) {
      z_.SZUB[at(s_)] = static_cast<int32_t>(count_);
      state_ = 20;
      if (comma_seen_ && x_.SEMCHK) return duplicates();
      return false;
    }
    syntax_error();
    return true;
  }

  // A numbered range from the previous element name to last.
  bool range(std::string_view last) {
    const std::string_view first = previous_;
    std::size_t stem = 0;
    while (stem < first.size() && stem < last.size() && first[stem] == last[stem]) ++stem;
    if (stem == 0)
      return semantic(dash_, " Element names before and after this have no common stem.", "");
    while (stem > 0 && QXISDG(first[stem - 1])) --stem;
    if (stem == first.size() || stem == last.size())
      return semantic(dash_, " Expected at least one digit after common stem in names",
                      " before and after this.");
    const std::string_view d1 = first.substr(stem);
    const std::string_view d2 = last.substr(stem);
    for (std::string_view d : {d1, d2})
      for (char ch : d)
        if (!QXISDG(ch))
          return semantic(dash_, " Expected digits only after common stem in names",
                          " before and after this.");
    if (d1.size() > static_cast<std::size_t>(kMaxRangeDigits) ||
        d2.size() > static_cast<std::size_t>(kMaxRangeDigits))
      return semantic(dash_, " After the common stem, at most %i digits are allowed.", "", "",
                      kMaxRangeDigits);
    int32_t n1 = 0;
    int32_t n2 = 0;
    QXCHTI(d1, n1, st_);
    if (failed()) return true;
    QXCHTI(d2, n2, st_);
    if (failed()) return true;
    if (n1 >= n2)
      return semantic(dash_, " After the common stem, expected first integer to be less",
                      " than the second.");
    const std::size_t w1 = d1.size();
    const std::size_t w2 = d2.size();
    if (w2 < w1 || (w1 < w2 && ((d1[0] == '0' && w1 > 1) || d2[0] == '0'))) {
      const std::string s(first.substr(0, stem));
      const std::string a = std::to_string(n1);
      const std::string b = std::to_string(n2);
      std::string line = "   Expected '" + s + a + " - " + s + b + "'";
      if (a.size() < b.size())
        line += " or '" + s + digits(n1, b.size()) + " - " + s + b + "'";
      std::string field(75, ' ');
      fassign(field, line);
      if (semantic(dash_, " Digits before and after the common stem do not match.", "")) return true;
      explain("%s", "", field, 0, st_);
      return failed();
    }
    if (count_ + (static_cast<int64_t>(n2) - n1) > room()) {
      too_many_ = true;
      return semantic(dash_, " Too many set elements to form here; at most %i are allowed.", "",
                      "", static_cast<int32_t>(room()));
    }
    const std::string s(first.substr(0, stem));
    for (int64_t k = static_cast<int64_t>(n1) + 1; k <= n2; ++k) {
      const std::string name = s + digits(static_cast<int32_t>(k), w1 == w2 ? w1 : 0);
      if (store(name, dash_)) return true;
    }
    return false;
  }

  // The names of a list with commas, checked for a repeat ignoring case.
  bool duplicates() {
    if (count_ < 2) return false;
    const int32_t n = static_cast<int32_t>(count_);
    TextArray names(static_cast<std::size_t>(n), 12);
    std::string name(12, ' ');
    for (int32_t k = 1; k <= n; ++k) {
      KRGTRC(x_.ELTUN, static_cast<int32_t>(kvtpei().NEL + k), name, st_);
      if (failed()) return true;
      names.assign(at(k), name);
    }
    bool found = false;
    int32_t i = 0;
    int32_t j = 0;
    QXCDA("first", n, names, true, found, i, j, st_);
    if (failed() || !found) return st_.failed();
    report(true, t_.position);
    if (failed()) return true;
    explain_numbers(R"( The same name (ignoring case) "%t" has been used for)",
                    R"(\n  element numbers %i and %i in this set.)", names[at(i)], i, j, st_);
    return failed();
  }

  // ---- The end ---------------------------------------------------------

  void end_of_statement() {
    if (!x_.SEMCHK) return;
    if (x_.QXOK && z_.STTP[at(s_)] == 'i') {
      intertemporal();
      return;
    }
    if (x_.QXOK) {
      for (int32_t cs : {out_.coefficients[0], out_.STISCN, out_.STIECN}) {
        if (cs <= 0 || c_.CSOW[at(cs)] == 0) continue;
        report(true, t_.position);
        if (failed()) return;
        explain2(" Coefficient '%t' cannot be used %s",
                 R"(\n  an "extra" set since it is not in memory.)", c_.CSNAM[at(cs)],
                 "in the definition of", st_);
        if (failed()) return;
      }
    }
    if (!x_.QXOK) return;
    z_.NUMST = s_;
    int32_t& size = z_.SZUB[at(s_)];
    if (size < 0) size = 0;
    const char status = z_.STELST[at(s_)];
    if (status == 'f' || (status == 'i' && !kvprei(1))) {
      z_.ELAD[at(s_)] = kvtpei().NEL + 1;
      kvtpei().NEL += size;
    }
    out_.new_set = z_.NUMST;
  }

  void leave() {
    if (st_.failed()) return;
    if (!x_.QXOK && (z_.NUMST != numst0_ || z_.NUMSS != numss0_ || z_.NUMIG != numig0_))
      fail_checking("E-Must not increase NUMST/SS/IG if QXOK is false", kName, st_);
  }

  bool& eof_;
  CheckedSet& out_;
  Status& st_;
  ExtraChecking& x_;
  ZXINC5& z_;
  const ZXINC1& c_;
  int32_t s_ = 0;
  int32_t numst0_ = 0, numss0_ = 0, numig0_ = 0;
  Token t_;
  int32_t state_ = 1;
  bool labelled_ = false;
  bool maximum_ = false;
  bool qualifier_given_ = false;
  bool qualifier_done_ = false;
  int64_t count_ = 0;
  bool range_pending_ = false;
  bool comma_seen_ = false;
  bool too_many_ = false;
  std::string previous_;
  int64_t dash_ = 0;
};

// The form letter, the operand sets and the condition flag of the action,
// from the start and end codes.
struct Form {
  char letter = ' ';
  bool operands = false;
  bool condition = false;
};
Form form_of(int32_t start, int32_t end) {
  if (start != end) return {};
  switch (start) {
    case -130: return {'=', true, false};
    case -140: return {'p', true, false};
    case -200: return {' ', true, true};
    case -210: return {'r', false, false};
    case -150:
    case -100: return {'e', false, false};
    default: return {};
  }
}

}  // namespace

void KRSST(bool& eof, CheckedSet& set, Status& st) { SetChecker(eof, set, st).run(); }

void KRCDST(int32_t exs_unit, int32_t setno, char postsim, char SZST, int32_t SZCN, Status& st) {
  const ZXINC5& z = zxinc5();
  const std::size_t k = at(setno);
  if (const int32_t r = io::write_record(exs_unit, {io::bytes_of("    "), io::bytes_of("st")})) {
    QXWERR(exs_unit, r, st);
    return PERETM("KRCDST", st);
  }
  const int32_t start = z.STISCN[k];
  const int32_t end = z.STIECN[k];
  const Form form = form_of(start, end);
  if (start == -100 && end == -100 && (z.STELST[k] != 'u' || z.STTP[k] != 'n'))
    return fail_internal("E-Expected simple KU set complement", "KRCDST", st);
  const int32_t first = form.operands ? z.STISIN[k] : 0;
  const int32_t second = form.operands ? z.STIEIN[k] : 0;
  const int32_t condition = form.condition ? 1 : 0;
  const char letters[3] = {z.STTP[k], SZST, z.STELST[k]};
  if (const int32_t r = io::write_record(
          exs_unit,
          {io::bytes_of("    "), io::bytes_of(setno), io::bytes_of(z.STNM[k]),
           io::bytes_of(z.SZUB[k]), io::bytes_of(std::string_view(letters, 3)),
           io::bytes_of(z.STELFN[k]), io::bytes_of(z.STELHD[k]), io::bytes_of(z.STISIN[k]),
           io::bytes_of(z.STIEIN[k]), io::bytes_of(SZCN), io::bytes_of(start), io::bytes_of(end),
           io::bytes_of(z.STISTM[k]), io::bytes_of(form.letter), io::bytes_of(first),
           io::bytes_of(second), io::bytes_of(condition), io::bytes_of(postsim)})) {
    QXWERR(exs_unit, r, st);
    return PERETM("KRCDST", st);
  }
}

void KRCDST(int32_t exs_unit, int32_t setno, Status& st) {
  KRCDST(exs_unit, setno, extra_checking().CURPOSTSIM, 'u', 0, st);
}

}  // namespace morvick
