// The xset statement: its checker, a state machine over the lexer's tokens
// that enters the new set in the set tables and writes its element names on
// the element-name scratch file, and the writer of its set action.
#include "extra/set_statement_checker.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <vector>
#include <string>
#include <string_view>

#include "extra/checking_context.h"
#include "extra/lexer.h"
#include "extra/location_clause.h"
#include "extra/name_lookups.h"
#include "extra/semantic_errors.h"
#include "extra/statement_reading.h"
#include "help/manual_refs.h"
#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/positions.h"
#include "runenv/run_records.h"
#include "runenv/text_array.h"
#include "runenv/text_helpers.h"
#include "tables/model_set_view.h"
#include "tables/model_tables.h"
#include "tables/pass_flags.h"
#include "tables/pass_records.h"
#include "tables/set_expressions.h"
#include "tables/set_statement_helpers.h"
#include "tables/stores.h"
#include "tables/subsets.h"

namespace morvick {

namespace {

constexpr std::string_view kSetCheckName = "KRSST";
// Positions on the element-name scratch file are passed as 32-bit numbers, so none may go beyond
// this.
constexpr int64_t kMaxPosition = std::numeric_limits<int32_t>::max();
// The most terms and quoted elements of one set expression.
constexpr int32_t kMaxTerms = 500;
constexpr int32_t kMaxSingletons = 500;
// Form codes of the start and end codes.
constexpr int32_t kEquality = -130;
// The form codes share their fields with coefficient numbers, which are positive, and with 0 for a
// plain integer. Being negative, they cannot be mistaken for either.
constexpr int32_t kProduct = -140;
constexpr int32_t kExpression = -150;
constexpr int32_t kComplement = -100;
constexpr int32_t kRanked = -210;
// Operator codes of the expression terms.
constexpr int32_t kOpen = -1, kClose = -2, kUnion = -3, kIntersect = -4, kPlus = -5, kMinus = -6,
                  kBackslash = -7;

// Whether token is the word, without regard to case.
bool is_word(const LexedToken& t, std::string_view word) {
  // Only names and operator words can match, so a quoted element spelled like a keyword is never
  // taken for it. If the comparison fails, equal stays false and the token counts as another word.
  if (t.cls != 'n' && t.cls != 'o') return false;
  bool equal = false;
  Status ignored;
  ICCHEQ(t.view(), word, equal, ignored);
  return equal;
}

// The digits of value, padded with leading zeros to width.
std::string digits(int32_t value, std::size_t width) {
  // A value longer than width is returned whole: digits(7, 3) gives "007" and digits(1234, 3)
  // gives "1234".
  std::string d = std::to_string(value);
  if (d.size() < width) d.insert(0, width - d.size(), '0');
  return d;
}

// Checks one statement in a single use: run() prepares the new set's slot, loop() hands each token
// to the method of the current state, and leave() settles the result. A state method returns true
// when the statement is done with, by its end or by an error that stops it, and false to go on. A
// user's error may clear QXOK and still let checking go on, so that later errors are found too;
// what enters the tables is therefore guarded by QXOK.
class SetChecker {
 public:
  SetChecker(bool& eof, CheckedSet& out, bool counto, Status& st)
      : eof_(eof),
        out_(out),
        st_(st),
        x_(extra_checking()),
        z_(zxinc5()),
        c_(zxinc1()),
        counto_(counto) {}

  void run() {
    // These counts are kept so that leave() can prove a refused statement added nothing to the
    // tables.
    numst0_ = z_.NUMST;
    numss0_ = z_.NUMSS;
    numig0_ = z_.NUMIG;
    // The new set is built in the slot just past the counted ones. It is not part of the tables
    // until end_of_statement() raises NUMST to this number.
    s_ = z_.NUMST + 1;
    eof_ = false;
    out_ = CheckedSet{};
    // Counting mode skips the entry work, since it only looks at the shape of the statement and
    // adds no set.
    if (!counto_ && !enter()) return;
    loop();
    leave();
  }

 private:
  // Entry: the new set's entry cleared and the expression counts zeroed.
  bool enter() {
    if (x_.ELTUN == 0) {
      fail_checking("E-Expect ELTUN nonzero", kSetCheckName, st_);
      return false;
    }
    // The table must have room for the slot before anything is written to it.
    if (s_ > z_.MMNST) {
      INCPAR(s_, z_.MMNST, "MMNST", st_);
      PERET(kSetCheckName);
      return false;
    }
    // A refused statement leaves its half-built values in this slot and the next statement gets
    // the same number, so everything is reset here.
    z_.STNM.assign(at(s_), "");
    z_.STLB.assign(at(s_), "");
    z_.ELAD[at(s_)] = 0;
    z_.SZUB[at(s_)] = 0;
    z_.STELST[at(s_)] = 'u';
    z_.STTP[at(s_)] = 'n';
    // The expression counts live in arrays with dimensions of their own, which must reach the new
    // slot as well.
    KVBAS1& b = kvbas1();
    if (b.DimNTermsSetExp < s_) {
      QXTO2I("NUMST=%i, DimNTermsSetExp=%i", R"(\x)", z_.NUMST, b.DimNTermsSetExp, st_);
      fail_checking("E-DimNTermsSetExp is too small", kSetCheckName, st_);
      return false;
    }
    if (b.DimNumSetSingleton < s_) {
      fail_checking("E-DimNumSetSingleton is too small", kSetCheckName, st_);
      return false;
    }
    // store_expression() finds its place by summing these counts over the earlier sets, so a set
    // without an expression has to hold 0.
    b.NTermsSetExp[at(s_)] = 0;
    b.NumSetSingleton[at(s_)] = 0;
    return true;
  }

  // Class 'f' is the end of the input and class 'e' a token the lexer has already reported. The
  // first gets a full syntax error, the second only the line saying what was expected.
  void loop() {
    bool read_next = true;
    for (;;) {
      if (read_next) {
        KRSNT2(0, t_.cls, t_.position, t_.text, t_.length, st_);
        if (trace_failed(st_, kSetCheckName)) return;
        if (t_.cls == 'f') {
          eof_ = true;
          return syntax_error();
        }
        if (t_.cls == 'e') return expectation();
      }
      // A state that clears read_next has the same token handled once more by the state it moved
      // to. The reset here limits that to one turn.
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
        case 13: done = state_location(read_next); break;
        // Each form whose body is complete waits here for its ";". Open brackets are reported, and
        // end_of_statement() still runs but finds QXOK cleared and enters nothing.
        case 20:
          if (!t_.is(";")) return syntax_error();
          if (open_brackets_ > 0) {
            error_at(/*semantic=*/false, t_.position,
                     {.piece1 = " Bracket mismatch problem in set expression."}, st_);
            if (failed()) return;
          }
          return end_of_statement();
        case 22: done = state_qualifier(); break;
        case 31: done = state_stem(); break;
        case 32: done = state_open_bracket(); break;
        case 33: done = state_bracket_term(); break;
        case 34: done = state_bracket_operator(); break;
        case 35: done = state_after_element(); break;
        case 41: done = state_first_set(); break;
        case 42: done = state_after_first_set(); break;
        case 43: done = state_second_set(); break;
        case 44: done = state_up_down(); break;
        case 45: done = state_by(); break;
        case 46: done = state_ranking(); break;
        case 51: done = state_expression_operand(); break;
        case 52: done = state_expression_operator(); break;
        case 53: done = state_counting(); break;
        case 23: done = state_qualifier_end(); break;
        default:
          fail_checking("E-Unexpected state", kSetCheckName, st_);
          return;
      }
      if (done || st_.failed()) return;
      // count_form() has no access to read_next, so it asks through this flag for its last token
      // to be handled again.
      if (retake_) {
        retake_ = false;
        read_next = false;
      }
    }
  }

  // ---- Reports -------------------------------------------------------

  bool failed() { return trace_failed(st_, kSetCheckName); }

  // The syntax error of the current state at the current token; checking
  // of the statement ends.
  void syntax_error() {
    // The report comes first because the expectation line is meant to stand under it. The state
    // must still be the one that refused the token, since the text is chosen by state.
    error_at(/*semantic=*/false, t_.position, st_);
    if (failed()) return;
    expectation();
  }
  // The same for a state: the statement is done with.
  bool stop_at_syntax_error() {
    syntax_error();
    return true;
  }
  // A state that wants the keyword `word` and then moves to state `next`;
  // KRSXW reports a missing keyword.
  bool expect_word(std::string_view word, int32_t next) {
    int32_t not_found = 0;
    KRSXW(t_.view(), t_.cls, t_.position, word, not_found, st_);
    // A missing keyword has been reported by then, so both outcomes end the statement and the
    // state moves on only when the word was there.
    if (failed() || not_found != 0) return true;
    state_ = next;
    return false;
  }
  // The state's expectation text (for a bad token the lexer reported).
  void expectation() {
    // The text depends on the state and on what has been seen so far: after MAXIMUM, state 2 asks
    // for 'SIZE' alone, and with a labelling present it no longer offers one.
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
      case 31: text = "Expecting intertemporal element stem."; break;
      case 32: text = "Expecting '[' as part of intertemporal element specification."; break;
      case 33:
        text = coefficient_seen_ || minus_seen_
                   ? "Expecting integer as part of intertemporal element."
                   : "Expecting coefficient or integer as part of intertemporal element.";
        break;
      case 34:
        text = integer_seen_ ? "Expecting ']' as part of intertemporal element specification."
                             : "Expecting '+', '-' or ']' as part of intertemporal element.";
        break;
      case 35:
        text = first_end_ ? "Expecting '-' or ')' as part of intertemporal element specification."
                          : "Expecting ')' as part of intertemporal element specification.";
        break;
      case 41: text = "Expecting first set name as part of set complement statement."; break;
      case 42:
        text = R"(Expecting "x", "ranked" or ";"  in set product/ranked/equality.)";
        break;
      case 43: text = "Expecting second set name as part of set product statement."; break;
      case 44: text = R"(Expecting "UP" or "DOWN" as part of Set Ranked statement.)"; break;
      case 45: text = "Expecting 'BY'."; break;
      case 46:
        text = "Expecting Coefficient or Variable name as part of Set Ranked statement.";
        break;
      case 51: text = "Expecting set name or element or ( as part of set expression."; break;
      case 52: text = "Expecting set operator or ) as part of set expression."; break;
      default:
        fail_checking("E-Unexpected message state", kSetCheckName, st_);
        return;
    }
    // The text is laid into a blank field of 75 characters, so what is printed has a fixed width
    // whatever the message.
    std::string line(75, ' ');
    fassign(line, text);
    explain("%s", "", line, 0, st_);
    failed();
  }

  // A syntax error at the current token with one explanation; true when
  // the status failed.
  bool syntax(std::string_view piece1, std::string_view piece2, std::string_view text,
              int32_t number) {
    // Unlike syntax_error() this gives no expectation line and does not end the statement by
    // itself; the caller decides whether to go on.
    error_at(/*semantic=*/false, t_.position,
             {.piece1 = piece1, .piece2 = piece2, .text1 = text, .int1 = number}, st_);
    return failed();
  }

  // The semantic error of a set whose elements are unknown where element
  // names are needed (sets_in: which statements need them); true when the
  // status failed.
  bool elements_unknown(std::string_view sets_in, int32_t set) {
    // sets_in must contain one %t, which receives "element names.": the equality form becomes
    // "Sets in set equality statements must have element names."
    error_at(/*semantic=*/true, t_.position,
             {.piece1 = sets_in,
              .piece2 = R"(\n   But this set '%t' has unknown elements.)",
              .text1 = "element names.",
              .text2 = name_of(set)},
             st_);
    return failed();
  }

  // A semantic error at position with one explanation; checking goes on.
  bool semantic(int64_t position, std::string_view piece1, std::string_view piece2,
                std::string_view text = "", int32_t number = 0) {
    // States often end with "return semantic(...)", which is false after a normal report. They
    // must therefore set the next state before the call, or the following token would meet the old
    // state again.
    error_at(/*semantic=*/true, position,
             {.piece1 = piece1, .piece2 = piece2, .text1 = text, .int1 = number}, st_);
    return failed();
  }

  // The token checked as a name of kind `what`: an unfit name is reported
  // with its reason and checking goes on.
  bool check_name(std::string_view what) {
    // An unfit name also returns false once it is reported; true means only that the status
    // failed.
    bool valid = false;
    std::string message(128, ' ');
    QXCHNAME(what, t_.view(), false, valid, message, st_);
    if (failed()) return true;
    if (valid) return false;
    return syntax(" %t", "", message, 0);
  }

  // ---- States --------------------------------------------------------

  // State 1: the set name, or "(" before a qualifier.
  bool state_name() {
    // The bracket is accepted once. After a qualifier the machine comes back to this state with
    // qualifier_done_ set, and a second "(" is a syntax error.
    if (t_.is("(") && !qualifier_done_ && !qualifier_given_) {
      state_ = 22;
      return false;
    }
    // Counting mode takes the name unchecked and stores nothing.
    if ((t_.cls == 'n' || t_.cls == 'd') && counto_) {
      state_ = 2;
      return false;
    }
    if (t_.cls == 'n' || t_.cls == 'd') {
      // Tokens made of digits are let in too, so that check_name() gives the verdict together with
      // its reason.
      if (check_name("set")) return true;
      if (x_.SEMCHK) {
        bool found = false;
        int32_t index = 0;
        // The search stops at NUMST and so leaves out the slot being filled. A repeated name is
        // reported, and checking goes on with it.
        GICFD(t_.view(), z_.MMNST, z_.STNM, 1, z_.NUMST, found, index, st_);
        if (failed()) return true;
        if (found && semantic(t_.position, " This has already been used as a set.", "")) return true;
        // The table keeps 12 characters of a name.
        z_.STNM.assign(at(s_), t_.view().substr(0, 12));
      }
      labelled_ = false;
      maximum_ = false;
      state_ = 2;
      return false;
    }
    if (t_.cls == 'o') {
      refuse_operator_name(t_.position, t_.view(), " It cannot be used as a SET name.", st_);
      failed();
      return true;
    }
    return stop_at_syntax_error();
  }

  // States 22 and 23: the qualifier between brackets.
  bool state_qualifier() {
    if (t_.cls != 'n') return stop_at_syntax_error();
    state_ = 23;
    // Without semantic checking, or when counting, any name passes as a qualifier and the type is
    // left alone.
    if (!x_.SEMCHK || counto_) return false;
    char& type = z_.STTP[at(s_)];
    if (is_word(t_, "INTERTEMPORAL")) {
      type = 'i';
      qualifier_given_ = true;
    } else if (is_word(t_, "NON_INTERTEMPORAL")) {
      type = 'n';
      qualifier_given_ = true;
    } else {
      // Type 'u' marks a qualifier that was not understood. State 7 then still accepts
      // intertemporal elements after it, which spares the user a second error for the same slip.
      type = 'u';
      return semantic(t_.position, " Unexpected SET qualifier. Expected 'INTERTEMPORAL' or",
                      " 'NON_INTERTEMPORAL'.");
    }
    return false;
  }
  bool state_qualifier_end() {
    if (!t_.is(")")) {
      if (counto_) return true;
      return stop_at_syntax_error();
    }
    // The set name comes next, so the machine goes back to state 1, now without the choice of a
    // bracket.
    qualifier_done_ = true;
    state_ = 1;
    return false;
  }

  // State 2: after the name.
  bool state_after_name(bool& read_next) {
    // The state stays at 2 after a labelling, because the size, the elements or "=" are still to
    // come. Only the first labelling is stored, cut to 80 characters.
    if (t_.cls == 'i' && !maximum_) {
      if (!labelled_) {
        if (!counto_) z_.STLB.assign(at(s_), t_.view().substr(0, 80));
        labelled_ = true;
        return false;
      }
      return syntax(" More than one lot of information given.  All but the first are ignored.", "",
                    "", 0);
    }
    // MAXIMUM leads nowhere but to SIZE, so this test stands before those for the other forms.
    if (maximum_ && !is_word(t_, "SIZE")) return stop_at_syntax_error();
    // Counting is concerned with what follows "=". A word or a bracket here means there is no such
    // part, and the counting ends with the form left blank.
    if (t_.cls == 'n' && counto_) return true;
    if (t_.is("(") && counto_) return true;
    if (t_.cls == 'n') {
      if (is_word(t_, "SIZE")) {
        // A plain SIZE fixes the size ('f'). After MAXIMUM the number is only an upper bound, and
        // the code for the size is settled by a later state.
        if (!maximum_) out_.SZST = 'f';
        state_ = 3;
      } else if (is_word(t_, "MAXIMUM")) {
        maximum_ = true;
      } else if (x_.set_parser_switch) {
        // With the switch on, a word other than SIZE or MAXIMUM is refused. With it off the same
        // token goes to state 7, where READ may follow the name directly.
        return stop_at_syntax_error();
      } else {
        state_ = 7;
        read_next = false;
      }
      return false;
    }
    if (t_.is("(")) {
      // For an intertemporal set a bracket can open a plain list or a range such as "(p[0] -
      // p[4])". Two tokens are read ahead and the reading place is put back: here they are "p" and
      // "[", and the "[" settles it.
      if (z_.STTP[at(s_)] == 'i') {
        KRSSRP(st_);
        if (failed()) return true;
        LexedToken ahead;
        for (int k = 0; k < 2 && !st_.failed(); ++k)
          KRSNT2(0, ahead.cls, ahead.position, ahead.text, ahead.length, st_);
        if (failed()) return true;
        KRSRRP(st_);
        if (failed()) return true;
        if (ahead.is("[")) {
          if (x_.set_parser_switch) return stop_at_syntax_error();
          // The "(" is kept for state 7, which expects it as the opening of the range.
          state_ = 7;
          read_next = false;
          return false;
        }
      }
      // An explicit list fixes both size and names. The size itself is the number of names stored,
      // known at the closing bracket.
      out_.SZST = 'f';
      z_.STELST[at(s_)] = 'f';
      count_ = 0;
      range_pending_ = false;
      state_ = 4;
      return false;
    }
    if (t_.is("=")) return equality();
    return stop_at_syntax_error();
  }

  // "=" after the name: a set defined by a condition is refused here; the
  // other forms (equality, products, ranked sets, set expressions) follow.
  bool equality() {
    // The scan for a condition moves through the tokens, so the place is saved before it and
    // restored after it; the states that follow then start right behind "=".
    KRSSRP(st_);
    if (failed()) return true;
    int32_t bad = 0;
    int32_t found = 0;
    KRSIQ(3, bad, found, st_);
    if (failed() || bad != 0) return true;
    KRSRRP(st_);
    if (failed()) return true;
    if (found != 0) {
      // The flag is set before the return for counting mode, so that a caller that only counts
      // still learns of the condition.
      out_.condition = true;
      if (counto_) return true;
      error_at(/*semantic=*/true, t_.position,
               {.piece1 = " At present, sets defined by %s",
                .piece2 = R"(\n  allowed in "extra" statements (that is, those on %s).)",
                .text1 = "a condition are not",
                .text2 = "a Command file"},
               st_);
      failed();
      return true;
    }
    LexedToken next;
    if (!peek(next)) return true;
    if (counto_) return count_form(next);
    // A bracket can only begin a set expression. Without one the form depends on the token after
    // the first operand, which state 41 looks at.
    state_ = next.is("(") ? 51 : 41;
    return false;
  }

  // Counting mode after "=": the form, or the set names of an expression.
  bool count_form(const LexedToken& next) {
    // The bracket has only been looked at, so state 53 will read it itself and pass over it, since
    // it is no name.
    if (next.is("(")) {
      state_ = 53;
      return false;
    }
    LexedToken first;
    // The first operand and the token after it tell the form: "B x C" is a product, "B RANKED ..."
    // a ranked set and "B ;" an equality. For these the count of names is not filled in.
    KRSNT2(0, first.cls, first.position, first.text, first.length, st_);
    if (failed()) return true;
    KRSNT2(0, t_.cls, t_.position, t_.text, t_.length, st_);
    if (failed()) return true;
    if (is_word(t_, "x")) out_.STFORM = 'p';
    if (is_word(t_, "RANKED")) out_.STFORM = 'r';
    if (t_.is(";")) out_.STFORM = '=';
    if (out_.STFORM != ' ') return true;
    // The first operand is counted here because state 53 starts with the token after it. In "A + B
    // ;" A is counted now, "+" is handled again, B makes two, and ";" stores 2.
    if (first.cls == 'n' && !is_word(first, "UNION") && !is_word(first, "INTERSECT"))
      ++names_counted_;
    state_ = 53;
    retake_ = true;
    return false;
  }

  // State 53, counting mode: the set names of an expression up to ";".
  bool state_counting() {
    if (!counto_) {
      fail_checking("E-Should only get to STATE 53 if COUNTO is true", kSetCheckName, st_);
      return true;
    }
    out_.STFORM = 'e';
    if (t_.is(";")) {
      out_.name_count = names_counted_;
      return true;
    }
    // A name is counted each time it appears, so "A + B - A" gives 3. Quoted elements and the
    // words UNION and INTERSECT add nothing.
    if (t_.cls == 'n' && !is_word(t_, "UNION") && !is_word(t_, "INTERSECT")) ++names_counted_;
    return false;
  }

  // The next token without taking it.  A bad token (reported by the lexer)
  // ends the statement with the current state's expectation.
  bool peek(LexedToken& next) {
    // The reading place is saved and restored around one token, leaving t_ as the current one. A
    // false return means that the caller has to end the statement.
    KRSSRP(st_);
    if (failed()) return false;
    KRSNT2(0, next.cls, next.position, next.text, next.length, st_);
    if (failed()) return false;
    if (next.cls == 'e') {
      expectation();
      return false;
    }
    KRSRRP(st_);
    return !failed();
  }

  // The set named by the current token (0 when unknown: reported).
  int32_t lookup() {
    // Because 0 stands for an unknown set as well as for a failed status, callers test the status
    // first and then treat 0 as a set about which nothing more can be checked.
    int32_t set = 0;
    KRSMST(t_.view(), t_.position, model_set_view(), false, 0, {}, x_.STMPOSTSIM, set,
           st_);
    failed();
    return set;
  }
  std::string_view name_of(int32_t set) const { return sig(z_.STNM[at(set)]); }

  // Enters the subset statement small within big.
  bool add_subset(int32_t small, int32_t big) {
    // Room is checked in both tables before either count is raised, so a failure cannot leave one
    // of them a row ahead of the other.
    INCPAR(z_.NUMIG + 1, z_.MMNIG, "MMNIG", st_);
    if (failed()) return true;
    INCPAR(z_.NUMSS + 1, z_.MMNSS, "MMNSS", st_);
    if (failed()) return true;
    ++z_.NUMIG;
    z_.IGTP.assign(at(z_.NUMIG), "ss");
    ++z_.NUMSS;
    z_.SSLTSN[at(z_.NUMSS)] = small;
    z_.SSBGSN[at(z_.NUMSS)] = big;
    z_.SSMPST[at(z_.NUMSS)] = 0;
    // The result carries the last row entered, so after several calls it names the final one.
    out_.SSIMPL = 'e';
    out_.last_subset = z_.NUMSS;
    return false;
  }

  // Whether `size` more element positions may be formed for the new set;
  // a semantic error at position otherwise.
  bool may_form(int64_t size, int64_t position) {
    // The reported error clears QXOK, and that keeps the set out of the tables even where the
    // caller goes on to the ";".
    if (size <= room()) return true;
    // Setting the flag keeps store() from giving the same message again.
    too_many_ = true;
    semantic(position, " Too many set elements to form here; at most %i are allowed.", "", "",
             static_cast<int32_t>(std::max<int64_t>(room(), 0)));
    return false;
  }

  // A set of a set expression that must have known names and must not be
  // intertemporal.
  bool check_expression_set(int32_t set, int64_t position) {
    // Set 0 has had its error already, or was never looked up, so nothing more is said about it.
    if (set <= 0 || !x_.SEMCHK) return false;
    if (z_.STELST[at(set)] == 'u') {
      error_at(/*semantic=*/true, position,
               {.piece1 = " Sets in set expression statements must have %t",
                .piece2 = R"(\n   But this set '%t' has unknown elements.)",
                .text1 = "element names.",
                .text2 = name_of(set)},
               st_);
      // A set with unknown elements is still tested for being intertemporal, so one operand can
      // draw both errors.
      if (failed()) return true;
    }
    return check_not_intertemporal(set, position);
  }
  bool check_not_intertemporal(int32_t set, int64_t position) {
    if (set <= 0 || z_.STTP[at(set)] != 'i') return false;
    return semantic(position, " Intertemporal sets are not allowed in SET statements",
                    R"(\n  of the form "set1 = set2 <etc> ;".)");
  }

  // Adds a term to the expression; the 501st is the user's syntax error.
  bool add_term(int32_t term) {
    if (static_cast<int32_t>(terms_.size()) >= kMaxTerms) {
      syntax(" Set expressions are limited to %i terms.", "", "", kMaxTerms);
      return true;
    }
    terms_.push_back(term);
    return false;
  }
  bool add_singleton() {
    // Both limits are tested before the name is kept, so a refused element never leaves a name
    // without its term.
    if (static_cast<int32_t>(singletons_.size()) >= kMaxSingletons) {
      syntax(" Set expressions are limited to %i quoted elements.", "", "", kMaxSingletons);
      return true;
    }
    // At this point the term list is full, so this call only reports the limit and returns true;
    // the 0 is never stored.
    if (static_cast<int32_t>(terms_.size()) >= kMaxTerms) return add_term(0);
    std::string name(12, ' ');
    fassign(name, t_.view().substr(0, 12));
    singletons_.push_back(name);
    // The k-th quoted element is written as -(20 + k): the first as -21, the 500th as -520. That
    // keeps clear of the operator codes -1 to -7 and of set numbers, which are positive.
    return add_term(-(20 + static_cast<int32_t>(singletons_.size())));
  }

  // State 41: the first set after "=".
  bool state_first_set() {
    if (t_.cls == 'n') {
      // Without semantic checking the set stays 0, and the tests that need its number are passed
      // over.
      first_ = x_.SEMCHK ? lookup() : 0;
      if (st_.failed()) return true;
      first_position_ = t_.position;
      LexedToken next;
      if (!peek(next)) return true;
      // An operator after the first name makes this a set expression, with that name as its first
      // term. For any other token state 42 chooses between product, ranked set and equality.
      if (next.is("-") || next.is("+") || next.is("\\") || is_word(next, "UNION") ||
          is_word(next, "INTERSECT")) {
        if (check_expression_set(first_, t_.position)) return true;
        out_.STFORM = 'e';
        if (add_term(first_)) return true;
        state_ = 52;
        return false;
      }
      state_ = 42;
      return false;
    }
    if (t_.cls == 'q') {
      // A quoted element has a place only in a set expression, so the form is settled at once.
      out_.STFORM = 'e';
      if (add_singleton()) return true;
      state_ = 52;
      return false;
    }
    return stop_at_syntax_error();
  }

  // State 42: after "= A": "x", RANKED or ";".
  bool state_after_first_set() {
    // The ";" is the current token already, so the equality is finished from here and does not
    // pass through state 20.
    if (t_.is(";")) return equal_set();
    const bool product = t_.cls == 'n' && is_word(t_, "x");
    const bool ranked = t_.cls == 'n' && is_word(t_, "RANKED");
    if (!product && !ranked) return stop_at_syntax_error();
    out_.STFORM = product ? 'p' : 'r';
    // The state is set before the semantic tests, which may return early with the statement still
    // going on.
    state_ = product ? 43 : 44;
    if (!x_.SEMCHK) return false;
    const int32_t a = first_;
    // Only a ranked set needs the names of its first set. A product may have a factor with unknown
    // elements and then has unknown elements itself.
    if (ranked && a > 0 && z_.STELST[at(a)] == 'u') {
      error_at(/*semantic=*/true, t_.position,
               {.piece1 = R"( Sets in set %t \n    statements must %t)",
                .piece2 = R"(\n   But the earlier set "%t" has unknown elements.)",
                .text1 = "union/intersect/prod/complement/ranked ",
                .text2 = "have element names.",
                .text3 = name_of(a)},
               st_);
      if (failed()) return true;
    }
    if (a > 0 && z_.STTP[at(a)] == 'i' &&
        semantic(t_.position, " Intertemporal sets are not allowed in SET",
                 R"(\n   union/interesct/prod/complement/ranked statements.)"))
      return true;
    if (qualifier_given_ && z_.STTP[at(s_)] == 'i' &&
        semantic(t_.position, R"x( The set qualifier "(INTERTEMPORAL)" is not allowed in SET)x",
                 R"(\n   union/interesct/prod/complement/ranked statements.)"))
      return true;
    return false;
  }

  // SET name = A ; at its ";".
  bool equal_set() {
    out_.STFORM = '=';
    const int32_t a = first_;
    if (x_.SEMCHK && a > 0) {
      if (z_.STTP[at(a)] == 'i') {
        // Equality with an intertemporal set needs an explicit qualifier, and INTERTEMPORAL is
        // refused by the next test. What gets through is the form with (NON_INTERTEMPORAL).
        if (!qualifier_given_) {
          error_at(/*semantic=*/true, t_.position,
                   {.piece1 = " Intertemporal sets are only allowed in SET statements",
                    .piece2 = R"(\n  of the form "set1 = set2 ;" when an explicit qualifier)",
                    .piece3 = R"x(\n   "(INTERTEMPORAL)" or "(NON_INTETEMPORAL)" is included.)x"},
                   st_);
          if (failed()) return true;
        } else if (z_.STTP[at(s_)] == 'i' &&
                   semantic(t_.position, " Set statments of the form %t",
                            R"(\n   where set2 is an intertemporal set are not allowed.)",
                            R"x("SET (INTERTEMPORAL) set1 = set2 ;")x")) {
          return true;
        }
      }
      if (z_.STELST[at(a)] == 'u' &&
          elements_unknown(" Sets in set equality statements must have %t", a))
        return true;
    }
    if (x_.QXOK && a > 0) {
      out_.SZST = '?';
      // The new set starts with the size bound of its source and status '='. If the names of the
      // source are known they are copied and the status becomes 'f'.
      z_.SZUB[at(s_)] = z_.SZUB[at(a)];
      z_.STELST[at(s_)] = '=';
      if (z_.STELST[at(a)] == 'f') {
        const int32_t size = z_.SZUB[at(a)];
        if (!may_form(size, t_.position)) return true;
        z_.STELST[at(s_)] = 'f';
        // New names go just past the NEL positions in use. NEL itself is raised in
        // end_of_statement(), so names of a refused statement are simply written over by the next
        // set.
        z_.ELAD[at(s_)] = kvtpei().NEL + 1;
        if (copy_names(z_.ELAD[at(a)], z_.ELAD[at(s_)], size)) return true;
      }
      // Both codes hold the form and both integers the same operand, so a reader of either end
      // finds the equality.
      out_.STISCN = out_.STIECN = kEquality;
      out_.STISIN = out_.STIEIN = a;
      // Equal sets are entered as subsets of each other, A in the new set and the new set in A,
      // but only when they have the same type.
      if (z_.STTP[at(s_)] == z_.STTP[at(a)]) {
        if (add_subset(a, s_) || add_subset(s_, a)) return true;
      }
    }
    end_of_statement();
    return true;
  }

  // Copies count names of the element-name scratch file from position
  // from on to position to on, a block of reads then a block of writes at
  // a time (switching between reading and writing costs the file layer).
  bool copy_names(int32_t from, int32_t to, int32_t count) {
    constexpr int32_t kBlock = 8192;
    // The buffer is no longer than the list, and a count of 0 passes the loop. For 20000 names the
    // blocks are 8192, 8192 and 3616.
    std::vector<std::string> block(static_cast<std::size_t>(std::min(count, kBlock)),
                                   std::string(12, ' '));
    for (int32_t done = 0; done < count;) {
      const int32_t n = std::min(kBlock, count - done);
      for (int32_t k = 0; k < n; ++k) {
        KRGTRC(x_.ELTUN, from + done + k, block[static_cast<std::size_t>(k)], st_);
        if (failed()) return true;
      }
      for (int32_t k = 0; k < n; ++k) {
        KRPTRC(x_.ELTUN, to + done + k, block[static_cast<std::size_t>(k)], st_);
        if (failed()) return true;
      }
      done += n;
    }
    return false;
  }

  // State 43: the second set of a product.
  bool state_second_set() {
    // Only the product form leads here, so another form means the state machine itself has gone
    // wrong.
    if (out_.STFORM != 'p') {
      fail_checking("E-Expect set product in STATE 43", kSetCheckName, st_);
      return true;
    }
    if (t_.cls != 'n') return stop_at_syntax_error();
    const int32_t a = first_;
    const int32_t b = x_.SEMCHK ? lookup() : 0;
    if (st_.failed()) return true;
    // The ";" is expected next even if the second set is unknown, so the rest of the statement is
    // still checked.
    state_ = 20;
    out_.STISCN = out_.STIECN = kProduct;
    out_.STISIN = a;
    out_.STIEIN = b;
    if (!x_.QXOK || a <= 0 || b <= 0) return false;
    out_.SZST = 'p';
    // The multiplication is done in 64 bits since two valid bounds can exceed 32: 50000 x 50000 is
    // 2500000000, above 2147483647. may_form() judges it before it is narrowed.
    const int64_t size = std::max<int64_t>(int64_t{z_.SZUB[at(a)]} * z_.SZUB[at(b)], 0);
    if (!may_form(size, t_.position)) return false;
    z_.SZUB[at(s_)] = static_cast<int32_t>(size);
    z_.STTP[at(s_)] = 'n';
    const char ea = z_.STELST[at(a)];
    const char eb = z_.STELST[at(b)];
    // Names can be built now only if those of both factors are on the scratch file. Otherwise the
    // status is 'p' when neither factor is 'u', and 'u' when one is.
    if (ea == 'f' && eb == 'f') {
      z_.STELST[at(s_)] = 'f';
      z_.ELAD[at(s_)] = kvtpei().NEL + 1;
      bool ok = false;
      std::string name1(12, ' ');
      std::string name2(12, ' ');
      int32_t n1 = 0;
      int32_t n2 = 0;
      KVELPR(x_.ELTUN, zxinc3().STEL, z_.STNM[at(a)], z_.STNM[at(b)], z_.ELAD[at(a)],
             z_.ELAD[at(b)], z_.ELAD[at(s_)], z_.SZUB[at(a)], z_.SZUB[at(b)], ok, name1, name2, n1,
             n2, st_);
      if (failed()) return true;
      if (!ok) {
        // The user is told which pair of elements gave no usable name; QXOK is then cleared and
        // the set will not be entered.
        error_at(/*semantic=*/true, t_.position,
                 {.piece1 = " Unable to allocate names for elements of Set product.",
                  .piece2 = R"(\n [Problem occurs with element "%t" (number %i) of first)",
                  .piece3 = R"(\n   set, and element "%t" (number %i) of second set.])",
                  .text1 = name1,
                  .text2 = name2,
                  .int1 = n1,
                  .int2 = n2},
                 st_);
        if (failed()) return true;
      }
    } else {
      z_.STELST[at(s_)] = (ea != 'u' && eb != 'u') ? 'p' : 'u';
    }
    return false;
  }

  // States 44 to 46: RANKED UP|DOWN BY <coefficient or variable>.
  bool state_up_down() {
    const bool up = t_.cls == 'n' && is_word(t_, "UP");
    const bool down = t_.cls == 'n' && is_word(t_, "DOWN");
    if (!up && !down) return stop_at_syntax_error();
    // A ranked set has no element stem, so its direction is kept in the first character of that
    // six-character field, 'u' or 'd'.
    out_.STISTM.assign(6, ' ');
    out_.STISTM[0] = down ? 'd' : 'u';
    state_ = 45;
    return false;
  }
  bool state_by() { return expect_word("BY", 46); }
  bool state_ranking() {
    if (t_.cls != 'n') return stop_at_syntax_error();
    // Set before the tests below, each of which reports the first thing wrong and leaves the
    // machine waiting for the ";".
    state_ = 20;
    const int32_t a = first_;
    int32_t by = 0;
    if (x_.SEMCHK) {
      const auto [found, kind, number, postsim] = model_object(t_.view(), st_);
      if (failed()) return true;
      if (!found) return semantic(t_.position, " Unknown coefficient or variable.", "");
      // A coefficient is stored as its number and a variable as minus its number, so the sign
      // tells them apart: coefficient 7 gives 7, variable 7 gives -7.
      if (kind == 'c') {
        by = number;
        if (postsim == 'y' && x_.STMPOSTSIM == 'n')
          return semantic(t_.position, R"( This coefficient "%t" is a Postsim one, so is)",
                          "  only allowed in Postsim statements.", t_.view());
        if (c_.CSTP[at(number)] != 'r')
          return semantic(t_.position, R"( This Coefficient "%t" is not a REAL Coefficient)",
                          " so is not allowed here.", t_.view());
        if (c_.CSNIND[at(number)] != 1)
          return semantic(t_.position,
                          " Only Coefficients with one argument are allowed here, but",
                          R"(\n  this Coefficient has %i arguments.)", "", c_.CSNIND[at(number)]);
        // The argument has to range over exactly the set being ranked; a subset or a larger set is
        // refused.
        if (argument_set(c_.CSNIND, c_.CSSTN, number) != a)
          return ranging(R"( The argument of this Coefficient does not range %t "%t".)", a);
      } else {
        by = -number;
        if (x_.STMPOSTSIM != 'y')
          return semantic(t_.position, R"( This variable "%t" is)",
                          " only allowed in Postsim statements.", t_.view());
        if (c_.VCNIND[at(number)] != 1)
          return semantic(t_.position, " Only variables with one argument are allowed here, but",
                          R"(\n  this variable has %i arguments.)", "", c_.VCNIND[at(number)]);
        if (argument_set(c_.VCNIND, c_.VCSTN, number) != a)
          return ranging(R"( The argument of this variable does not range %t "%t".)", a);
      }
    }
    out_.STISCN = out_.STIECN = kRanked;
    out_.STISIN = a;
    out_.STIEIN = by;
    // The values ranked by must exist when the set is made: the driver
    // checks the coefficient's assignments and lists it for the pass plan.
    out_.coefficients[0] = std::max(by, 0);
    return false;
  }
  // The set of the one argument of entry k, its arguments found after
  // those of all earlier entries.
  static int32_t argument_set(const std::vector<int32_t>& counts, const std::vector<int32_t>& sets,
                              int32_t k) {
    // The argument sets of all entries lie one after another. With argument counts 2, 0 and 1 the
    // set of entry 3 is at index 2. Callers have checked that the entry has one argument, and an
    // index outside the list gives 0.
    int64_t before = 0;
    for (int32_t j = 1; j < k; ++j) before += counts[at(j)];
    if (before < 0 || static_cast<std::size_t>(before) >= sets.size()) return 0;
    return sets[static_cast<std::size_t>(before)];
  }
  bool ranging(std::string_view piece, int32_t a) {
    // When the ranked set is unknown its name is left empty, as 0 is no entry of the table.
    error_at(/*semantic=*/true, t_.position,
             {.piece1 = piece, .text1 = "over the set", .text2 = a > 0 ? name_of(a) : ""}, st_);
    return failed();
  }

  // State 51: an operand of a set expression (or "(").
  bool state_expression_operand() {
    out_.STFORM = 'e';
    // The state stays at 51 after a bracket, so several may open in a row, and the count is used
    // to match the closing ones.
    if (t_.is("(")) {
      ++open_brackets_;
      return add_term(kOpen);
    }
    LexedToken next;
    if (t_.cls == 'q') {
      if (add_singleton()) return true;
      if (!peek(next)) return true;
      // The element may be the last operand, so a ";" is looked for before an operator is asked
      // for.
      state_ = next.is(";") ? 20 : 52;
      return false;
    }
    if (t_.cls != 'n') return stop_at_syntax_error();
    const int32_t set = x_.SEMCHK ? lookup() : 0;
    if (st_.failed()) return true;
    if (check_not_intertemporal(set, t_.position)) return true;
    if (!peek(next)) return true;
    // One form allows unknown elements: "A - B ;" with A known, B unknown and neither
    // intertemporal. The two terms held must be A and the minus, and B must be followed by ";"; a
    // longer expression does not qualify.
    const bool complement = next.is(";") && terms_.size() == 2 && terms_[0] > 0 &&
                            terms_[1] == kMinus && set > 0 && z_.STTP[at(terms_[0])] == 'n' &&
                            z_.STTP[at(set)] == 'n' && z_.STELST[at(terms_[0])] != 'u' &&
                            z_.STELST[at(set)] == 'u';
    if (complement) {
      // The operands are noted now, while the codes of a complement are put in by leave(), after
      // the expression has been stored in the ordinary way.
      complement_ = true;
      out_.STISIN = terms_[0];
      out_.STIEIN = set;
    } else if (set > 0 && x_.SEMCHK && z_.STELST[at(set)] == 'u') {
      if (elements_unknown(" Sets in set expression statements must have %t", set)) return true;
    }
    if (add_term(set)) return true;
    state_ = next.is(";") ? 20 : 52;
    return false;
  }

  // State 52: an operator or ")".
  bool state_expression_operator() {
    // The value 0 means that no operator was recognised, which is possible because every code here
    // is negative.
    int32_t term = 0;
    if (t_.is(")")) term = kClose;
    else if (t_.is("+")) term = kPlus;
    else if (t_.is("-")) term = kMinus;
    else if (t_.is("\\")) term = kBackslash;
    else if (is_word(t_, "UNION")) term = kUnion;
    else if (is_word(t_, "INTERSECT")) term = kIntersect;
    if (term == 0) return stop_at_syntax_error();
    if (add_term(term)) return true;
    // An operator needs an operand after it. After ")" the state stays at 52, for another
    // operator, another ")" or the end.
    if (term != kClose) {
      state_ = 51;
      return false;
    }
    // A ")" too many is reported and not counted, so the number of open brackets does not fall
    // below zero.
    if (open_brackets_ == 0) {
      if (syntax(" %t", "", R"(Is no earlier matching "(")", 0)) return true;
    } else {
      --open_brackets_;
    }
    LexedToken next;
    if (!peek(next)) return true;
    if (next.is(";")) state_ = 20;
    return false;
  }

  // Stores the expression of the new set, evaluates it when its operands'
  // names are known, and enters the subsets it implies.
  bool store_expression() {
    KVBAS1& b = kvbas1();
    const int32_t n = static_cast<int32_t>(terms_.size());
    const int32_t m = static_cast<int32_t>(singletons_.size());
    // With debug switch 211 at 0 the arrays grow to twice what is needed, so that later
    // expressions seldom force another growth: a need of 30 gives 60.
    const bool grow_double = debg(211) == 0;
    int32_t before = 0;
    // The terms of all sets lie in one array in order of set number. The total over the NUMST
    // counted sets is therefore where the new expression starts.
    INTTOT(b.DimNTermsSetExp, z_.NUMST, b.NTermsSetExp, before, st_);
    if (failed()) return true;
    b.NTermsSetExp[at(s_)] = n;
    if (b.DimSetExpArray < before + n) {
      KVBAS1_KVRASETEXPARRAY((before + n) * (grow_double ? 2 : 1), st_);
      if (failed()) return true;
    }
    std::copy(terms_.begin(), terms_.end(), b.SetExpArray.begin() + before);
    int32_t singles = 0;
    INTTOT(b.DimNumSetSingleton, z_.NUMST, b.NumSetSingleton, singles, st_);
    if (failed()) return true;
    // The names of the quoted elements are kept in the same way, with counts and a starting place
    // of their own.
    b.NumSetSingleton[at(s_)] = m;
    if (m > 0 && b.DimSetSingletonArray < singles + m) {
      KVBAS1_KVRASETSINGLETONARRAY((singles + m) * (grow_double ? 2 : 1), st_);
      if (failed()) return true;
    }
    for (int32_t k = 0; k < m; ++k)
      b.SetSingletonArray.assign(static_cast<std::size_t>(singles + k), singletons_[at(k + 1)]);
    out_.SZST = 'e';
    z_.STELST[at(s_)] = 'E';
    out_.STISCN = out_.STIECN = kExpression;
    // Each quoted element is known and adds one to the bound; a set adds its own size bound each
    // time it appears. With sets of 3 and 4 elements and one quoted name the bound is 8, which no
    // evaluation can exceed.
    bool known = true;
    int64_t bound = m;
    for (int32_t term : terms_) {
      if (term <= 0) continue;
      known = known && z_.STELST[at(term)] == 'f';
      bound += z_.SZUB[at(term)];
    }
    if (known) {
      // The limit is tested with the bound before any name is written, even if the finished set
      // would turn out smaller.
      if (!may_form(bound, t_.position)) return true;
      out_.SZST = 'f';
      z_.STELST[at(s_)] = 'f';
      z_.ELAD[at(s_)] = kvtpei().NEL + 1;
      CheckedStatement where = x_.statement;
      where.position = t_.position;
      bool ok = false;
      std::string error_type(10, ' ');
      int32_t size = 0;
      // Only the size bounds are known while the statements are checked.
      SetTableView bounds = model_set_view();
      // The change is made in a local view and replaces the sizes only for this evaluation.
      bounds.sizes = bounds.size_bounds;
      KVSTEXP("kr", s_, bounds, x_.ELTUN, true, false, x_.inf_unit, where, ok, error_type, size,
              st_);
      if (failed()) return true;
      // The number of elements found replaces the bound, and end_of_statement() reserves just that
      // many positions.
      if (ok) z_.SZUB[at(s_)] = size;
    }
    if (!x_.QXOK) return false;
    return implied_subsets();
  }

  // Enters the subset relations that follow from the operators alone, whatever the elements are.
  // For S = A + B both A and B lie in S; for S = A INTERSECT B the new set S lies in both.
  bool implied_subsets() {
    std::vector<int32_t> operators;
    std::vector<int32_t> sets;
    for (int32_t term : terms_) {
      if (term > 0) sets.push_back(term);
      // Codes below kBackslash stand for quoted elements. They and the brackets are left out, so
      // operators holds only what joins the operands.
      if (term < 0 && term >= kBackslash && term != kOpen && term != kClose)
        operators.push_back(term);
    }
    const bool unions = std::all_of(operators.begin(), operators.end(),
                                    [](int32_t o) { return o == kUnion || o == kPlus; });
    // The test for an empty list matters because all_of is true for one: "(A)" has no operator and
    // must count as a union, not as an intersection.
    const bool intersections = !operators.empty() &&
                               std::all_of(operators.begin(), operators.end(),
                                           [](int32_t o) { return o == kIntersect; });
    if (unions) {
      for (int32_t set : sets)
        if (add_subset(set, s_)) return true;
    } else if (intersections) {
      for (int32_t set : sets)
        if (add_subset(s_, set)) return true;
    } else if (terms_.back() > 0) {
      const int32_t last = operators.back();
      if (last == kIntersect && add_subset(s_, terms_.back())) return true;
      if ((last == kUnion || last == kPlus) && add_subset(terms_.back(), s_)) return true;
    }
    if (terms_.size() == 3 && terms_[0] > 0 && (terms_[1] == kMinus || terms_[1] == kBackslash)) {
      const int32_t f = terms_[0];
      const int32_t third = terms_[2];
      if (terms_[1] == kMinus && third > 0) {
        bool found = false;
        int32_t level = 0;
        // The chain can pass through each subset row at most once, so NUMSS + 1 places are enough.
        std::vector<int32_t> chain(static_cast<std::size_t>(z_.NUMSS) + 1);
        KRSMIS(third, f, x_.STMPOSTSIM == 'n', model_set_view(), found, level,
               static_cast<int32_t>(chain.size()), "chain", 0, chain, st_);
        if (failed()) return true;
        if (!found) {
          error_at(/*semantic=*/true, t_.position,
                   {.piece1 = " Set '%t' is not a subset of set '%t'.",
                    .text1 = name_of(third),
                    .text2 = name_of(f)},
                   st_);
          if (failed()) return true;
        }
      }
      // QXOK is tested again because the check just above may have cleared it.
      if (x_.QXOK && add_subset(s_, f)) return true;
    }
    out_.SSIMPL = 'e';
    out_.last_subset = z_.NUMSS;
    return false;
  }

  // State 3: the size after SIZE.
  bool state_size(bool& read_next) {
    if (t_.cls == 'd') {
      int32_t value = 0;
      // Nine digits fit 32 bits; a longer number is reported and not converted, and checking goes
      // on with size 0.
      if (t_.length >= 10) {
        if (syntax(" Set sizes are restricted to %i characters.", "", "", 9)) return true;
      } else if (x_.SEMCHK) {
        QXCHTI(t_.view(), value, st_);
        if (failed()) return true;
        if (value == 0 && semantic(t_.position, " At present, size zero is not allowed.", ""))
          return true;
      }
      // After MAXIMUM this is the upper bound, otherwise the size itself.
      if (x_.SEMCHK) z_.SZUB[at(s_)] = value;
      state_ = 7;
      return false;
    }
    if (t_.cls == 'r') {
      syntax(" Set sizes cannot contain a decimal point.", "", "", 0);
      return true;
    }
    if (t_.cls == 'n' && !x_.set_parser_switch) {
      out_.SZST = 'c';
      state_ = 8;
      // The name is itself the coefficient that state 8 looks up, so it must not be skipped.
      read_next = false;
      return false;
    }
    return stop_at_syntax_error();
  }

  // State 8: the integer coefficient of SIZE <coefficient>.
  bool state_size_coefficient() {
    if (t_.cls != 'n') return stop_at_syntax_error();
    // Moving on first lets an unknown or unsuitable coefficient be reported with the ";" still
    // checked.
    state_ = 20;
    if (!x_.SEMCHK) return false;
    bool found = false;
    int32_t cs = 0;
    GICFD(t_.view(), c_.MMNCS, c_.CSNAM, 1, c_.NUMCS, found, cs, st_);
    if (failed()) return true;
    if (!found) return semantic(t_.position, " Unknown coefficient.", "");
    out_.coefficients[0] = cs;
    return check_size_coefficient(cs);
  }

  // An integer parameter without arguments (any coefficient inside a
  // post-simulation block); the first failure is reported.
  bool check_size_coefficient(int32_t cs) {
    // The order decides what the user sees, since only the first failure is reported: type, then
    // arguments, then whether it is a parameter.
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
    // An intertemporal set has no way on from here but the bracket of its range. READ gets its own
    // message and the manual's reference instead of a bare syntax error.
    if (type == 'i') {
      if (is_word(t_, "READ")) {
        if (syntax(R"( "READ ELEMENTS" is not allowed for intertemporal sets.)", "", "", 0))
          return true;
        QXMANREF_MANREFTT("qxd2.3.1", "[See Section 3.1 of QXD-2.]", st_);
        failed();
        return true;
      }
      if (t_.is("(")) return intertemporal();
      return stop_at_syntax_error();
    }
    if (type == 'u' && t_.is("(")) return intertemporal();
    // After MAXIMUM a ";" is not enough, because a bound alone does not say how large the set is.
    if (t_.is(";") && !maximum_) {
      state_ = 20;
      read_next = false;
      return false;
    }
    if (is_word(t_, "READ")) {
      z_.STELST[at(s_)] = 'r';
      // A size fixed by SIZE stays fixed while names are read. In the other cases, among them a
      // maximum, the code becomes 'e'.
      if (out_.SZST != 'f') out_.SZST = 'e';
      state_ = 12;
      return false;
    }
    // This is the second SIZE of "MAXIMUM SIZE 10 SIZE <coefficient>": the number bounds the set
    // and the coefficient gives its size.
    if (maximum_ && is_word(t_, "SIZE")) {
      out_.SZST = 'c';
      state_ = 8;
      return false;
    }
    return stop_at_syntax_error();
  }

  // "(" opening intertemporal elements such as "(p[0] - p[4])".
  bool intertemporal() {
    // The first element comes next. The flag sends what states 31 to 34 find to the start fields,
    // until a "-" turns it to the end fields.
    first_end_ = true;
    state_ = 31;
    return false;
  }

  // State 31: the stem of the start or of the end.
  bool state_stem() {
    if (t_.cls != 'n') return stop_at_syntax_error();
    // A long stem is reported, and checking goes on with its first six characters.
    if (t_.length > 6) {
      if (syntax(" Intertemporal element stem names are ", "restricted to %i characters.", "", 6))
        return true;
    }
    std::string stem(6, ' ');
    fassign(stem, t_.view().substr(0, 6));
    state_ = 32;
    if (first_end_) {
      first_stem_ = stem;
      return false;
    }
    bool same = false;
    // Both ends must have the same stem, without regard to case, so "P[0] - p[4]" passes. The
    // spelling of the first is the one kept.
    ICCHEQ(first_stem_, stem, same, st_);
    if (failed()) return true;
    if (!same) return semantic(t_.position, " Intertemporal elements stems are different.", "");
    return false;
  }

  // State 32: "[".
  bool state_open_bracket() {
    if (!t_.is("[")) return stop_at_syntax_error();
    // Cleared for each element, so that the end is read under the same rules as the start.
    coefficient_seen_ = integer_seen_ = minus_seen_ = false;
    sign_ = 1;
    state_ = 33;
    return false;
  }

  // State 33: a coefficient, an integer or a minus inside the brackets.
  bool state_bracket_term() {
    // Each end is a coefficient code plus an integer. For "p[c+2]" the code is the number of c and
    // the integer 2; for "p[-3]" the code is 0 and the integer -3.
    int32_t& code = first_end_ ? out_.STISCN : out_.STIECN;
    int32_t& integer = first_end_ ? out_.STISIN : out_.STIEIN;
    // A coefficient may stand only first and without a minus, so "[c-1]" is accepted and "[-c]" is
    // not.
    if (t_.cls == 'n' && !coefficient_seen_ && !minus_seen_) {
      coefficient_seen_ = true;
      state_ = 34;
      if (!x_.SEMCHK) return false;
      const auto [found, kind, number, postsim] = model_object(t_.view(), st_);
      if (failed()) return true;
      if (!found) return semantic(t_.position, " Unknown coefficient.", "");
      if (kind != 'c') return semantic(t_.position, " Variables are not expected here.", "");
      if (postsim == 'y' && x_.STMPOSTSIM == 'n')
        return semantic(t_.position, R"( This coefficient "%t" is a Postsim one, so is)",
                        "  only allowed in Postsim statements.", t_.view());
      // The integer is 0 in case nothing follows the coefficient; a later "+2" writes over it.
      integer = 0;
      code = number;
      return check_size_coefficient(number);
    }
    if (t_.cls == 'd' && !integer_seen_) {
      integer_seen_ = true;
      state_ = 34;
      if (t_.length >= 10) {
        // Not converted: the conversion would wrap.
        return syntax(" Integers in intertemporal elements are restricted to %i characters.", "",
                      "", 9);
      }
      if (!x_.SEMCHK) return false;
      int32_t value = 0;
      QXCHTI(t_.view(), value, st_);
      if (failed()) return true;
      integer = value * sign_;
      // Without a coefficient the position is a plain number, which code 0 expresses.
      if (!coefficient_seen_) code = 0;
      return false;
    }
    if (t_.is("-") && !minus_seen_) {
      // The state stays at 33, where the integer must now follow; sign_ carries the minus to it.
      minus_seen_ = true;
      sign_ = -1;
      return false;
    }
    return stop_at_syntax_error();
  }

  // State 34: "+", "-" or "]".
  bool state_bracket_operator() {
    if (t_.is("]")) {
      state_ = 35;
      return false;
    }
    // An integer closes the element, so after it only "]" is accepted and "[1+2]" is refused.
    if (!integer_seen_ && (t_.is("+") || t_.is("-"))) {
      sign_ = t_.is("+") ? 1 : -1;
      state_ = 33;
      return false;
    }
    return stop_at_syntax_error();
  }

  // State 35: "-" before the end, or ")" completing the range.
  bool state_after_element() {
    // The "-" between the two elements is possible once, as first_end_ is false after it.
    if (t_.is("-") && first_end_) {
      first_end_ = false;
      state_ = 31;
      return false;
    }
    if (!t_.is(")")) return stop_at_syntax_error();
    state_ = 20;
    if (!x_.SEMCHK) return false;
    int32_t& size = z_.SZUB[at(s_)];
    if (x_.QXOK) {
      // A range with one element has its end equal to its start: "(p[3])" holds one element.
      if (first_end_) {
        out_.STIECN = out_.STISCN;
        out_.STIEIN = out_.STISIN;
      }
      if (out_.SZST == 'f') {
        // With equal codes the coefficient cancels and the length is fixed: "p[0] - p[4]" and
        // "p[c] - p[c+4]" both give 4 - 0 + 1 = 5, which must agree with SIZE. With different
        // codes the length depends on values not known yet, so a fixed SIZE is refused.
        if (out_.STISCN == out_.STIECN) {
          const int64_t n = int64_t{out_.STIEIN} - out_.STISIN + 1;
          if (n != size) {
            error_at(/*semantic=*/true, t_.position,
                     {.piece1 = " Number of elements %i does not agree with set size %i ",
                      .piece2 = "specified.",
                      .int1 = static_cast<int32_t>(n),
                      .int2 = size},
                     st_);
            if (failed()) return true;
          }
        } else if (semantic(t_.position, " Set size fixed but not a fixed number of elements.",
                            R"(\n  [ Use 'MAXIMUM SIZE', not 'SIZE'. ])")) {
          return true;
        }
      }
    }
    if (out_.SZST != 'f') {
      if (out_.STISCN < 0) {
        out_.SZST = 'i';
      } else if (out_.STISCN == out_.STIECN) {
        out_.SZST = 'f';
        if (x_.QXOK) {
          const int64_t n = int64_t{out_.STIEIN} - out_.STISIN + 1;
          // A maximum, or a type other than 'i', has the computed length compared with the size
          // already held. In the plain case nothing was specified and the length becomes the size.
          if (z_.STTP[at(s_)] != 'i' || maximum_) {
            if (n != size) {
              error_at(/*semantic=*/true, t_.position,
                       {.piece1 = " The fixed number %i of elements does not agree with the",
                        .piece2 = R"(\n  MAXIMUM SIZE %i specified. )",
                        .piece3 = "[ Use just 'SIZE', not 'MAXIMUM SIZE'. ]",
                        .int1 = static_cast<int32_t>(n),
                        .int2 = size},
                       st_);
              if (failed()) return true;
            }
          } else {
            // Integers have at most nine digits, so the length stays within 1999999999 and fits. A
            // reversed range such as "p[4] - p[0]" gives -3 here, which end_of_statement() turns
            // into 0.
            size = static_cast<int32_t>(n);
          }
        }
      } else {
        out_.SZST = 'i';
      }
    }
    if (x_.QXOK) {
      z_.STELST[at(s_)] = 'i';
      out_.STISTM = first_stem_;
    }
    return false;
  }

  // The consistency check of an intertemporal set at the end.
  bool intertemporal_consistency() {
    // Accepted are a fixed size with listed or intertemporal elements, a variable size with
    // intertemporal elements, and equality with another set.
    const char elements = z_.STELST[at(s_)];
    const char sz = out_.SZST;
    if ((sz == 'f' && (elements == 'f' || elements == 'i')) || (sz == 'i' && elements == 'i') ||
        elements == '=')
      return false;
    error_at(
        /*semantic=*/true, t_.position,
        {.piece1 = R"( Intertemporal sets must have fixed elements or intertemporal elements.\n)",
         .piece2 =
             R"(  Fixed elements should be specified as in case (1) of the reference\n  given here.)",
         .piece3 =
             R"( Intertemporal elements should be specified as in case (5)\n  of the reference given here.)"},
        st_);
    if (failed()) return true;
    QXMANREF_MANREFTT("qxd2.3.1", "[See Section 3.1 of QXD-2.]", st_);
    return failed();
  }

  // State 12: READ ELEMENTS.
  bool state_elements_word() { return expect_word("ELEMENTS", 13); }

  // The location clause of READ ELEMENTS: FROM FILE <file> HEADER "<h>".
  // The names are read from a Header Array file only: the clause refuses
  // TERMINAL and a text file.  It reports its own errors; once complete,
  // a token it did not use is the ";" that ends the statement.
  bool state_location(bool& read_next) {
    // The clause has a state machine of its own, which is given one token at a time and keeps its
    // place in location_state_ between calls. This state stays at 13 until the clause is complete
    // or wrong.
    char kind = 'r';
    bool complete = false, wrong = false, used = true;
    KRSLOC(kind, location_state_, t_.view(), t_.cls, t_.position, /*header_array=*/true,
           location_, complete, wrong, used, st_);
    if (trace_failed(st_, kSetCheckName)) return true;
    if (wrong) {
      if (t_.cls == 'f') eof_ = true;
      return true;
    }
    if (complete) {
      // The location is put both in the result and in the new set's slot.
      out_.STELFN = location_.file;
      out_.STELHD = location_.header;
      z_.STELFN[at(s_)] = location_.file;
      z_.STELHD.assign(at(s_), location_.header);
      read_next = used;
      state_ = 20;
    }
    return false;
  }

  // ---- Explicit element lists ----------------------------------------

  // Writes name as element number count_ + 1 of the new set.
  bool store(std::string_view name, int64_t position) {
    // Nothing is written past the limit and count_ stops rising. The message appears once however
    // many names follow, and its report has cleared QXOK, so the short list is never entered.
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
    // Names go to the positions just after NEL, which is not raised until the statement is
    // accepted.
    const int32_t position_in_store = static_cast<int32_t>(kvtpei().NEL + count_);
    // Records have 12 characters. A name of that length, as range() supplies, is written without a
    // copy; others are padded or cut.
    if (name.size() == 12) {
      KRPTRC(x_.ELTUN, position_in_store, name, st_);
    } else {
      std::string record(12, ' ');
      fassign(record, name.substr(0, 12));
      KRPTRC(x_.ELTUN, position_in_store, record, st_);
    }
    return failed();
  }
  int64_t room() const {
    return std::min<int64_t>(kMaxFormedElements, kMaxPosition - kvtpei().NEL);
  }

  // State 4: an element name, or ")" ending an empty list.
  bool state_element() {
    // An empty list is "()" alone. Without semantic checking count_ stays 0, so the two flags are
    // needed to refuse "(a, )" and "(a - )".
    if (t_.is(")") && count_ == 0 && !range_pending_ && !comma_seen_) {
      z_.SZUB[at(s_)] = 0;
      state_ = 20;
      return false;
    }
    // An operator word made of letters, such as UNION, may name an element, while a symbol such as
    // "+" may not.
    bool letters = t_.cls == 'o' && t_.length > 0;
    for (char ch : t_.view()) letters = letters && QXISLT(ch);
    if (t_.cls != 'n' && t_.cls != 'd' && !letters) return stop_at_syntax_error();
    if (check_name("set element")) return true;
    state_ = 5;
    if (!x_.SEMCHK) return false;
    // After a dash this name is the end of a range, whose first name is stored already.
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
      // Errors of a range are placed at the dash, since they concern the names on both sides of
      // it.
      dash_ = t_.position;
      state_ = 4;
      return false;
    }
    if (t_.is(")")) {
      z_.SZUB[at(s_)] = static_cast<int32_t>(count_);
      state_ = 20;
      // Names are compared only in a list with a comma; a single range counts strictly upward and
      // cannot repeat a name.
      if (comma_seen_ && x_.SEMCHK) return duplicates();
      return false;
    }
    return stop_at_syntax_error();
  }

  // A numbered range from the previous element name to last.
  bool range(std::string_view last) {
    // The names share a stem and differ in the number after it. The number is reached by taking
    // the common beginning and giving its last digits back: "ind10" and "ind12" share "ind1", so
    // the stem is "ind" and the numbers are 10 and 12.
    const std::string_view first = previous_;
    std::size_t stem = 0;
    while (stem < first.size() && stem < last.size() && first[stem] == last[stem]) ++stem;
    if (stem == 0)
      return semantic(dash_, " Element names before and after this have no common stem.", "");
    while (stem > 0 && QXISDG(first[stem - 1])) --stem;
    // Both names need a digit after the stem: "ind - ind5" is refused.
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
    // The length is tested before the conversion, so the integers below are not read from longer
    // strings of digits.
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
    // Digits must have equal width, as in "a08 - a11", or grow without padding, as in "a9 - a11".
    // Refused are "a009 - a10", where the width shrinks, and "a01 - a100", where a padded number
    // grows. A single 0 is no padding, so "a0 - a10" is good.
    if (w2 < w1 || (w1 < w2 && ((d1[0] == '0' && w1 > 1) || d2[0] == '0'))) {
      const std::string s(first.substr(0, stem));
      const std::string a = std::to_string(n1);
      const std::string b = std::to_string(n2);
      std::string line = "   Expected '" + s + a + " - " + s + b + "'";
      // For "a01 - a100" the line offers both ways of writing it: 'a1 - a100' or 'a001 - a100'.
      if (a.size() < b.size())
        line += " or '" + s + digits(n1, b.size()) + " - " + s + b + "'";
      std::string field(75, ' ');
      fassign(field, line);
      if (semantic(dash_, " Digits before and after the common stem do not match.", "")) return true;
      explain("%s", "", field, 0, st_);
      return failed();
    }
    // The first name is stored already, so "a1 - a10" needs 9 more. The test comes before the
    // loop, and a range that is too long writes nothing.
    if (count_ + (static_cast<int64_t>(n2) - n1) > room()) {
      too_many_ = true;
      return semantic(dash_, " Too many set elements to form here; at most %i are allowed.", "",
                      "", static_cast<int32_t>(room()));
    }
    // One 12-character name, its digits rewritten in place for each number.
    std::string name(12, ' ');
    const std::size_t at_digits = std::min<std::size_t>(stem, 12);
    name.replace(0, at_digits, first.substr(0, at_digits));
    // Equal widths mean that numbers are padded to that width; 0 means no padding. "a08 - a11"
    // gives a09, a10 and a11.
    const std::size_t width = w1 == w2 ? w1 : 0;
    // The range starts one past the first number, whose name is in place. The 64-bit counter can
    // pass any 32-bit n2, so the loop ends.
    for (int64_t k = static_cast<int64_t>(n1) + 1; k <= n2; ++k) {
      char buffer[16];
      const auto end = std::to_chars(buffer, buffer + sizeof buffer, k).ptr;
      const auto length = static_cast<std::size_t>(end - buffer);
      // Zeros, digits and the final blanks each stop at 12 characters. The blanks wipe what a
      // longer earlier name may have left.
      std::size_t p = at_digits;
      for (std::size_t z = length; z < width && p < 12; ++z) name[p++] = '0';
      for (std::size_t d = 0; d < length && p < 12; ++d) name[p++] = buffer[d];
      while (p < 12) name[p++] = ' ';
      if (store(name, dash_)) return true;
    }
    return false;
  }

  // The names of a list with commas, checked for a repeat ignoring case.
  bool duplicates() {
    // The names exist only on the scratch file, so they are read back from the positions after
    // NEL. This must happen before end_of_statement() moves NEL.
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
    // No repeat and a failed status leave together; only the second returns true.
    if (failed() || !found) return st_.failed();
    error_at(/*semantic=*/true, t_.position,
             {.piece1 = R"( The same name (ignoring case) "%t" has been used for)",
              .piece2 = R"(\n  element numbers %i and %i in this set.)",
              .text1 = names[at(i)],
              .int1 = i,
              .int2 = j},
             st_);
    return failed();
  }

  // ---- The end ---------------------------------------------------------

  void end_of_statement() {
    // A check of the syntax alone ends here and enters nothing. From here on QXOK is tested again
    // and again, because each step may report an error and clear it.
    if (!x_.SEMCHK) return;
    if (x_.QXOK && z_.STTP[at(s_)] == 'i' && intertemporal_consistency()) return;
    if (x_.QXOK) {
      // These are the coefficients of the size, the start and the end. The end fields may hold a
      // negative form code, which is skipped, as is 0.
      for (int32_t cs : {out_.coefficients[0], out_.STISCN, out_.STIECN}) {
        if (cs <= 0 || c_.CSOW[at(cs)] == 0) continue;
        error_at(/*semantic=*/true, t_.position,
                 {.piece1 = " Coefficient '%t' cannot be used %s",
                  .piece2 = R"(\n  an "extra" set since it is not in memory.)",
                  .text1 = c_.CSNAM[at(cs)],
                  .text2 = "in the definition of"},
                 st_);
        if (failed()) return;
      }
    }
    if (x_.QXOK && out_.STFORM == 'e' && store_expression()) return;
    if (x_.QXOK && out_.STFORM == 'r' && first_ > 0) {
      // The subsets of a ranked set are entered once its statement is
      // complete, so that a refused ending leaves no subset behind.
      out_.SZST = '?';
      z_.SZUB[at(s_)] = z_.SZUB[at(first_)];
      z_.STELST[at(s_)] = 'R';
      if (add_subset(first_, s_) || add_subset(s_, first_)) return;
    }
    if (!x_.QXOK) return;
    int32_t& size = z_.SZUB[at(s_)];
    // A reversed intertemporal range has a negative length and becomes an empty set.
    if (size < 0) size = 0;
    const char status = z_.STELST[at(s_)];
    // Names that are formed already need their positions kept. Intertemporal names get positions
    // only when kvprei().wanted is off.
    const bool reserve = status == 'f' || (status == 'i' && !kvprei().wanted);
    // An intertemporal reservation is bounded like every formed set (a
    // list's names were counted as they were written).
    if (reserve && status == 'i' && !may_form(size, t_.position)) return;
    // This makes the set count. All that can be refused lies above it, so a refused statement
    // leaves NUMST as it was.
    z_.NUMST = s_;
    if (reserve) {
      // This is the same start at which the names were written. An explicit list gets its address
      // only here, and raising NEL then protects the names from the next set.
      z_.ELAD[at(s_)] = kvtpei().NEL + 1;
      kvtpei().NEL += size;
    }
    out_.new_set = z_.NUMST;
  }

  void leave() {
    if (st_.failed() || counto_) return;
    // Negative form codes give 0, so only real coefficients of the two ends are listed.
    out_.coefficients[1] = std::max(out_.STISCN, 0);
    out_.coefficients[2] = std::max(out_.STIECN, 0);
    if (complement_ && x_.QXOK) {
      // The complement was stored as an ordinary expression with status 'E'. Its own codes and
      // status 'u' go in last, since store_expression() would write over them.
      out_.SSIMPL = 'C';
      out_.STISCN = out_.STIECN = kComplement;
      z_.STELST[at(s_)] = 'u';
    }
    // A refused statement must leave all three counts as run() found them; if one has risen, an
    // entry was made too early and checking stops with an internal error.
    if (!x_.QXOK && (z_.NUMST != numst0_ || z_.NUMSS != numss0_ || z_.NUMIG != numig0_))
      fail_checking("E-Must not increase NUMST/SS/IG if QXOK is false", kSetCheckName, st_);
  }

  bool& eof_;
  CheckedSet& out_;
  Status& st_;
  ExtraChecking& x_;
  ZXINC5& z_;
  const ZXINC1& c_;
  int32_t s_ = 0;
  int32_t numst0_ = 0, numss0_ = 0, numig0_ = 0;
  LexedToken t_;
  int32_t state_ = 1;
  int32_t location_state_ = 1;
  Location location_;
  bool labelled_ = false;
  bool maximum_ = false;
  // Set only for a qualifier that was understood, while qualifier_done_ records the closing
  // bracket whatever stood inside.
  bool qualifier_given_ = false;
  bool qualifier_done_ = false;
  // Names stored so far, in 64 bits so that adding NEL to it cannot overflow.
  int64_t count_ = 0;
  bool range_pending_ = false;
  bool comma_seen_ = false;
  bool too_many_ = false;
  std::string previous_;
  int64_t dash_ = 0;
  // Equality, products, ranked sets and expressions.
  int32_t first_ = 0;
  int64_t first_position_ = 0;
  // The expression in source order: a set as its number, an operator or bracket as -1 to -7, a
  // quoted element as -21 and below, pointing into singletons_.
  std::vector<int32_t> terms_;
  std::vector<std::string> singletons_;
  int32_t open_brackets_ = 0;
  bool complement_ = false;
  // Intertemporal element specifications.
  bool first_end_ = true;
  std::string first_stem_ = std::string(6, ' ');
  bool coefficient_seen_ = false;
  bool integer_seen_ = false;
  bool minus_seen_ = false;
  int32_t sign_ = 1;
  // Counting mode.
  const bool counto_;
  int32_t names_counted_ = 0;
  bool retake_ = false;
};

// The form letter, the operand sets and the condition flag of the action,
// from the start and end codes.
struct Form {
  char letter = ' ';
  // True when the two integers of the set are both set numbers.
  bool operands = false;
  bool condition = false;
};
// Different codes belong to an intertemporal range and give a blank form. A ranked set has no
// operand pair, because its second integer is the coefficient or variable ranked by.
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

void KRSST(bool& eof, CheckedSet& set, Status& st) { SetChecker(eof, set, false, st).run(); }

// With COUNTO true the statement is only surveyed: form, condition flag and, for an expression,
// the number of set names. The set tables are not changed.
void KRSST(bool& eof, CheckedSet& set, bool COUNTO, Status& st) {
  SetChecker(eof, set, COUNTO, st).run();
}

// Writes two records, the "st" header and the description of the set. It reads the start and end
// codes from the set tables, while the checker returns them in its CheckedSet, so they must be in
// the tables before this call.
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
  // A complement is written only with unknown elements and type 'n', the state in which leave()
  // puts it.
  if (start == -100 && end == -100 && (z.STELST[k] != 'u' || z.STTP[k] != 'n'))
    return fail_internal("E-Expected simple KU set complement", "KRCDST", st);
  // The operands are given as set numbers only for the forms that have them; for the others 0 is
  // written, and the raw integers still go out in fields of their own.
  const int32_t first = form.operands ? z.STISIN[k] : 0;
  const int32_t second = form.operands ? z.STIEIN[k] : 0;
  const int32_t condition = form.condition ? 1 : 0;
  const char letters[3] = {z.STTP[k], SZST, z.STELST[k]};
  // The order and width of these items are the layout of the record, so whatever reads the unit
  // has to take them in the same order.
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
  // The short form stands for a set of fixed size, with no size coefficient, in the
  // post-simulation state current at the call.
  KRCDST(exs_unit, setno, extra_checking().CURPOSTSIM, 'f', 0, st);
}

}  // namespace morvick
