/*
 * Checks one READ, WRITE or DISPLAY statement and then compiles it into an action on a unit.
 * Checker (through KRSRWD) runs a state machine over the lexer's tokens, reports the user's
 * errors, appends token records to the checking context and fills a CheckedWrite. ActionCompiler
 * (through KRCD3T) reads those records back between first_record and last_record, settles the
 * subset maps and writes a "me" or "3t" action. KRSRWD must therefore come first, and the order in
 * which Checker appends records is the order ActionCompiler expects: change both together.
 */
#include "extra/read_write_display.h"

#include <algorithm>
#include <string>
#include <vector>

#include "extra/argument_lists.h"
#include "extra/checking_context.h"
#include "extra/compiler_stubs.h"
#include "extra/header_clashes.h"
#include "extra/lexer.h"
#include "extra/location_clause.h"
#include "extra/name_lookups.h"
#include "extra/quantifiers.h"
#include "extra/semantic_errors.h"
#include "extra/statement_reading.h"
#include "formulas/resolving_reader.h"
#include "formulas/token_records.h"
#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/positions.h"
#include "runenv/text_helpers.h"
#include "statements/data_statement_records.h"
#include "statements/postsim_flags.h"
#include "tables/model_set_view.h"
#include "tables/model_tables.h"
#include "tables/subsets.h"

namespace morvick {

namespace {

using Read = LexedToken;

// An explanation of up to three pieces and two texts.
void say(std::string_view p1, std::string_view p2, std::string_view p3, std::string_view t1,
         std::string_view t2, Status& st) {
  explain3(p1, p2.empty() ? R"(\x)" : p2, p3.empty() ? R"(\x)" : p3, t1, t2, "", st);
}

// An internal failure of the checker; false, to end the step.
bool internal_failure(std::string_view text, Status& st) {
  fail_checking(text, "KRSRWD", st);
  return false;
}

// The checker's state for one statement.
class Checker {
 public:
  // The inputs, eof and out are held by reference and must outlive the checker. One object serves
  // one statement, as its states and flags are set up here and not reset by run. What it appends
  // to the checking context stays there after it is gone.
  Checker(std::string_view kind, const StatementInputs& in, bool& eof, CheckedWrite& out)
      : kind_(kind), in_(in), eof_(eof), out_(out), x_(extra_checking()) {}
  void run(Status& st);

 private:
  // Asked anew before each group of records, not once per statement, so a change of SEMCHK or
  // NOERRX in mid-statement takes effect at the next group.
  bool keeps_tokens() const { return x_.SEMCHK && x_.NOERRX; }
  // A token can take more than one record, so NREC moves on by what KRTTK1 used. The status is not
  // tested here; the caller does that.
  void token(std::string_view type, int32_t value, std::string_view text, Status& st) {
    int32_t used = 0;
    KRTTK1(0, TokenArray(x_.records, "MMREC"), x_.NREC + 1, type, value, text, used, st);
    x_.NREC += used;
  }
  // False means a failed status and nothing else. A token the lexer refused comes back with class
  // 'e' and true, and run() tests for it.
  bool read(Status& st) {
    KRSNT2(lexer_flag_, r_.cls, r_.position, r_.text, r_.length, st);
    return !st.failed();
  }
  // What a state makes of the token: it fits, it does not (the state's
  // line is reported), or the check ends here (status set, or the location
  // clause has reported).
  enum class Take { fits, wrong, stop };

  bool start(Status& st);
  Take step(Status& st);
  Take at_object(std::string_view t, Status& st);
  Take at_location(std::string_view t, Status& st);
  Take at_information(std::string_view t, Status& st);
  Take at_read_qualifier(std::string_view t, Status& st);
  Take at_qualifier_end(std::string_view t, Status& st);
  Take at_write_qualifier(std::string_view t, Status& st);
  Take at_display_qualifier(std::string_view t, Status& st);
  // The quantifiers ahead; false when the statement is abandoned.
  bool quantifiers(Status& st);
  // The object and what follows it up to the location; each part false
  // when the object's check ends there.
  void object(Status& st);
  bool coefficient_or_variable(std::string_view name, int64_t position, Status& st);
  bool coefficient(int64_t position, Status& st);
  bool set_object(std::string_view name, int64_t position, Status& st);
  bool extra_values(int64_t position, Status& st);
  bool object_tokens(Status& st);
  bool arguments(ArgumentList& list, int64_t position, Status& st);
  bool read_descriptors(const ArgumentList& list, Status& st);
  bool object_of_argument_list(const ArgumentList& list, Status& st);
  bool argument_count(Status& st);
  bool closing_tokens(Status& st);
  void location_complete(Status& st);
  void element_of_read(const ArgumentList& list, Status& st);
  void text_file_reads(int64_t position, Status& st);
  void end_of_statement(Status& st);
  void wrong_token(Status& st);

  std::string_view kind_;
  const StatementInputs& in_;
  bool& eof_;
  CheckedWrite& out_;
  ExtraChecking& x_;
  Read r_;
  bool write_ = false, display_ = false, read_ = false;
  bool initialize_ = false;  // a READ that initializes
  int32_t lexer_flag_ = 1;
  // 1 quantifiers, qualifier group or object; 2 location; 7 information or ";". The qualifiers
  // have a pair of states per statement kind, the word and then what follows it: 21 and 22 for
  // READ, 30 and 31 for WRITE, 41 and 42 for DISPLAY.
  int32_t state_ = 1;
  // 'c' a coefficient or variable, 's' one set, 'S' all sets. Only a WRITE qualifier changes it,
  // so reads and displays stay at 'c'.
  char WRTYPE_ = 'c';
  // 'i' unless the WRITE qualifier BY_ELEMENTS turns it to 'c'; in the token records the two
  // become "in" and "el".
  char WRMAPC_ = 'i';
  char letter_ = ' ';  // the statement's own post-simulation letter
  // group_closed_ stops a second qualifier group: once it is set, a "(" in state 1 that does not
  // open a quantifier is a wrong token.
  bool group_closed_ = false, type_given_ = false, postsim_given_ = false;
  bool labelled_ = false, variable_written_ = false, variable_displayed_ = false;
  int32_t quantifiers_ = 0;
  int32_t object_ = 0;       // coefficient or variable number (or minus a set)
  char which_ = ' ';         // 'c', 'v' or ' '
  int32_t ar_record_ = 0;    // first record of the "ar" token
  int32_t ar_records_ = 0;   // its records
  int32_t location_state_ = 1;
  Location where_;
  bool warn_some_values_ = false;
  bool done_ = false;
  bool take_next_ = true;  // false: the token read last starts the next state
};

bool Checker::quantifiers(Status& st) {
  for (;;) {
    // KRSGQ has to start at the "(", so the look ahead by KRSIQ is bracketed by KRSSRP and KRSRRP
    // and the quantifier is read only after that. The loop goes round once per quantifier and ends
    // with true at the first look that finds none.
    KRSSRP(st);
    if (st.failed()) return false;
    int32_t bad = 0, found = 0;
    KRSIQ(3, bad, found, st);
    if (st.failed()) return false;
    if (bad != 0) {
      // The lexer reported the token; the state's line follows.
      say(" Looking for a quantifier or a coefficient name.", "", "", "", "", st);
      return false;
    }
    KRSRRP(st);
    if (st.failed()) return false;
    if (found == 0) return true;
    QuantifierRead q;
    KRSGQ(kind_, q, false, st);
    if (st.failed()) return false;
    // Set before the return, since run() leaves at once on false and the caller learns of the end
    // of the file from this flag alone.
    if (q.end_of_statement) eof_ = true;
    // A condition is refused in these statements: the refusal ends the
    // statement as any other error of the quantifier does.
    if (q.end_of_statement || q.bad || q.condition_follows) return false;
    // Counted whether or not semantic checks are on; closing_tokens() compares the count with the
    // active indices, which KRSGQ pushes only in a semantic check.
    ++quantifiers_;
  }
}

// A coefficient or variable named as the object.
bool Checker::coefficient_or_variable(std::string_view name, int64_t position, Status& st) {
  const ZXINC1& c = zxinc1();
  const auto [found, which, number, postsim] = model_object(name, st);
  if (st.failed()) return false;
  if (found && which == 'c') {
    which_ = 'c';
    // After this refusal object_ stays 0 while the check goes on. The later parts take 0 as an
    // unknown object and skip what needs its tables, but the rest of the statement is still read
    // and checked for form.
    if (postsim == 'y' && x_.STMPOSTSIM == 'n') {
      error_at(/*semantic=*/true, position,
               {.piece1 = R"( This coefficient "%t" is a Postsim one, so is)",
                .piece2 = "  only allowed in Postsim statements.",
                .text1 = sig(c.CSNAM[at(number)])},
               st);
      return !st.failed();
    }
    object_ = number;
    return coefficient(position, st);
  }
  if (found && which == 'v') {
    which_ = 'v';
    // A variable is taken in a write or display that is a post-simulation one, either by its place
    // (CURPOSTSIM) or by its own qualifier (letter_). A READ refuses it in both cases.
    if (!read_ && (x_.CURPOSTSIM == 'y' || letter_ == 'y')) {
      object_ = number;
      variable_written_ = write_;
      variable_displayed_ = display_;
      if (write_ && WRMAPC_ == 'c') {
        error_at(/*semantic=*/true, position,
                 {.piece1 = " Only set mappings can be read/written BY_ELEMENTS."}, st);
      }
    } else {
      error_at(/*semantic=*/true, position, {.piece1 = " A variable must not occur here."}, st);
    }
    return !st.failed();
  }
  error_at(/*semantic=*/true, position, {.piece1 = " Unknown coefficient."}, st);
  return !st.failed();
}

// The coefficient object_: a set mapping with known codomain elements where
// one is read or written by elements; an integer coefficient of more than
// two dimensions only written whole.
bool Checker::coefficient(int64_t position, Status& st) {
  const ZXINC1& c = zxinc1();
  const ZXINC5& z = zxinc5();
  const int32_t number = object_;
  // A coefficient counts as a set mapping when its domain and codomain are both set numbers of at
  // least 1. That test has to come first, because the codomain is then used as an index into the
  // set tables.
  if ((read_ && out_.by_elements == 'e') || (write_ && WRMAPC_ == 'c')) {
    const int32_t domain = c.CSMPDM[at(number)], codomain = c.CSMPCD[at(number)];
    if (domain < 1 || codomain < 1) {
      error_at(/*semantic=*/true, position,
               {.piece1 = " Only set mappings can be read/written BY_ELEMENTS."}, st);
    } else if (z.STELST[at(codomain)] == 'u') {
      error_at(/*semantic=*/true, position,
               {.piece1 = R"( Elements of codomain set "%t" are not known.)",
                .piece2 = R"(\n  Hence cannot read/write values of mapping BY_ELEMENTS.)",
                .text1 = sig(z.STNM[at(codomain)])},
               st);
    }
    if (st.failed()) return false;
  }
  if (c.CSTP[at(number)] == 'i' && c.CSNIND[at(number)] > 2) {
    // An initializing READ has read_ set as well, so initialize_ is tested first; the other way
    // round it would get the message meant for a plain READ.
    if (initialize_) {
      error_at(/*semantic=*/true, position,
               {.piece1 = " Formula(Initial) only allowed into integer coefficients of at",
                .piece2 = " most 2 dimensions."},
               st);
    } else if (read_) {
      error_at(/*semantic=*/true, position,
               {.piece1 = " Reads only allowed into integer coefficients of at",
                .piece2 = " most 2 dimensions."},
               st);
    } else if (write_ && quantifiers_ > 0) {
      error_at(/*semantic=*/true, position,
               {.piece1 = " Only simple writes are allowed from integer",
                .piece2 = R"(\n    coefficients of dimension 3 or more.)"},
               st);
    }
  }
  return !st.failed();
}

// A set named as the object of a WRITE(SET).
bool Checker::set_object(std::string_view name, int64_t position, Status& st) {
  const ZXINC5& z = zxinc5();
  // WRTYPE_ becomes 's' only through a WRITE qualifier, so another kind of statement here is an
  // internal failure and not the user's error.
  if (!write_) return internal_failure("E-Expect write here", st);
  bool found = false;
  int32_t setno = 0;
  // A name over 12 characters is not looked up at all and ends as an unknown set, whatever its
  // first 12 characters are.
  if (name.size() <= 12) {
    GICFD(name, z.MMNST, z.STNM, /*first=*/1, z.NUMST, found, setno, st);
    if (st.failed()) return false;
  }
  if (!found) {
    error_at(/*semantic=*/true, position, {.piece1 = " Unknown set."}, st);
  } else if (z.STELST[at(setno)] == 'u') {
    error_at(/*semantic=*/true, position,
             {.piece1 = " The elements of this set have not been specified."}, st);
  } else if (z.STPOSTSIM[at(setno)] == 'y' && x_.STMPOSTSIM == 'n') {
    error_at(/*semantic=*/true, position,
             {.piece1 = R"( This set "%t" is a Postsim one, so is)",
              .piece2 = "  only allowed in Postsim statements.",
              .text1 = sig(z.STNM[at(setno)])},
             st);
  } else {
    // The minus sign marks a set. Tests such as object_ > 0 further on then keep sets out of the
    // coefficient and variable tables.
    object_ = -setno;
  }
  return !st.failed();
}

// The values of a coefficient written or displayed by an extra statement.
bool Checker::extra_values(int64_t position, Status& st) {
  // Sets, variables and unknown objects pass untested. Of the coefficients, one with no values
  // (CSAS 'n') is refused, while one with some values ('s') gives a warning and goes on; run()
  // puts that warning into the status once the statement has ended.
  if (!in_.extras || which_ != 'c' || object_ <= 0) return true;
  const ZXINC1& c = zxinc1();
  const std::string_view cname = sig(c.CSNAM[at(object_)]);
  const char assigned = c.CSAS[at(object_)];
  // The refusal of the values, for the reason why.
  const auto refuse_values = [&](std::string_view why) {
    error_at(/*semantic=*/true, position,
             {.piece1 = R"( Coefficient '%t' cannot be written %s in an "extra")",
              .piece2 = why,
              .text1 = cname,
              .text2 = "or displayed"},
             st);
  };
  if (assigned == 'n') {
    refuse_values(R"(\n  statement since no values have been assigned to it.)");
    if (st.failed()) return false;
  } else if (assigned == 's') {
    explain3(R"(\n %sOnly some values have been assigned %s)",
             R"(\n '%t' which is being written or displayed in )", R"(an "extra" statement.\n)",
             "%%WARNING.  ", "to coefficient", cname, st);
    if (st.failed()) return false;
    QXWRN("in", 1);
    warn_some_values_ = true;
  }
  // The second test keeps a coefficient without values from being refused twice for the same
  // statement.
  if (c.CSOW[at(object_)] != 0 && assigned != 'n')
    refuse_values(R"(\n  statement since it is not in memory.)");
  return !st.failed();
}

// The tokens of a write's value type and mapping form, then the object's.
bool Checker::object_tokens(Status& st) {
  if (!keeps_tokens()) return true;
  // These two operators come after the quantifiers' records, which KRSGQ has already appended. A
  // quantified write of a coefficient to a file of form 'h' thus gives BWRIT, ALL, "in", "st",
  // then "rv" and "in" as operators, the object with its arguments, EALL, "ln", "hd", "lg" and
  // EWRIT.
  if (write_) {
    token("op", 0, WRTYPE_ == 's' ? "st" : variable_written_ ? "vv" : "rv", st);
    if (st.failed()) return false;
    if (WRMAPC_ != 'i' && WRMAPC_ != 'c')
      return internal_failure(std::string("E-Unexpected WRMAPC:") + WRMAPC_, st);
    token("op", 0, WRMAPC_ == 'i' ? "in" : "el", st);
    if (st.failed()) return false;
  }
  if (quantifiers_ > 0) {
    token(variable_written_ || variable_displayed_ ? "vv" : "rv", object_, " ", st);
  } else {
    // Without quantifiers it is not yet known whether an argument list follows, so the object goes
    // in as "ar", the whole object. Its place and length are kept so that
    // object_of_argument_list() can write it again once a list has been read. A displayed variable
    // goes in negative, which tells it from a displayed coefficient.
    ar_record_ = x_.NREC + 1;
    const int32_t before = x_.NREC;
    token("ar", variable_displayed_ ? -object_ : object_, " ", st);
    ar_records_ = x_.NREC - before;
  }
  return !st.failed();
}

// The object's argument list and how much of the object it covers; false
// when the statement ends here.
bool Checker::arguments(ArgumentList& list, int64_t position, Status& st) {
  if (write_ && WRTYPE_ == 's' && quantifiers_ > 0) {
    error_at(/*semantic=*/false, position,
             {.piece1 = " No quantifiers are allowed when writing a set."}, st);
    if (st.failed()) return false;
    out_.argument_kind = 'a';
    return true;
  }
  // A set has no argument list to read, so the whole object is meant and KRSGA is not called.
  if (WRTYPE_ == 's') {
    out_.argument_kind = 'a';
    return true;
  }
  // An unknown object or a set is passed as 0 with a blank kind; the list is then still read
  // although there is no declaration to hold it against.
  KRSGA(kind_, object_ > 0 ? object_ : 0, object_ > 0 ? which_ : ' ', /*coverage_switch=*/true,
        /*quantifier_use_switch=*/true, list, st);
  if (st.failed()) return false;
  if (list.end_of_statement) eof_ = true;
  if (list.end_of_statement || list.bad) {
    done_ = true;
    return false;
  }
  // 'a' stands for the whole object, given when there is neither a quantifier nor an argument;
  // otherwise the coverage found by KRSGA is taken. An initializing READ turns coverage 's' into
  // 'S'.
  out_.argument_kind = quantifiers_ == 0 && list.count == 0 ? 'a' : list.coverage;
  if (initialize_ && out_.argument_kind == 's') out_.argument_kind = 'S';
  return true;
}

// How a READ's arguments are addressed: an index by its quantifier's set,
// an element by minus its number; without a list the coefficient's sets.
bool Checker::read_descriptors(const ArgumentList& list, Status& st) {
  if (!read_ || !keeps_tokens() || which_ != 'c' || object_ <= 0) return true;
  const ZXINC1& c = zxinc1();
  // A coefficient declared over sets 4 and 7 and read without a list gives the descriptors 4 and
  // 7. Read with an index whose quantifier runs over set 3 and with element number 2, it gives 3
  // and -2. The set of an index is found by looking its number up among the active indices.
  if (list.count <= 0) {
    for (int32_t l = 1; l <= std::min(c.CSNIND[at(object_)], kMaxArguments); ++l)
      out_.descriptors[at(l)] = c.CSSTN[at(c.CSSTNP[at(object_)] + l - 1)];
    return true;
  }
  for (int32_t l = 1; l <= std::min(list.count, kMaxArguments); ++l) {
    int32_t& d = out_.descriptors[at(l)];
    if (list.kinds[at(l)] == 'i') {
      bool found = false;
      int32_t k = 0;
      IARFD(list.numbers[at(l)], kMaxActiveIndices, x_.active.numbers, /*first=*/1,
            x_.active.TPINSK, found, k, st);
      if (st.failed()) return false;
      d = found ? x_.active.sets[at(k)] : 0;
    } else if (list.kinds[at(l)] == 'e') {
      d = -list.numbers[at(l)];
    } else {
      return internal_failure("E-Unexpected ISINEL value", st);
    }
  }
  return true;
}

// The whole object becomes the object of the argument list: the token is
// written again in place, the argument tokens moved when it takes a
// different number of records.
bool Checker::object_of_argument_list(const ArgumentList& list, Status& st) {
  if (quantifiers_ != 0 || list.count <= 0 || !keeps_tokens() || ar_record_ <= 0) return true;
  // The records behind the "ar" token are copied out first, because a longer token would overwrite
  // the first of them before they are moved. With the token at record 5 taking 1 record and NREC
  // 9, the tail is records 6 to 9; if the new token takes 2, the tail goes to 7 to 10 and NREC
  // becomes 10.
  TextArray saved(static_cast<std::size_t>(x_.NREC - ar_record_ - ar_records_ + 1), 4);
  for (int32_t k = ar_record_ + ar_records_; k <= x_.NREC; ++k)
    saved.assign(at(k - ar_record_ - ar_records_ + 1), x_.records[at(k)]);
  const int32_t tail = x_.NREC - ar_record_ - ar_records_ + 1;
  int32_t used = 0;
  // A counting run comes first: it gives the length of the new token, so that INCPAR can test the
  // size of the record table before anything is overwritten.
  KRTTK0(/*unit=*/0, TokenArray(x_.records, "MMREC"), ar_record_,
         variable_displayed_ ? "vv" : "rv", object_, " ", used, /*count_only=*/true, st);
  if (st.failed()) return false;
  INCPAR(ar_record_ + used + tail - 1, kTokenRecords, "MMREC", st);
  if (st.failed()) return false;
  KRTTK1(/*unit=*/0, TokenArray(x_.records, "MMREC"), ar_record_,
         variable_displayed_ ? "vv" : "rv", object_, " ", used, st);
  if (st.failed()) return false;
  for (int32_t k = 1; k <= tail; ++k)
    x_.records.assign(at(ar_record_ + used + k - 1), saved[at(k)]);
  const int32_t expected = x_.NREC + used - ar_records_;
  x_.NREC = ar_record_ + used + tail - 1;
  if (x_.NREC != expected) {
    QXTO2I("NREC=%i, NSAVE=%i", R"(\x)", used, ar_records_, st);
    return internal_failure("E-NREC mismatch", st);
  }
  // Must stand after the move, since it appends a further record behind the arguments.
  if (read_ && out_.by_elements == 'e') element_of_read(list, st);
  return !st.failed();
}

// At most seven arguments in the object.
bool Checker::argument_count(Status& st) {
  if (!x_.QXOK || object_ <= 0) return true;
  const ZXINC1& c = zxinc1();
  // The declared number of arguments decides, not the number written in the statement, so a whole
  // object of eight arguments is refused as well.
  const int32_t n = which_ == 'v' ? c.VCNIND[at(object_)] : c.CSNIND[at(object_)];
  if (n <= kMaxArguments) return true;
  const std::string_view word_text = write_        ? " write"
                                     : display_    ? " display"
                                     : initialize_ ? " initialize"
                                                   : " read";
  error_at(/*semantic=*/true, x_.read.RDCPOS,
           {.piece1 = " Cannot %t coefficients with more than 7 arguments.", .text1 = word_text},
           st);
  return !st.failed();
}

// The closing operators of the quantifiers.
bool Checker::closing_tokens(Status& st) {
  if (!keeps_tokens()) return true;
  // Each quantifier read must have taken one active entry. ActionCompiler counts its ALL operators
  // down again by the closing ones, so exactly one EALL per quantifier is needed.
  if (quantifiers_ != x_.active.TPINSK) return internal_failure("E-Unexpected value of TPINSK", st);
  for (int32_t k = 0; k < quantifiers_; ++k) {
    token("op", 0, "EALL", st);
    if (st.failed()) return false;
  }
  return true;
}

void Checker::object(Status& st) {
  const std::string_view name = r_.view();
  const int64_t position = r_.position;
  object_ = 0;
  which_ = ' ';
  if (WRTYPE_ == 'c') {
    if (!coefficient_or_variable(name, position, st)) return;
  } else if (WRTYPE_ == 's') {
    if (!set_object(name, position, st)) return;
  } else {
    return fail_checking("E-Unexpected WRTYPE", "KRSRWD", st);
  }
  // A negative number stands for a set in a write and for a variable in a display; the kind of the
  // statement tells which.
  out_.coefficient = variable_displayed_ ? -object_ : object_;
  ArgumentList list;
  // The order of the parts is the order of the records: the object's token, its arguments, the
  // rewriting of the object, then the closing operators. The first part that returns false ends
  // the chain, and the state then stays where it was.
  if (!extra_values(position, st) || !object_tokens(st) || !arguments(list, position, st) ||
      !read_descriptors(list, st) || !object_of_argument_list(list, st) ||
      !argument_count(st) || !closing_tokens(st))
    return;
  // A display has no location clause and goes straight to the information. The initializing READ
  // sets 2 here too, but location_complete() moves it on to 7 at once.
  state_ = display_ ? 7 : 2;
  if (initialize_) {
    // No location: the file and header are the ones given.
    where_.file = in_.from_file ? in_.file : -1;
    where_.header = in_.from_file ? fixed(in_.header, 4) : std::string(4, ' ');
    location_complete(st);
  }
}

// A read of a set mapping by element names with an argument list: the
// name of its element argument, from the element scratch file, follows the
// argument tokens.
void Checker::element_of_read(const ArgumentList& list, Status& st) {
  if (x_.ELTUN == 0) return fail_checking("E-Unexpected ELTUN", "KRSRWD", st);
  const int32_t set = list.sets[0];
  // An index argument has no element name and adds nothing. The elements of a set stand one after
  // another in the scratch file from ELAD on: with ELAD 101, element 3 is record 103.
  // ActionCompiler expects the "lg" record written here ahead of the "ln" record.
  if (list.kinds[0] != 'e' || set < 1 || list.numbers[0] < 1) return;
  std::string name(12, ' ');
  KRGTRC(x_.ELTUN, zxinc5().ELAD[at(set)] + list.numbers[0] - 1, name, st);
  if (st.failed()) return;
  token("lg", 0, sig(name), st);
}

void Checker::location_complete(Status& st) {
  const ZXINC5& z = zxinc5();
  const int32_t file = where_.file;
  out_.file = file;
  // A write of all sets has no header of its own; this mark takes its place. It is what the loop
  // below finds in WRHD for such an earlier write, and what ActionCompiler recognizes the
  // statement by.
  out_.header = WRTYPE_ == 'S' ? std::string("xXaS") : where_.header;
  out_.long_name = where_.long_name;
  // The terminal and an unknown file have numbers below 1 and no entry in the file table, so their
  // form is blank and the tests of a form below pass them by.
  const char form = file > 0 ? z.FLFM[at(file)] : ' ';
  const int64_t position = r_.position;
  if (write_ && form == 'h' && keeps_tokens()) {
    // NUMWR does not yet count this statement, as end_of_statement() adds it, so the loop sees
    // earlier writes only. The rule works both ways: all sets cannot follow another write to the
    // file, and no write can follow all sets.
    for (int32_t w = 1; w <= z.NUMWR; ++w) {
      if (z.WRFLN[at(w)] != file) continue;
      if (WRTYPE_ == 'S') {
        error_at(/*semantic=*/true, position,
                 {.piece1 = " Cannot WRITE(ALLSETS) to this file since is",
                  .piece2 = R"(\n  an earlier write to this same file.)"},
                 st);
      } else if (z.WRHD[at(w)] == "xXaS") {
        error_at(/*semantic=*/true, position,
                 {.piece1 = " Cannot write again to this file since is an.",
                  .piece2 = R"(\n  an earlier WRITE(ALLSETS) to this file.)"},
                 st);
      }
      if (st.failed()) return;
    }
  }
  if (read_ && form == 'g') {
    error_at(/*semantic=*/true, position, {.piece1 = " Cannot READ from a GAMS file."}, st);
    if (st.failed()) return;
  }
  if (write_ && form == 'g') {
    if (quantifiers_ > 0) {
      error_at(/*semantic=*/true, position,
               {.piece1 = " No ALL quantifiers are allowed in WRITEs to a GAMS file."}, st);
      if (st.failed()) return;
    }
    if (x_.CURPOSTSIM == 'y') {
      error_at(/*semantic=*/true, position,
               {.piece1 = " Writes to a GAMS file are not allowed in the Postsim %t.",
                .text1 = "of a WEP file"},
               st);
      if (st.failed()) return;
    }
    if (which_ == 'c' && object_ > 0) {
      const ZXINC1& c = zxinc1();
      for (int32_t k = 0; k < c.CSNIND[at(object_)]; ++k) {
        // CSSTNP gives the entry of the first argument's set in CSSTN and the others follow it:
        // with 10 and two arguments, entries 10 and 11 are read.
        const int32_t set = c.CSSTN[at(c.CSSTNP[at(object_)] + k)];
        if (set < 1 || z.STELST[at(set)] != 'u') continue;
        error_at(/*semantic=*/true, position,
                 {.piece1 = " Elements have not been specified for the set '%t' over",
                  .piece2 = R"(\n  which one of the arguments of the coefficient '%t' %s.)",
                  .text1 = sig(z.STNM[at(set)]),
                  .text2 = sig(c.CSNAM[at(object_)]),
                  .text3 = "range"},
                 st);
        if (st.failed()) return;
      }
    }
  }
  if (write_ && form == 'h' && keeps_tokens()) {
    int32_t clash = 0;
    KRSWTR(file, out_.header, 'w', position, clash, st);
    if (trace_failed(st, "KRSRWD")) return;
    for (int32_t w = 1; w <= z.NUMWR; ++w) {
      if (z.WRFLN[at(w)] != file) continue;
      bool equal = false;
      ICCHEQ(z.WRHD[at(w)], out_.header, equal, st);
      if (st.failed()) return;
      if (!equal) continue;
      error_at(/*semantic=*/true, position,
               {.piece1 = " Header '%s' has already been used on the WRITE ",
                .piece2 = "file with",
                .piece3 = R"(\n  logical name '%s'.)",
                .text1 = out_.header,
                .text2 = z.FLLNAM[at(file)]},
               st);
      if (st.failed()) return;
      // One report is enough, however many earlier writes used the header.
      break;
    }
  }
  if (read_ && form == 't' && keeps_tokens()) {
    text_file_reads(position, st);
    if (st.failed()) return;
  }
  // The "hd" record is written only for form 'h', and ActionCompiler decides by the same form
  // whether to expect it. An initializing READ adds its text as "lg"; a WRITE gets its long name
  // later, in end_of_statement().
  if (keeps_tokens() && !display_) {
    token("ln", file, " ", st);
    if (st.failed()) return;
    if (form == 'h') {
      token("hd", 0, sig(out_.header), st);
      if (st.failed()) return;
      if (initialize_) {
        token("lg", 0, sig(in_.text), st);
        if (st.failed()) return;
      }
    }
  }
  state_ = 7;
}

// The order of the reads from one text file, which are read one after the
// other: the last earlier read of the file must come just before this one
// among the reads, and the reads of the file are all post-simulation reads
// or none is.
void Checker::text_file_reads(int64_t position, Status& st) {
  const ZXINC1& c = zxinc1();
  const ZXINC5& z = zxinc5();
  const int32_t file = out_.file;
  // The count is cut to the entries the table holds, so the loops below stay inside RDFLN.
  const int32_t reads = std::min(c.NUMRD, static_cast<int32_t>(c.RDFLN.size()));
  // The statement of read r.
  const auto statement_of = [&z](int32_t r) {
    for (int32_t g = 1; g <= std::min(z.NUMIG, z.MMNIG); ++g)
      if (z.IGTP[at(g)] == std::string_view("rd") && z.IGTBN[at(g)] == r) return g;
    return 0;
  };
  const auto line_of = [&](int32_t r) {
    const int32_t g = statement_of(r);
    return g > 0 ? z.IGLNO[at(g)] : 0;
  };
  int32_t last = 0, first = 0;
  for (int32_t r = 1; r <= reads; ++r) {
    if (c.RDFLN[at(r)] != file) continue;
    if (first == 0) first = r;
    last = r;
  }
  // The first read from the file has nothing before it to be compared with.
  if (last == 0) return;
  // If reads 1 to 3 are from files 2, 2 and 5 and this one is from file 2, last is 2 and below 3:
  // read 3 stands between, and the message gives the lines of reads 2 and 3.
  if (last < reads) {
    const int32_t other = last + 1;  // a read of another file
    const int32_t other_file = c.RDFLN[at(other)];
    const std::string_view name =
        other_file >= 1 && other_file <= z.MMNFL ? sig(z.FLLNAM[at(other_file)]) : "?";
    error_at(/*semantic=*/true, position,
             {.piece1 = R"( Two READs from the same text file must not be separated\n%s)",
              .piece2 = R"(\n This READ is separated from the one at line number %i)",
              .piece3 = R"(\n  by the READ from logical file '%t' at line number %i.)",
              .text1 = "  by a READ from another file.",
              .text2 = name,
              .int1 = line_of(last),
              .int2 = line_of(other)},
             st);
    if (st.failed()) return;
  }
  const int32_t g = statement_of(first);
  // The kind of the first read from the file is the measure. It is compared with the part of the
  // input this statement stands in, not with a qualifier of its own.
  if (g > 0 && z.IGPOSTSIM[at(g)] != x_.CURPOSTSIM) {
    error_at(
        /*semantic=*/true, position,
        {.piece1 = " Cannot have both postsim and normal reads from %t.", .text1 = "the same file"},
        st);
  }
}

void Checker::end_of_statement(Status& st) {
  const ZXINC5& z = zxinc5();
  const int32_t file = out_.file;
  if (x_.SEMCHK) {
    if (write_) {
      if (keeps_tokens() && file > 0 && z.FLFM[at(file)] == 'h') {
        token("lg", 0, sig(out_.long_name), st);
        if (st.failed()) return;
      }
      out_.value_type = which_ == 'v' && WRTYPE_ == 'c' ? 'v' : WRTYPE_;
      // Writes are counted in the model's own table counter, displays and reads in counters of the
      // checking context. Raising the counts as late as this keeps a statement that was abandoned
      // halfway out of them.
      out_.ordinal = ++zxinc5().NUMWR;
    } else if (display_) {
      out_.ordinal = ++x_.displays;
    } else {
      out_.ordinal = ++x_.reads;
      out_.read_number = out_.ordinal;
      // The qualifier is read before the location, so whether it has a header to go with can be
      // tested only now.
      if (out_.if_header_exists == 'y' && all_blank(out_.header)) {
        error_at(/*semantic=*/true, r_.position,
                 {.piece1 = " Qualifier IfHeaderExists only allowed",
                  .piece2 = " when a header to read from is specified."},
                 st);
        if (st.failed()) return;
      }
    }
    if (letter_ == 'y') out_.postsim = 'y';
    if (keeps_tokens()) {
      token("op", 0, write_ ? "EWRIT" : display_ ? "EDISP" : "EREAD", st);
      if (st.failed()) return;
      // Marks the last record inclusively, and stays unset when tokens are not kept.
      // ActionCompiler fails if it passes this record without having met the end operator.
      out_.last_record = x_.NREC;
    }
  }
  done_ = true;
}

void Checker::wrong_token(Status& st) {
  if (r_.cls == 'f') eof_ = true;
  error_at(false, r_.position, st);
  if (st.failed()) return;
  const char* p1 = nullptr;
  const char* p2 = "";
  const char* text = "";
  switch (state_) {
    case 1: p1 = " Looking for a quantifier or a coefficient name."; break;
    case 7:
      text = ";";
      if (!write_) {
        p1 = " Expected information or '%s'.";
      } else if (WRTYPE_ == 'S') {
        p1 = " Expected labelling information or '%s'.";
        p2 = R"(\n (Neither header nor long name allowed here.))";
      } else {
        p1 = " Expected information, '%s' or 'LONGNAME'.";
      }
      break;
    case 21: p1 = " Expecting READ qualifier BY_ELEMENTS or IFHeaderExists."; break;
    case 22: p1 = R"x( Expecting ")" or "," to end a READ qualifier.)x"; break;
    case 30:
      p1 = " Expecting a WRITE qualifier %t.";
      text = "SET/ALLSETS/BY_ELEMENTS/POSTSIM";
      break;
    case 31: p1 = " Expecting ')' to end WRITE qualifier SET."; break;
    default:
      // This branch serves states 2, 41 and 42. In state 2 a wrong token is reported by KRSLOC
      // itself, so only the end of the file leads here from there; any other token in that state
      // is an internal failure.
      if (r_.cls == 'f') {
        p1 = " End of file reached while still processing statement.";
      } else if (state_ == 41) {
        p1 = " Expecting the DISPLAY qualifier POSTSIM.";
      } else if (state_ == 42) {
        p1 = " Expecting '%s' to end a DISPLAY qualifier.";
        text = ")";
      } else {
        return fail_checking("E-Unexpected message state", "KRSRWD", st);
      }
  }
  say(p1, p2, "", text, "", st);
  done_ = true;
}

// The statement's kind and its opening token.
bool Checker::start(Status& st) {
  write_ = kind_ == "wr";
  display_ = kind_ == "ds";
  read_ = kind_ == "rd";
  out_ = CheckedWrite{};
  // Every statement starts from the letter of the part it stands in. A PostSim qualifier raises
  // STMPOSTSIM for one statement, and this line takes it back at the next.
  x_.STMPOSTSIM = x_.CURPOSTSIM;
  if (!write_ && !display_ && !read_) return internal_failure("E-Unexpected statement type", st);
  x_.active.TPINSK = 0;
  initialize_ = read_ && in_.initialize;
  // 'y' is an ordinary read, 'f' one that initializes from a file and 'n' one that initializes
  // without a file. Writes and displays keep the default of CheckedWrite.
  if (read_) out_.read_kind = initialize_ ? (in_.from_file ? 'f' : 'n') : 'y';
  if (initialize_) lexer_flag_ = 0;
  if (keeps_tokens()) {
    out_.first_record = x_.NREC + 1;
    token("op", 0, write_ ? "BWRIT" : display_ ? "BDISP" : "BREAD", st);
    if (trace_failed(st, "KRSRWD")) return false;
  }
  return true;
}

Checker::Take Checker::step(Status& st) {
  const std::string_view t = r_.view();
  switch (state_) {
    case 1: return at_object(t, st);
    case 2: return at_location(t, st);
    case 7: return at_information(t, st);
    case 21: return at_read_qualifier(t, st);
    case 22:
    case 31:
    case 42: return at_qualifier_end(t, st);
    case 30: return at_write_qualifier(t, st);
    case 41: return at_display_qualifier(t, st);
    default: fail_checking("E-Unexpected state", "KRSRWD", st); return Take::stop;
  }
}

// A qualifier group or the object.
Checker::Take Checker::at_object(std::string_view t, Status& st) {
  // run() has looked for quantifiers before this token was read, so a "(" arriving here can only
  // open a qualifier group.
  if (r_.cls == 'o' && t == "(" && !group_closed_) {
    state_ = read_ ? 21 : write_ ? 30 : 41;
  } else if (r_.cls == 'n') {
    object(st);
  } else {
    return Take::wrong;
  }
  return Take::fits;
}

// The location clause (file, header, long name).
Checker::Take Checker::at_location(std::string_view t, Status& st) {
  // The kind is worked out again for each token because KRSLOC hands 'S' back as 'w'; the clause's
  // progress lives in location_state_ and where_ instead.
  char kind = read_ ? 'r' : WRTYPE_ == 'S' ? 'S' : 'w';
  bool complete = false, wrong = false, used = true;
  KRSLOC(kind, location_state_, t, r_.cls, r_.position, WRTYPE_ == 'S', where_, complete,
         wrong, used, st);
  if (st.failed()) return Take::fits;
  // KRSLOC has reported the error, so the check stops without the state's own message.
  if (wrong) return Take::stop;
  if (complete) {
    location_complete(st);
    // A ";" may show that the clause is over without belonging to it. run() then skips the next
    // read and gives the same token to state 7.
    if (!used) take_next_ = false;
  }
  return Take::fits;
}

// The labelling information, then the ";".
Checker::Take Checker::at_information(std::string_view t, Status& st) {
  if (r_.cls == 'i') {
    // The text is kept, cut or filled to 80 characters, for a write or display; a READ accepts it
    // and drops it. A second text is reported and the state stays the same, so the ";" is still
    // looked for.
    if (!labelled_) {
      labelled_ = true;
      if (!read_) out_.labelling = fixed(t, 80);
    } else {
      error_at(/*semantic=*/false, r_.position,
               {.piece1 = " More than one lot of information given.",
                .piece2 = "  All but the first are ignored."},
               st);
    }
  } else if (r_.cls == 'o' && t == ";") {
    end_of_statement(st);
  } else {
    return Take::wrong;
  }
  return Take::fits;
}

Checker::Take Checker::at_read_qualifier(std::string_view t, Status& st) {
  if (is_name(t, r_.cls, "BY_ELEMENTS", st)) {
    // For an initializing READ the qualifier is accepted but changes nothing.
    if (!initialize_) out_.by_elements = 'e';
  } else if (is_name(t, r_.cls, "IfHeaderExists", st)) {
    out_.if_header_exists = 'y';
  } else {
    return Take::wrong;
  }
  state_ = 22;
  return Take::fits;
}

// The "," before another qualifier (not in a display) or the ")" closing
// the group; a WRITE(ALLSETS) has no object to name.
Checker::Take Checker::at_qualifier_end(std::string_view t, Status& st) {
  // A comma leads from 22 back to 21 and from 31 back to 30. DISPLAY has a single qualifier, so
  // state 42 takes only the ")".
  if (r_.cls == 'o' && t == "," && state_ != 42) {
    state_ = state_ == 22 ? 21 : 30;
    return Take::fits;
  }
  if (r_.cls != 'o' || t != ")") return Take::wrong;
  group_closed_ = true;
  if (state_ == 31 && WRTYPE_ == 'S') {
    if (quantifiers_ > 0) {
      error_at(/*semantic=*/false, r_.position,
               {.piece1 = " No quantifiers are allowed when writing all sets."}, st);
      if (st.failed()) return Take::fits;
    }
    // With no object to name, the steps of object() are replaced here: the records hold "ar" with
    // -1 and no type or mapping operator, and the location comes next. Set number 1 written alone
    // is -1 too; the header mark set in location_complete() tells them apart.
    object_ = -1;
    out_.coefficient = -1;
    out_.argument_kind = 'a';
    if (keeps_tokens()) token("ar", -1, " ", st);
    state_ = 2;
    return Take::fits;
  }
  if (state_ == 31 && WRTYPE_ != 's' && WRTYPE_ != 'c') {
    fail_checking("E-Unexpected WRTYPE in qualifier", "KRSRWD", st);
    return Take::stop;
  }
  // Back to state 1, where run() looks for quantifiers again: they may stand behind the qualifier
  // group as well as in front of it.
  state_ = 1;
  return Take::fits;
}

Checker::Take Checker::at_write_qualifier(std::string_view t, Status& st) {
  const bool set = is_name(t, r_.cls, "SET", st);
  const bool all_sets = is_name(t, r_.cls, "ALLSETS", st);
  const bool by_elements = is_name(t, r_.cls, "BY_ELEMENTS", st);
  const bool postsim = is_name(t, r_.cls, "PostSim", st);
  // SET, ALLSETS and BY_ELEMENTS share one flag and exclude each other, while PostSim has its own
  // and can go with any of them. BY_ELEMENTS leaves WRTYPE_ at 'c', since its object is still a
  // coefficient.
  if (set || all_sets || by_elements) {
    if (type_given_) {
      error_at(/*semantic=*/true, r_.position,
               {.piece1 = " WRITE type [SET or ALLSETS or BY_ELEMENTS] has %s.",
                .text1 = "already been specified"}, st);
    } else {
      type_given_ = true;
      if (set) WRTYPE_ = 's';
      if (all_sets) WRTYPE_ = 'S';
      if (by_elements) WRMAPC_ = 'c';
    }
  } else if (postsim) {
    if (postsim_given_) {
      error_at(/*semantic=*/true, r_.position,
               {.piece1 = R"(Qualifier "PostSim" has already been specified.)"}, st);
    } else {
      postsim_given_ = true;
      x_.STMPOSTSIM = 'y';
      letter_ = 'y';
    }
  } else {
    return Take::wrong;
  }
  state_ = 31;
  return Take::fits;
}

Checker::Take Checker::at_display_qualifier(std::string_view t, Status& st) {
  if (!is_name(t, r_.cls, "POSTSIM", st)) return Take::wrong;
  x_.STMPOSTSIM = 'y';
  letter_ = 'y';
  state_ = 42;
  return Take::fits;
}

void Checker::run(Status& st) {
  if (!start(st)) return;
  while (!done_) {
    if (state_ == 1) {
      // False covers both a failed status and a statement abandoned after a report; in the second
      // case trace_failed() finds nothing to add and the check just ends.
      if (!quantifiers(st)) return void(trace_failed(st, "KRSRWD"));
    }
    if (take_next_) {
      if (!read(st)) return void(trace_failed(st, "KRSRWD"));
    }
    take_next_ = true;
    // The lexer has already reported a token of class 'e', so no message of the state follows.
    if (r_.cls == 'e') return;
    if (state_ == 7 && initialize_) {
      // The statement ends at the first token after the object.
      end_of_statement(st);
      if (trace_failed(st, "KRSRWD")) return;
      continue;
    }
    // The end of the file fits no state, so it goes to wrong_token() without being looked at, and
    // that sets eof_.
    const Take take = r_.cls != 'f' ? step(st) : Take::wrong;
    if (take == Take::stop) return;
    if (trace_failed(st, "KRSRWD")) return;
    if (take == Take::wrong && !done_) {
      wrong_token(st);
      if (trace_failed(st, "KRSRWD")) return;
    }
  }
  // Reached only when the loop ended through done_, and set only if no failure is there, so the
  // warning cannot cover one up.
  if (warn_some_values_ && !st.failed())
    st.set(R"(W-Only some values assigned to coefficient in "extra" write/display)");
}

}  // namespace

void KRSRWD(std::string_view kind, const StatementInputs& in, bool& eof, CheckedWrite& write,
            Status& st) {
  // Cleared here for each statement; Checker only ever turns it on.
  eof = false;
  Checker(kind, in, eof, write).run(st);
}

void KRSRWD(std::string_view kind, bool& eof, CheckedWrite& write, Status& st) {
  KRSRWD(kind, StatementInputs{}, eof, write, st);
}

namespace {

// The failures of the compiler of the action; false, to end the step.
bool fail3t(std::string_view text, Status& st) {
  fail_internal(text, "KRCD3T", st);
  return false;
}
bool fail3t_quietly(std::string_view text, Status& st) {
  // Unlike fail3t() this does not go through fail_internal(); several callers have just given the
  // user a fuller explanation of their own.
  st.set(text);
  PERETM("KRCD3T", st);
  return false;
}

// An index number and the set it runs over, rebuilt from the statement's ALL operators. The
// compiler keeps its own list and leaves the active indices of the checking context alone.
struct ActiveIndex {
  int32_t index = 0;
  int32_t set = 0;
};

// The long name of the updated values a READ in update mode writes.
constexpr std::string_view kUpdatedValue = "Updated value";

// What a read of a set mapping by element names reads into: the set of its
// argument, that set's letter and name, and the subset maps that lead from
// it to the mapping's domain.
struct MappingTarget {
  int32_t set = 0;
  char letter = ' ';
  std::string set_name = std::string(12, ' ');
  std::vector<int32_t> maps;
};

// The compiler of one statement's action.  It reads the statement's token
// records with one state per expected token, settles how the arguments
// reach the object (directly or through subset maps), then writes the "me"
// action of a mapping read by element names or the "3t" action.
class ActionCompiler {
 public:
  ActionCompiler(int32_t exs_unit, int32_t entry, std::string_view kind, const CheckedWrite& write,
                 char postsim, const ActionSwitches& switches, std::span<int32_t, 7> descriptors)
      : exs_unit_(exs_unit),
        entry_(entry),
        kind_(kind),
        write_(write),
        postsim_(postsim),
        switches_(switches),
        descriptors_(descriptors) {}
  bool run(Status& st);

 private:
  // The path is begin, object, then simple for a whole object or complicated for one with
  // arguments; closing if there were quantifiers; file, then header and long_name where they
  // apply; end and done. A display skips the file, header and long name.
  enum class State {
    begin,
    object,
    simple,
    complicated,
    closing,
    file,
    header,
    long_name,
    end,
    done
  };

  // The token phase.
  bool read_statement(Status& st);
  bool step(Status& st);
  bool at_begin(Status& st);
  bool at_object(Status& st);
  bool at_simple_object(Status& st);
  bool at_complicated(Status& st);
  bool quantifier(Status& st);
  bool complicated_object(Status& st);
  bool at_closing(Status& st);
  bool at_file(Status& st);
  bool at_header(Status& st);
  bool at_long_name(Status& st);
  bool at_end(Status& st);
  bool type_or_mapping(Status& st);
  // The arguments of a complicated statement.
  bool settle_subsets(Status& st);
  bool elements_as_indices(Status& st);
  bool index_sets(Status& st);
  bool subset_maps(Status& st);
  bool subset_chain(int32_t set, int32_t l, bool& found, int32_t& level, Status& st);
  // The actions.
  bool write_mapping_by_elements(Status& st);
  bool mapping_target(MappingTarget& t, Status& st);
  bool subset_mapping_target(MappingTarget& t, Status& st);
  bool write_action(Status& st);
  bool integer_coefficient_allowed(Status& st);
  bool prepare(DataStatementRecords& d, Status& st);
  bool refusals_after_head(const DataStatementRecords& d, Status& st);
  void describe(DataStatementRecords& d) const;
  void describe_coefficient_or_variable(DataStatementRecords& d) const;
  void address_arguments(const DataStatementRecords& d);
  bool action_header(Status& st);
  bool head_records(const DataStatementRecords& d, Status& st);
  bool record_failed(int32_t iostat, Status& st);

  // again() hands the current token on to the next state, go() has a new one read first. The
  // states that merely recognize a token use again(), so that the next state can take its value.
  bool again(State next) {
    state_ = next;
    again_ = true;
    return true;
  }
  bool go(State next) {
    state_ = next;
    return true;
  }
  void clear_names() {
    header_.assign(4, ' ');
    long_name_.assign(70, ' ');
    long_name_length_ = 1;
  }
  void name_updated_values() {
    // The length is that of the text without its filling: 13 of the 70 characters.
    long_name_ = fixed(kUpdatedValue, 70);
    long_name_length_ = static_cast<int32_t>(kUpdatedValue.size());
  }
  // Sets, being negative, have no arguments. variable_written_ and variable_displayed_ must be
  // settled before the call, since they choose between the variable and the coefficient table.
  int32_t object_arguments() const {
    if (CSNO_ <= 0) return 0;
    return variable_written_ || variable_displayed_ ? c_.VCNIND[at(CSNO_)] : c_.CSNIND[at(CSNO_)];
  }
  // The declared set of argument l of the object.
  int32_t declared(int32_t l) const {
    // The sets of an object stand together: if its pointer is 10, argument 2 is entry 11.
    // variable_ is set by run() after the token phase, and CSNO_ must be positive, so this is for
    // the later phases only.
    return variable_ ? c_.VCSTN[at(c_.VCSTNP[at(CSNO_)] + l - 1)]
                     : c_.CSSTN[at(c_.CSSTNP[at(CSNO_)] + l - 1)];
  }
  bool active_set(int32_t index, int32_t& set) const {
    for (const ActiveIndex& a : active_)
      if (a.index == index) {
        set = a.set;
        return true;
      }
    return false;
  }

  const int32_t exs_unit_;
  const int32_t entry_;
  const std::string_view kind_;
  const CheckedWrite& write_;
  const char postsim_;
  const ActionSwitches& switches_;
  const std::span<int32_t, 7> descriptors_;
  // The tokens are those of the statement's kind; in update mode a READ is
  // compiled by the rules of a WRITE.
  const bool update_ = switches_.update_mode;
  // These members are initialized in the order of their declaration and draw on kind_ and update_,
  // so they must stay below both.
  const bool read_tokens_ = kind_ == "rd", write_tokens_ = kind_ == "wr";
  const bool is_read_ = read_tokens_ && !update_;
  const bool is_write_ = write_tokens_ || (read_tokens_ && update_);
  const bool is_display_ = kind_ == "ds";
  const std::string_view begin_op_ = read_tokens_ ? "BREAD" : write_tokens_ ? "BWRIT" : "BDISP";
  const std::string_view end_op_ = read_tokens_ ? "EREAD" : write_tokens_ ? "EWRIT" : "EDISP";
  ExtraChecking& x_ = extra_checking();
  const ZXINC1& c_ = zxinc1();
  const ZXINC5& z_ = zxinc5();

  // The token phase's reading.
  TokenTables tables_;
  Token tk_{6, 80};
  ResolvedToken resolved_{1, "DSTMAP declared locally in KRCD3T"};
  State state_ = State::begin;
  bool again_ = false;  // the token read last is the next state's too
  // Views into the current token, good until the next one is read. op_ is empty for a token that
  // is not an operator, so it can be compared without testing the type first.
  std::string_view tp_, op_;
  // What the tokens say.
  bool type_read_ = false, mapping_read_ = false, variable_written_ = false;
  bool variable_displayed_ = false;
  // 's' the whole object, 'c' an object with arguments over their declared sets, 'S' one where
  // some argument has to go through subset maps. The token phase gives 's' or 'c'; index_sets()
  // may turn 'c' into 'S'.
  char complexity_ = ' ';
  int32_t CSNO_ = 0;
  std::vector<ActiveIndex> active_;
  int32_t operators_ = 0;
  int32_t file_ = -2456;
  char format_ = '?';
  std::string header_ = std::string(4, ' ');
  std::string long_name_ = std::string(70, ' ');
  int32_t long_name_length_ = 1;
  char WRMAPC_ = 'i';
  bool read_by_element_ = false;
  std::string element_name_ = std::string(12, ' ');
  int32_t NIE_ = 0;
  // INEL_ holds 'i' or 'e' per argument; A_ then holds the index number or the element number, and
  // element_sets_ the set that came with the argument.
  std::array<char, 7> INEL_{};
  Extents7 A_{};
  Extents7 element_sets_{};
  // The arguments, settled after the tokens.
  bool variable_ = false;
  int32_t n_ = 0;
  std::vector<int32_t> chain_;
  Extents7 B_{}, C_{};
  std::vector<int32_t> D_;
  // The "3t" action.
  int32_t file_used_ = 0;
  bool mapping_ = false, all_sets_ = false;
};

bool ActionCompiler::run(Status& st) {
  // Cleared before any test, so a caller who looks at the descriptors after a failure finds zeros
  // and not those of an earlier statement.
  std::fill(descriptors_.begin(), descriptors_.end(), 0);
  if (update_ && kind_ != "rd") return fail3t("E-Expected read in update mode", st);
  if (!read_tokens_ && !write_tokens_ && !is_display_) return fail3t("E-Unexpected type", st);
  if (update_) x_.NSSBFI = z_.NUMSS;
  // The statement is compiled before the first pass: an element is checked
  // against the size bound of its set, the only size known by then.
  tables_ = model_token_tables();
  tables_.sets.sizes = tables_.sets.size_bounds;
  if (!read_statement(st)) return false;
  // The order matters from here on: variable_ and n_ come from the tokens, settle_subsets() needs
  // both, and the two actions need the settled arguments. In update mode is_read_ is off, so a
  // READ BY_ELEMENTS goes to write_action().
  variable_ = variable_written_ || variable_displayed_;
  n_ = object_arguments();
  if (CSNO_ > 0 && n_ > 7) return fail3t("E-Cannot handle more than 7 arguments", st);
  if (complexity_ == 'c' && CSNO_ > 0 && n_ > 0 && !settle_subsets(st)) return false;
  if (is_read_ && write_.by_elements == 'e') return write_mapping_by_elements(st);
  return write_action(st);
}

// The token records from the begin operator to the end operator.
bool ActionCompiler::read_statement(Status& st) {
  for (int32_t pos = write_.first_record; state_ != State::done;) {
    if (!again_) {
      // Stops a statement whose end operator is missing before it can run into the records of the
      // next one.
      if (pos > write_.last_record) return fail3t("E-Expected end operator", st);
      int32_t next = 0;
      KRNXT2(/*unit=*/0, x_.records, pos, write_.last_record, next, tk_, resolved_, tables_, st);
      if (trace_failed(st, "KRCD3T")) return false;
      pos = next;
    }
    again_ = false;
    tp_ = tk_.tktp;
    op_ = tp_ == "op" ? sig(tk_.tkcha) : std::string_view();
    if (!step(st)) return false;
  }
  return true;
}

bool ActionCompiler::step(Status& st) {
  switch (state_) {
    case State::begin: return at_begin(st);
    case State::object: return at_object(st);
    case State::simple: return at_simple_object(st);
    case State::complicated: return at_complicated(st);
    case State::closing: return at_closing(st);
    case State::file: return at_file(st);
    case State::header: return at_header(st);
    case State::long_name: return at_long_name(st);
    case State::end: return at_end(st);
    case State::done: break;
  }
  return fail3t("E-UNEXPECTED STATE", st);
}

bool ActionCompiler::at_begin(Status& st) {
  if (op_ != begin_op_) return fail3t("E-Expected begin operator", st);
  return go(State::object);
}

// The object, a write's type and mapping, or the first quantifier.
bool ActionCompiler::at_object(Status& st) {
  // For a whole object "ar" may be the first token after the begin operator, or follow a write's
  // type and mapping operators, which type_or_mapping() takes without leaving this state.
  if (tp_ == "ar") {
    complexity_ = 's';
    return again(State::simple);
  }
  if (op_ == "ALL" || tp_ == "rv" || tp_ == "vv") {
    if (tp_ == "vv" && !((is_write_ && type_read_) || is_display_))
      return fail3t("E-Unexpected XIGTP/WRTYPEREC", st);
    complexity_ = 'c';
    return again(State::complicated);
  }
  if (is_write_ && tp_ == "op" && !mapping_read_) return type_or_mapping(st);
  QXTO1("TKTP=\"%t\"", tp_, 0, st);
  if (trace_failed(st, "KRCD3T")) return false;
  return fail3t_quietly("E-Expected AR, CS or ALL", st);
}

// The whole object: every argument an index over its declared set.
bool ActionCompiler::at_simple_object(Status& st) {
  if (tp_ != "ar") return fail3t_quietly("E-Expecting an array name", st);
  CSNO_ = tk_.tkint;
  // In a display a negative number is a variable, and the sign is taken off. In a write it is a
  // set and stays negative, which the later phases rely on. A READ can have neither.
  if (CSNO_ < 0) {
    if (is_read_) return fail3t("E-Unexpected CSNO", st);
    if (is_display_) {
      CSNO_ = -CSNO_;
      variable_displayed_ = true;
    }
  }
  // Must follow the lines above, as the count depends on whether the object is a variable.
  NIE_ = object_arguments();
  for (int32_t k = 0; k < std::min(NIE_, 7); ++k) {
    INEL_[static_cast<std::size_t>(k)] = 'i';
    A_[static_cast<std::size_t>(k)] = 0;
  }
  return go(is_display_ ? State::end : State::file);
}

// A part of the object: quantifiers, a write's type and mapping, then the
// object with its argument list.
bool ActionCompiler::at_complicated(Status& st) {
  // After an ALL the "in" and "st" tokens are not asked for here: KRNXT2 delivers the index and
  // set in resolved_. A token that none of the tests takes is passed over and the state keeps
  // waiting for the object.
  if (op_ == "ALL") return quantifier(st);
  if (is_write_ && tp_ == "op" && (!type_read_ || !mapping_read_)) return type_or_mapping(st);
  if (tp_ == "rv" || (tp_ == "vv" && (variable_written_ || is_display_)))
    return complicated_object(st);
  return true;
}

bool ActionCompiler::quantifier(Status& st) {
  // Counts the quantifiers still open; at_closing() counts them down. An index may be active only
  // once, because active_set() takes the first entry with its number.
  ++operators_;
  for (const ActiveIndex& a : active_)
    if (a.index == resolved_.qindex) return fail3t_quietly("E-Index is already active", st);
  if (active_.size() >= 7) return fail3t("E-TPINSK too large", st);
  active_.push_back({resolved_.qindex, resolved_.qset});
  return true;
}

bool ActionCompiler::complicated_object(Status& st) {
  if (tp_ == "vv" && is_display_) variable_displayed_ = true;
  if (write_tokens_ && !(type_read_ && mapping_read_))
    return fail3t("E-Expect WRTYPEREC and WRMPACREC true for complicated write", st);
  CSNO_ = tk_.tkint;
  if (CSNO_ <= 0) return fail3t("E-Expect CSNO > 0", st);
  NIE_ = resolved_.narg;
  // At most seven are copied, the size of the arrays; run() refuses an object with more arguments
  // after the token phase.
  for (int32_t k = 1; k <= std::min(NIE_, 7); ++k) {
    const TokenArgument& a = resolved_.arg(k);
    INEL_[at(k)] = a.kind;
    A_[at(k)] = a.number;
    element_sets_[at(k)] = a.set;
  }
  state_ = operators_ > 0 ? State::closing : is_display_ ? State::end : State::file;
  // For a mapping read BY_ELEMENTS at a single named element, Checker has put the element's name
  // as "lg" right behind the arguments, ahead of the file. So the long name state comes first here
  // and leads back to the file.
  if (read_tokens_ && write_.by_elements == 'e' && operators_ == 0 && NIE_ == 1 &&
      INEL_[0] == 'e') {
    read_by_element_ = true;
    state_ = State::long_name;
  }
  return true;
}

// The closing operators of the quantifiers.
bool ActionCompiler::at_closing(Status& st) {
  if (operators_ <= 0) return fail3t_quietly("E-No operators on the stack", st);
  // With two quantifiers the first closing token leaves one open and the state stays; the second
  // moves on. A display has no location records, so its file and names are blanked here instead of
  // in at_file().
  if (--operators_ != 0) return true;
  if (!is_display_) return go(State::file);
  clear_names();
  file_ = 0;
  format_ = ' ';
  return go(State::end);
}

bool ActionCompiler::at_file(Status& st) {
  if (tp_ != "ln") return fail3t("E-Expecting a logical file name", st);
  file_ = tk_.tkint;
  // Only a file of form 'h' has a header record behind it. For the others the names are blank, and
  // a number that is not positive, such as -1 for the terminal, counts as form 't'.
  if (file_ > 0 && z_.FLFM[at(file_)] == 'h') {
    format_ = 'h';
    return go(State::header);
  }
  clear_names();
  format_ = file_ > 0 ? z_.FLFM[at(file_)] : 't';
  return go(State::end);
}

bool ActionCompiler::at_header(Status& st) {
  if (tp_ != "hd") return fail3t("E-Expecting a header", st);
  header_ = fixed(sig(tk_.tkcha2), 4);
  // The initializing read's text.
  if (read_tokens_ && write_.read_kind == 'f') return go(State::long_name);
  if (update_) {
    name_updated_values();
    return go(State::end);
  }
  return go(is_write_ ? State::long_name : State::end);
}

// The long name, or the element a mapping is read by.
bool ActionCompiler::at_long_name(Status& st) {
  if (tp_ != "lg") return fail3t("E-Expecting long name", st);
  // The same record type carries two things. The element name is kept apart from the long name,
  // and the location is still to come after it.
  if (read_by_element_) {
    element_name_ = fixed(tk_.tkcha2, 12);
    return go(State::file);
  }
  long_name_ = fixed(tk_.tkcha2, 70);
  long_name_length_ = KRSLL(long_name_);
  if (update_) name_updated_values();
  return go(State::end);
}

bool ActionCompiler::at_end(Status& st) {
  if (op_ != end_op_) return fail3t("E-Expected end operator", st);
  return go(State::done);
}

// The write's value type first, then its mapping form.
bool ActionCompiler::type_or_mapping(Status& st) {
  // The two operators are told apart by their order alone: the first one is the type, the second
  // the mapping form. "vv" as the type is what marks a written variable.
  if (!type_read_) {
    if (op_ == "vv") {
      variable_written_ = true;
    } else if (op_ != "rv" && op_ != "st" && op_ != "as") {
      return fail3t("E-Unexpected TKOP for type of write: " + std::string(tk_.tkcha), st);
    }
    type_read_ = true;
    return true;
  }
  if (op_ == "el") {
    WRMAPC_ = 'c';
  } else if (op_ != "in") {
    return fail3t("E-Unexpected TKOP for WRMAPC: " + std::string(tk_.tkcha), st);
  }
  mapping_read_ = true;
  return true;
}

// The arguments of a part of the object: an element of a one-element subset
// of its declared set becomes an index over that subset; an index over a
// set other than the declared one makes the statement's complexity "S",
// reaching the object through subset maps.
bool ActionCompiler::settle_subsets(Status& st) {
  // Room for a chain through all the subset declarations, and at least 200 entries. The vector is
  // a scratch area that each call of subset_chain() fills anew.
  chain_.assign(static_cast<std::size_t>(std::max(200, z_.NUMSS)), 0);
  // Elements first: those turned into indices over a subset are then seen by index_sets() as
  // indices that need a map.
  if (!elements_as_indices(st) || !index_sets(st)) return false;
  return complexity_ != 'S' || subset_maps(st);
}

// The subset chain from set up to the declared set of argument l.
bool ActionCompiler::subset_chain(int32_t set, int32_t l, bool& found, int32_t& level,
                                  Status& st) {
  found = false;
  level = 0;
  SetTableView subsets = model_set_view();  // the declarations read before the statement
  subsets.subset_count = x_.NSSBFI;
  // On success the first level entries of chain_ are the maps to go through, and they must be
  // copied before the next call. A subset link of post-simulation kind is a matter only for a
  // statement that is not one, hence the switch.
  KRSMIS(set, declared(l), /*honour_postsim=*/postsim_ == 'n', subsets, found, level,
         static_cast<int32_t>(chain_.size()), "MSSDE2 decared locally in KRCD3T",
         /*offset=*/0, chain_, st);
  return !trace_failed(st, "KRCD3T");
}

bool ActionCompiler::elements_as_indices(Status& st) {
  for (int32_t l = 1; l <= n_; ++l) {
    const int32_t es = element_sets_[at(l)];
    if (INEL_[at(l)] != 'e' || es == declared(l)) continue;
    // The exchange is sound only if the set can have no other element: its elements are fixed, its
    // size bound is 1 and the element is number 1. Running over such a set gives just that
    // element.
    if (es < 1 || z_.STELST[at(es)] != 'f' || z_.SZUB[at(es)] != 1 || A_[at(l)] != 1)
      return fail3t("E - KRSCEN check failed", st);
    bool found = false;
    int32_t level = 0;
    if (!subset_chain(es, l, found, level, st)) return false;
    if (!found) return fail3t("E - KRSCEN check - not a subset", st);
    // The new index gets a number above those in use: with indices 3 and 5 active it becomes 6.
    // Its set differs from the declared one, so index_sets() goes on to ask for a subset map.
    int32_t largest = 0;
    for (const ActiveIndex& a : active_) largest = std::max(largest, a.index);
    if (active_.size() >= 7) return fail3t("E-TPINSK too large", st);
    active_.push_back({largest + 1, es});
    INEL_[at(l)] = 'i';
    A_[at(l)] = largest + 1;
  }
  return true;
}

// Complexity "S" when an index runs over a set other than its declared one.
bool ActionCompiler::index_sets(Status& st) {
  for (int32_t l = 1; l <= n_; ++l) {
    if (INEL_[at(l)] == 'i') {
      int32_t set = 0;
      if (!active_set(A_[at(l)], set)) return fail3t("E-Index not active", st);
      if (set != declared(l)) {
        // One such argument is enough; the others are settled one by one in subset_maps().
        complexity_ = 'S';
        return true;
      }
    } else if (INEL_[at(l)] != 'e') {
      return fail3t("E-Unexpected value of INEL(I)", st);
    }
  }
  return true;
}

// Per argument its data set (B), the signed level of its subset chain (C),
// and the chains one after another (D).
bool ActionCompiler::subset_maps(Status& st) {
  for (int32_t l = 1; l <= n_; ++l) {
    // An element is addressed directly in the declared set, so it needs no map and adds nothing to
    // the chains.
    if (INEL_[at(l)] != 'i') {
      B_[at(l)] = declared(l);
      C_[at(l)] = 0;
      continue;
    }
    int32_t set = 0;
    if (!active_set(A_[at(l)], set)) return fail3t("E-Index not active", st);
    B_[at(l)] = set;
    bool found = false;
    int32_t level = 0;
    if (!subset_chain(set, l, found, level, st)) return false;
    if (!found) return fail3t("E-Expect subset", st);
    // If argument 1 goes through maps 4 and 9, argument 2 is an element, and argument 3 runs over
    // a set of type 'i' through map 6, then C_ is 2, 0, -1 and D_ is 4, 9, 6. The sizes in C_ cut
    // D_ back into its chains, and the sign carries the type.
    if (z_.STTP[at(set)] == 'n') {
      C_[at(l)] = level;
    } else if (z_.STTP[at(set)] == 'i') {
      C_[at(l)] = -level;
    } else {
      return fail3t("E-Unexpected STTP", st);
    }
    D_.insert(D_.end(), chain_.begin(), chain_.begin() + level);
  }
  if (static_cast<int32_t>(D_.size()) <= kMaxSubsetMaps) return true;
  const std::string_view name = variable_ ? sig(c_.VCNAM[at(CSNO_)]) : sig(c_.CSNAM[at(CSNO_)]);
  QXTO2(R"(\n \%\% Cannot write or display '%t': its arguments need %i subset maps;)",
        " at most %i are allowed.", name, /*text2=*/"", static_cast<int32_t>(D_.size()),
        kMaxSubsetMaps, st);
  if (trace_failed(st, "KRCD3T")) return false;
  return fail3t_quietly("E-Too many subset maps", st);
}

// A read of a set mapping by element names: the "me" action.
bool ActionCompiler::write_mapping_by_elements(Status& st) {
  if (CSNO_ <= 0) return fail3t("E-Unexpected CSNO", st);
  MappingTarget t;
  if (!mapping_target(t, st)) return false;
  if (!switches_.actions_file) {
    // The read would become program lines of the model compiler, guarded
    // by the coefficient's post-simulation letter; their sink refuses.
    char letter_of_coefficient = ' ';
    KRSCSP(CSNO_, letter_of_coefficient, st);
    if (trace_failed(st, "KRCD3T")) return false;
    KRCDSC(st);
    return !trace_failed(st, "KRCD3T");
  }
  // The number of maps is written ahead of the maps themselves, because their count varies and a
  // reader of the record needs it first. The "me" mark stands in a record of its own before the
  // data.
  const int32_t m = static_cast<int32_t>(t.maps.size());
  const int32_t domain = c_.CSMPDM[at(CSNO_)];
  const int32_t codomain = c_.CSMPCD[at(CSNO_)];
  const int32_t read_file = write_.file;
  if (const int32_t r = io::write_record(exs_unit_, {io::bytes_of("    "), io::bytes_of("me")}))
    return record_failed(r, st);
  if (const int32_t r = io::write_record(
          exs_unit_, {io::bytes_of("    "), io::bytes_of(read_file), io::bytes_of(write_.header),
                      io::bytes_of(domain), io::bytes_of(codomain), io::bytes_of(CSNO_),
                      io::bytes_of(m), io::bytes_of(std::span<const int32_t>(t.maps)),
                      io::bytes_of(t.set), io::bytes_of(t.letter), io::bytes_of(t.set_name),
                      io::bytes_of(element_name_)}))
    return record_failed(r, st);
  return true;
}

bool ActionCompiler::mapping_target(MappingTarget& t, Status& st) {
  const int32_t domain = c_.CSMPDM[at(CSNO_)];
  // A whole mapping, or one indexed over its own domain, is read over the domain with a blank
  // letter. A single element also names the domain but has letter 'e', and element_name_ says
  // which one.
  if (complexity_ == 's') {
    t.set = domain;
    return true;
  }
  if (complexity_ == 'S') return subset_mapping_target(t, st);
  if (complexity_ != 'c')
    return fail3t(std::string("E-Unexpected ACTP for reading mapping: ") + complexity_, st);
  if (NIE_ != 1) return fail3t("E-Unexpected NIE for read mapping by elements", st);
  if (INEL_[0] == 'i') {
    int32_t set = 0;
    if (!active_set(A_[0], set) || set != domain)
      return fail3t("E-Unexpected STNISK(1) map by elements", st);
    t.set = domain;
  } else if (INEL_[0] == 'e') {
    t.letter = 'e';
    t.set = domain;
  } else {
    return fail3t(std::string("E-Unexpected INEL(1) map by elements: ") + INEL_[0], st);
  }
  return true;
}

// A mapping read over a subset of its domain, through at most six maps.
bool ActionCompiler::subset_mapping_target(MappingTarget& t, Status& st) {
  // A mapping has one argument, so B_[0] is its data set and D_ holds that argument's chain and no
  // other.
  t.set = B_[0];
  t.maps = D_;
  t.set_name = fixed(z_.STNM[at(t.set)], 12);
  t.letter = z_.STTP[at(t.set)];
  if (static_cast<int32_t>(t.maps.size()) <= 6) return true;
  QXTO2(R"(\n At present subset nesting level when reading a mapping)",
        R"(\n  BY_ELEMENTS is at most %i. Read of values of %t for)", sig(c_.CSNAM[at(CSNO_)]),
        /*text2=*/"", /*int1=*/6, /*int2=*/0, st);
  if (trace_failed(st, "KRCD3T")) return false;
  QXTO2("   argument values in the set %t requires %i subset maps.",
        R"(\n  Cannot read this - suggest adding subset statements \n%s)", sig(t.set_name),
        "to reduce number of subset maps.", static_cast<int32_t>(t.maps.size()), /*int2=*/0, st);
  if (trace_failed(st, "KRCD3T")) return false;
  return fail3t_quietly("E-Too many set mappings", st);
}

// The "3t" action: its header, the statement record and the records of
// the data statement; a READ then gives back how its arguments are
// addressed.
bool ActionCompiler::write_action(Status& st) {
  if (!integer_coefficient_allowed(st)) return false;
  DataStatementRecords d;
  // Refusals come before the description is filled in, and the action's mark before the
  // statement's records. The descriptors are given back last, when the records have been written.
  if (!prepare(d, st) || !refusals_after_head(d, st)) return false;
  describe(d);
  if (!action_header(st)) return false;
  if (const int32_t r = write_data_statement(exs_unit_, d)) return record_failed(r, st);
  if (read_tokens_) address_arguments(d);
  return true;
}

bool ActionCompiler::integer_coefficient_allowed(Status& st) {
  if (CSNO_ > 0 && !variable_ && c_.CSTP[at(CSNO_)] == 'i' && c_.CSNIND[at(CSNO_)] > 2) {
    // In update mode a READ counts as a write here, so an integer coefficient of three or more
    // dimensions passes if it is read whole.
    if (is_read_) return fail3t("E-Reads of int coeff of at most 2 dim only", st);
    if (is_write_ && complexity_ != 's')
      return fail3t("E-Only simple write of int coeff of dim 3 plus allowed", st);
  }
  return true;
}

// The file and header the statement uses, whether it writes a set mapping
// or every set, and its statement record.
bool ActionCompiler::prepare(DataStatementRecords& d, Status& st) {
  d.updated_header = header_;
  file_used_ = file_;
  // The number is set right in four characters: 7 gives three blanks and "7", and 12345 keeps its
  // last four, "2345". The file number used is 0 in that case.
  if (read_tokens_ && format_ != 'h') {
    // The read's number stands for the header of a text file.
    const std::string number = std::to_string(write_.read_number);
    d.updated_header = number.size() >= 4 ? number.substr(number.size() - 4)
                                          : std::string(4 - number.size(), ' ') + number;
    file_used_ = 0;
  }
  if (is_read_ && CSNO_ > 0 && !variable_ && c_.CSOW[at(CSNO_)] != 0) {
    KRCDFA(st);
    if (trace_failed(st, "KRCD3T")) return false;
  }
  // A set mapping written; in update mode only a mapping read BY_ELEMENTS,
  // whose updated values are written by element names.
  mapping_ = is_write_ && CSNO_ > 0 && !variable_ && c_.CSMPDM[at(CSNO_)] > 0 &&
             (!update_ || write_.by_elements == 'e');
  // In update mode the tokens are a READ's and carry no mapping form, so it is set from the
  // qualifier.
  if (mapping_ && update_) WRMAPC_ = 'c';
  all_sets_ = is_write_ && header_ == "xXaS";
  if (write_tokens_ && !all_sets_ && !(type_read_ && mapping_read_))
    return fail3t("E-Expect WRTYPEREC,WRMAPCREC for write", st);
  // A mapping is written as "wm", other writes as "wr". A READ in update mode takes one of these
  // two as well, and otherwise the kind stays as given.
  d.IGTYPE = mapping_ ? "wm" : is_write_ ? "wr" : std::string(kind_);
  d.number = entry_;
  if (is_display_) file_ = 0;
  return true;
}

// The refusals that follow the header and statement records.
bool ActionCompiler::refusals_after_head(const DataStatementRecords& d, Status& st) {
  if (WRMAPC_ == 'c' && !mapping_) {
    // The head is written even though the statement is then refused, so the unit shows which
    // statement the failure belongs to.
    if (!head_records(d, st)) return false;
    return fail3t("E-WRMAP problem", st);
  }
  // VCSTAT must be 'c' or 'b' for the variable's values to be there; with any other letter the
  // user is told it was substituted out.
  if (variable_ && c_.VCSTAT[at(CSNO_)] != 'c' && c_.VCSTAT[at(CSNO_)] != 'b') {
    if (!head_records(d, st)) return false;
    QXTO2C(R"(\n \%\% Sorry, cannot write or display values of variable "%t")",
           R"(\n  since it has been substituted out of the model.\n)", sig(c_.VCNAM[at(CSNO_)]),
           "", st);
    if (trace_failed(st, "KRCD3T")) return false;
    return fail3t_quietly("E-Cannot write subbed out variable", st);
  }
  return true;
}

void ActionCompiler::describe(DataStatementRecords& d) const {
  if (mapping_) {
    d.mapping_form = WRMAPC_;
    d.mapping_object = CSNO_;
    d.mapping_name = fixed(c_.CSNAM[at(CSNO_)], 12);
    d.domain = c_.CSMPDM[at(CSNO_)];
    d.codomain = c_.CSMPCD[at(CSNO_)];
    d.mapping_long_name_length = long_name_length_;
  }
  const bool is_set = CSNO_ < 0;
  d.ACTP = complexity_;
  // The sign follows the convention of the token records: negative for a set or for a displayed
  // variable, positive for a coefficient or a written variable.
  d.object = is_set ? CSNO_ : variable_displayed_ ? -CSNO_ : CSNO_;
  d.NARG = is_set ? 0 : n_;
  for (int32_t l = 1; l <= d.NARG; ++l) d.sets[at(l)] = declared(l);
  d.FLNO = file_;
  d.NWFLNO = file_used_;
  d.record_form = format_;
  d.HEADER = header_;
  d.long_name_length = long_name_length_;
  if (is_set) {
    // -1 can mean set number 1 or all sets, so all_sets_ decides; in the second case there is no
    // set name to give either.
    d.CSTP = CSNO_ == -1 && all_sets_ ? 'S' : 's';
    d.CVNAME = all_sets_ ? std::string(15, ' ') : fixed(z_.STNM[at(-CSNO_)], 15);
    d.TXOO = "???";
    d.separator = ' ';
    d.CSIUFM = 'n';
  } else {
    describe_coefficient_or_variable(d);
  }
  d.UPDMOD = update_;
  d.first_read = read_tokens_ ? write_.read_kind : 'y';
  d.READNO = read_tokens_ ? write_.read_number : 0;
  d.postsim = postsim_;
  d.if_header_exists = write_.if_header_exists;
  if (is_write_) d.long_name = fixed(long_name_, 70);
  for (int32_t l = 1; l <= d.NARG; ++l) {
    // For an index followed by element number 2 this gives 0 and 2. Without subset maps the data
    // set is the declared set and the map count 0; with them both come from subset_maps().
    d.IEINT[at(l)] = INEL_[at(l)] == 'i' ? 0 : A_[at(l)];
    d.data_sets[at(l)] = complexity_ == 'S' ? B_[at(l)] : d.sets[at(l)];
    d.NSSMAP[at(l)] = complexity_ == 'S' ? C_[at(l)] : 0;
  }
  d.entries_read = D_;
  d.file_flag = false;
}

void ActionCompiler::describe_coefficient_or_variable(DataStatementRecords& d) const {
  // Variables have no type or storage switch in their table here: they are given as 'r' and as
  // held in memory.
  d.CSTP = variable_ ? 'r' : c_.CSTP[at(CSNO_)];
  d.CSOW = !variable_ && c_.CSOW[at(CSNO_)] != 0;
  d.CVNAME = fixed(variable_ ? c_.VCNAM[at(CSNO_)] : c_.CSNAM[at(CSNO_)], 15);
  d.TXOO = file_ > 0 ? std::string(z_.FLTOO[at(file_)]) : std::string("???");
  d.separator = file_ > 0 ? z_.FLSPSP[at(file_)] : ' ';
  d.CSIUFM = switches_.extras || variable_ ? ' ' : c_.CSIUFM[at(CSNO_)];
  // In update mode the labelling is blank, since the text belonged to the READ and not to the
  // values now written.
  if (is_write_ && !update_) {
    d.label = write_.labelling;
  } else if (is_display_) {
    // A display without its own labelling takes the object's, except in
    // an extra statement.
    const bool own = !all_blank(write_.labelling);
    d.label = own || switches_.extras
                  ? write_.labelling
                  : fixed(variable_ ? c_.VCLB[at(CSNO_)] : c_.CSLB[at(CSNO_)], 80);
  } else {
    d.label = std::string(80, ' ');
  }
  d.variable = variable_written_ && is_write_;
}

// How the read's arguments are addressed.
void ActionCompiler::address_arguments(const DataStatementRecords& d) {
  for (int32_t l = 1; l <= d.NARG; ++l) {
    int32_t& out = descriptors_[at(l)];
    // A whole object is addressed by its declared sets, the same result
    // Checker::read_descriptors() gives for a READ without a list.
    if (complexity_ == 's') {
      out = d.sets[at(l)];
    } else if (complexity_ == 'c') {
      out = INEL_[at(l)] == 'i' ? d.sets[at(l)] : -A_[at(l)];
    } else {
      out = INEL_[at(l)] == 'i' ? B_[at(l)] : A_[at(l)];
    }
  }
}

bool ActionCompiler::action_header(Status& st) {
  // Without an actions file there is no mark in front, and the statement's records stand on the
  // unit by themselves.
  if (!switches_.actions_file) return true;
  if (const int32_t r = io::write_record(exs_unit_, {io::bytes_of("    "), io::bytes_of("3t")}))
    return record_failed(r, st);
  return true;
}

// The header and statement records stand before the refusals after them.
bool ActionCompiler::head_records(const DataStatementRecords& d, Status& st) {
  if (!action_header(st)) return false;
  if (const int32_t r = write_data_statement_head(exs_unit_, d.IGTYPE, entry_))
    return record_failed(r, st);
  return true;
}

bool ActionCompiler::record_failed(int32_t iostat, Status& st) {
  // QXWERR gets the unit and the i/o result. The fixed return value false lets a failed write be
  // handed straight back by the step that met it.
  QXWERR(exs_unit_, iostat, st);
  PERETM("KRCD3T", st);
  return false;
}

}  // namespace

void KRCD3T(int32_t exs_unit, int32_t entry, std::string_view kind, const CheckedWrite& write,
            char postsim, Status& st) {
  // For callers who do not need the descriptors: they are filled in as usual and then dropped,
  // with the switches at their defaults.
  Extents7 descriptors{};
  KRCD3T(exs_unit, entry, kind, write, postsim, ActionSwitches{}, descriptors, st);
}

void KRCD3T(int32_t exs_unit, int32_t entry, std::string_view kind, const CheckedWrite& write,
            char postsim, const ActionSwitches& switches, Extents7& descriptors, Status& st) {
  // The result of run() is not passed on; a failure reaches the caller through st. descriptors is
  // filled in place, so it has to outlive the call.
  ActionCompiler(exs_unit, entry, kind, write, postsim, switches, descriptors).run(st);
}

}  // namespace morvick
