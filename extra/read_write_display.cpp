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
#include "runenv/file_io.h"
#include "runenv/positions.h"
#include "statements/data_statement_records.h"
#include "statements/postsim_flags.h"
#include "tables/subsets.h"
#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/text_helpers.h"
#include "tables/model_tables.h"

namespace morvick {

namespace {

using Read = LexedToken;

// An explanation of up to three pieces and two texts.
void say(std::string_view p1, std::string_view p2, std::string_view p3, std::string_view t1,
         std::string_view t2, Status& st) {
  const int32_t inf = extra_checking().inf_unit;
  QXTOG(inf != 0 ? 'b' : 't', inf, p1, p2.empty() ? R"(\x)" : p2, p3.empty() ? R"(\x)" : p3,
        t1, t2, "", 0, 0, 0.0f, 0.0f, st);
}

// A report at `position` and its explanation.
void refuse(bool syntax, int64_t position, std::string_view p1, std::string_view p2,
            std::string_view p3, std::string_view t1, std::string_view t2, Status& st) {
  error_at(!syntax, position, st);
  if (st.failed()) return;
  say(p1, p2, p3, t1, t2, st);
}

bool word(std::string_view token, char cls, std::string_view keyword, Status& st) {
  if (cls != 'n') return false;
  bool equal = false;
  ICCHEQ(token, keyword, equal, st);
  return equal;
}

// The checker's state for one statement.
class Checker {
 public:
  Checker(std::string_view kind, const StatementInputs& in, bool& eof, CheckedWrite& out)
      : kind_(kind), in_(in), eof_(eof), out_(out), x_(extra_checking()) {}
  void run(Status& st);

 private:
  bool keeps_tokens() const { return x_.SEMCHK && x_.NOERRX; }
  void token(std::string_view type, int32_t value, std::string_view text, Status& st) {
    int32_t used = 0;
    KRTTK1(0, TokenArray(x_.records, "MMREC"), x_.NREC + 1, type, value, text, used, st);
    x_.NREC += used;
  }
  bool read(Status& st) {
    KRSNT2(lexer_flag_, r_.cls, r_.position, r_.text, r_.length, st);
    return !st.failed();
  }
  // The quantifiers ahead; false when the statement is abandoned.
  bool quantifiers(Status& st);
  void object(Status& st);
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
  int32_t state_ = 1;
  char WRTYPE_ = 'c';
  char WRMAPC_ = 'i';
  char letter_ = ' ';  // the statement's own post-simulation letter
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
};

bool Checker::quantifiers(Status& st) {
  for (;;) {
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
    if (q.end_of_statement) eof_ = true;
    // A condition is refused in these statements: the refusal ends the
    // statement as any other error of the quantifier does.
    if (q.end_of_statement || q.bad || q.condition_follows) return false;
    ++quantifiers_;
  }
}

void Checker::object(Status& st) {
  const ZXINC1& c = zxinc1();
  const ZXINC5& z = zxinc5();
  const std::string_view name = r_.view();
  const int64_t position = r_.position;
  object_ = 0;
  which_ = ' ';
  if (WRTYPE_ == 'c') {
    bool found = false;
    char which = ' ', postsim = ' ';
    int32_t number = 0;
    KRSMCV(name, found, which, number, c.MMNCS, c.NUMCS, c.CSNAM, c.MMNVC, c.NUMVC, c.VCNAM,
           postsim, st);
    if (st.failed()) return;
    if (found && which == 'c') {
      which_ = 'c';
      if (postsim == 'y' && x_.STMPOSTSIM == 'n') {
        refuse(false, position, R"( This coefficient "%t" is a Postsim one, so is)",
               "  only allowed in Postsim statements.", "", sig(c.CSNAM[at(number)]), "", st);
        if (st.failed()) return;
      } else {
        object_ = number;
        if ((read_ && out_.by_elements == 'e') || (write_ && WRMAPC_ == 'c')) {
          const int32_t domain = c.CSMPDM[at(number)], codomain = c.CSMPCD[at(number)];
          if (domain < 1 || codomain < 1) {
            refuse(false, position, " Only set mappings can be read/written BY_ELEMENTS.", "", "",
                   "", "", st);
          } else if (z.STELST[at(codomain)] == 'u') {
            refuse(false, position, R"( Elements of codomain set "%t" are not known.)",
                   R"(\n  Hence cannot read/write values of mapping BY_ELEMENTS.)", "",
                   sig(z.STNM[at(codomain)]), "", st);
          }
          if (st.failed()) return;
        }
        if (c.CSTP[at(number)] == 'i' && c.CSNIND[at(number)] > 2) {
          if (initialize_) {
            refuse(false, position,
                   " Formula(Initial) only allowed into integer coefficients of at",
                   " most 2 dimensions.", "", "", "", st);
          } else if (read_) {
            refuse(false, position, " Reads only allowed into integer coefficients of at",
                   " most 2 dimensions.", "", "", "", st);
          } else if (write_ && quantifiers_ > 0) {
            refuse(false, position, " Only simple writes are allowed from integer",
                   R"(\n    coefficients of dimension 3 or more.)", "", "", "", st);
          }
          if (st.failed()) return;
        }
      }
    } else if (found && which == 'v') {
      which_ = 'v';
      if (!read_ && (x_.CURPOSTSIM == 'y' || letter_ == 'y')) {
        object_ = number;
        variable_written_ = write_;
        variable_displayed_ = display_;
        if (write_ && WRMAPC_ == 'c') {
          refuse(false, position, " Only set mappings can be read/written BY_ELEMENTS.", "", "",
                 "", "", st);
          if (st.failed()) return;
        }
      } else {
        refuse(false, position, " A variable must not occur here.", "", "", "", "", st);
        if (st.failed()) return;
      }
    } else {
      refuse(false, position, " Unknown coefficient.", "", "", "", "", st);
      if (st.failed()) return;
    }
  } else if (WRTYPE_ == 's') {
    if (!write_) return fail_checking("E-Expect write here", "KRSRWD", st);
    bool found = false;
    int32_t setno = 0;
    if (name.size() <= 12) {
      GICFD(name, z.MMNST, z.STNM, 1, z.NUMST, found, setno, st);
      if (st.failed()) return;
    }
    if (!found) {
      refuse(false, position, " Unknown set.", "", "", "", "", st);
    } else if (z.STELST[at(setno)] == 'u') {
      refuse(false, position, " The elements of this set have not been specified.", "", "", "",
             "", st);
    } else if (z.STPOSTSIM[at(setno)] == 'y' && x_.STMPOSTSIM == 'n') {
      refuse(false, position, R"( This set "%t" is a Postsim one, so is)",
             "  only allowed in Postsim statements.", "", sig(z.STNM[at(setno)]), "", st);
    } else {
      object_ = -setno;
    }
    if (st.failed()) return;
  } else {
    return fail_checking("E-Unexpected WRTYPE", "KRSRWD", st);
  }
  out_.coefficient = variable_displayed_ ? -object_ : object_;
  // The values of a coefficient written or displayed by an extra statement.
  if (in_.extras && which_ == 'c' && object_ > 0) {
    const std::string_view cname = sig(c.CSNAM[at(object_)]);
    const char assigned = c.CSAS[at(object_)];
    if (assigned == 'n') {
      refuse(false, position, R"( Coefficient '%t' cannot be written %s in an "extra")",
             R"(\n  statement since no values have been assigned to it.)", "", cname,
             "or displayed", st);
      if (st.failed()) return;
    } else if (assigned == 's') {
      const int32_t inf = x_.inf_unit;
      QXTOG(inf != 0 ? 'b' : 't', inf, R"(\n %sOnly some values have been assigned %s)",
            R"(\n '%t' which is being written or displayed in )", R"(an "extra" statement.\n)",
            "%%WARNING.  ", "to coefficient", cname, 0, 0, 0.0f, 0.0f, st);
      if (st.failed()) return;
      QXWRN("in", 1);
      warn_some_values_ = true;
    }
    if (c.CSOW[at(object_)] != 0 && assigned != 'n') {
      refuse(false, position, R"( Coefficient '%t' cannot be written %s in an "extra")",
             R"(\n  statement since it is not in memory.)", "", cname, "or displayed", st);
      if (st.failed()) return;
    }
  }
  if (keeps_tokens()) {
    if (write_) {
      token("op", 0, WRTYPE_ == 's' ? "st" : variable_written_ ? "vv" : "rv", st);
      if (st.failed()) return;
      if (WRMAPC_ != 'i' && WRMAPC_ != 'c')
        return fail_checking(std::string("E-Unexpected WRMAPC:") + WRMAPC_, "KRSRWD", st);
      token("op", 0, WRMAPC_ == 'i' ? "in" : "el", st);
      if (st.failed()) return;
    }
    if (quantifiers_ > 0) {
      token(variable_written_ || variable_displayed_ ? "vv" : "rv", object_, " ", st);
    } else {
      ar_record_ = x_.NREC + 1;
      const int32_t before = x_.NREC;
      token("ar", variable_displayed_ ? -object_ : object_, " ", st);
      ar_records_ = x_.NREC - before;
    }
    if (st.failed()) return;
  }
  ArgumentList list;
  if (write_ && WRTYPE_ == 's' && quantifiers_ > 0) {
    refuse(true, position, " No quantifiers are allowed when writing a set.", "", "", "", "", st);
    if (st.failed()) return;
    out_.argument_kind = 'a';
  } else if (WRTYPE_ == 's') {
    out_.argument_kind = 'a';
  } else {
    KRSGA(kind_, object_ > 0 ? object_ : 0, object_ > 0 ? which_ : ' ', true, true, list, st);
    if (st.failed()) return;
    if (list.end_of_statement) eof_ = true;
    if (list.end_of_statement || list.bad) {
      done_ = true;
      return;
    }
    out_.argument_kind = quantifiers_ == 0 && list.count == 0 ? 'a' : list.coverage;
    if (initialize_ && out_.argument_kind == 's') out_.argument_kind = 'S';
  }
  if (read_ && keeps_tokens() && which_ == 'c' && object_ > 0) {
    if (list.count > 0) {
      for (int32_t l = 1; l <= std::min(list.count, kMaxArguments); ++l) {
        int32_t& d = out_.descriptors[at(l)];
        if (list.kinds[at(l)] == 'i') {
          bool found = false;
          int32_t k = 0;
          IARFD(list.numbers[at(l)], kMaxActiveIndices, x_.active.numbers, 1, x_.active.TPINSK,
                found, k, st);
          if (st.failed()) return;
          d = found ? x_.active.sets[at(k)] : 0;
        } else if (list.kinds[at(l)] == 'e') {
          d = -list.numbers[at(l)];
        } else {
          return fail_checking("E-Unexpected ISINEL value", "KRSRWD", st);
        }
      }
    } else {
      for (int32_t l = 1; l <= std::min(c.CSNIND[at(object_)], kMaxArguments); ++l)
        out_.descriptors[at(l)] = c.CSSTN[at(c.CSSTNP[at(object_)] + l - 1)];
    }
  }
  if (quantifiers_ == 0 && list.count > 0 && keeps_tokens() && ar_record_ > 0) {
    // The whole object becomes the object of the argument list: the token
    // is written again in place, the argument tokens moved when it takes a
    // different number of records.
    TextArray saved(static_cast<std::size_t>(x_.NREC - ar_record_ - ar_records_ + 1), 4);
    for (int32_t k = ar_record_ + ar_records_; k <= x_.NREC; ++k)
      saved.assign(at(k - ar_record_ - ar_records_ + 1), x_.records[at(k)]);
    const int32_t tail = x_.NREC - ar_record_ - ar_records_ + 1;
    int32_t used = 0;
    KRTTK0(0, TokenArray(x_.records, "MMREC"), ar_record_,
           variable_displayed_ ? "vv" : "rv", object_, " ", used, true, st);
    if (st.failed()) return;
    INCPAR(ar_record_ + used + tail - 1, kTokenRecords, "MMREC", st);
    if (st.failed()) return;
    KRTTK1(0, TokenArray(x_.records, "MMREC"), ar_record_, variable_displayed_ ? "vv" : "rv",
           object_, " ", used, st);
    if (st.failed()) return;
    for (int32_t k = 1; k <= tail; ++k)
      x_.records.assign(at(ar_record_ + used + k - 1), saved[at(k)]);
    const int32_t expected = x_.NREC + used - ar_records_;
    x_.NREC = ar_record_ + used + tail - 1;
    if (x_.NREC != expected) {
      QXTO2I("NREC=%i, NSAVE=%i", R"(\x)", used, ar_records_, st);
      return fail_checking("E-NREC mismatch", "KRSRWD", st);
    }
    if (read_ && out_.by_elements == 'e') {
      element_of_read(list, st);
      if (st.failed()) return;
    }
  }
  if (x_.QXOK && object_ > 0) {
    const int32_t n = which_ == 'v' ? c.VCNIND[at(object_)] : c.CSNIND[at(object_)];
    if (n > kMaxArguments) {
      error_at(true, x_.read.RDCPOS, st);
      if (st.failed()) return;
      const std::string_view word_text = write_     ? " write"
                                         : display_ ? " display"
                                         : initialize_ ? " initialize"
                                                       : " read";
      say(" Cannot %t coefficients with more than 7 arguments.", "", "", word_text, "", st);
      if (st.failed()) return;
    }
  }
  if (keeps_tokens()) {
    if (quantifiers_ != x_.active.TPINSK)
      return fail_checking("E-Unexpected value of TPINSK", "KRSRWD", st);
    for (int32_t k = 0; k < quantifiers_; ++k) {
      token("op", 0, "EALL", st);
      if (st.failed()) return;
    }
  }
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
  out_.header = WRTYPE_ == 'S' ? std::string("xXaS") : where_.header;
  out_.long_name = where_.long_name;
  const char form = file > 0 ? z.FLFM[at(file)] : ' ';
  const int64_t position = r_.position;
  if (write_ && form == 'h' && keeps_tokens()) {
    for (int32_t w = 1; w <= z.NUMWR; ++w) {
      if (z.WRFLN[at(w)] != file) continue;
      if (WRTYPE_ == 'S') {
        refuse(false, position, " Cannot WRITE(ALLSETS) to this file since is",
               R"(\n  an earlier write to this same file.)", "", "", "", st);
      } else if (z.WRHD[at(w)] == "xXaS") {
        refuse(false, position, " Cannot write again to this file since is an.",
               R"(\n  an earlier WRITE(ALLSETS) to this file.)", "", "", "", st);
      }
      if (st.failed()) return;
    }
  }
  if (read_ && form == 'g') {
    refuse(false, position, " Cannot READ from a GAMS file.", "", "", "", "", st);
    if (st.failed()) return;
  }
  if (write_ && form == 'g') {
    if (quantifiers_ > 0) {
      refuse(false, position, " No ALL quantifiers are allowed in WRITEs to a GAMS file.", "",
             "", "", "", st);
      if (st.failed()) return;
    }
    if (x_.CURPOSTSIM == 'y') {
      refuse(false, position, " Writes to a GAMS file are not allowed in the Postsim %t.", "",
             "", "of a WEP file", "", st);
      if (st.failed()) return;
    }
    if (which_ == 'c' && object_ > 0) {
      const ZXINC1& c = zxinc1();
      for (int32_t k = 0; k < c.CSNIND[at(object_)]; ++k) {
        const int32_t set = c.CSSTN[at(c.CSSTNP[at(object_)] + k)];
        if (set < 1 || z.STELST[at(set)] != 'u') continue;
        const int32_t inf = x_.inf_unit;
        error_at(true, position, st);
        if (st.failed()) return;
        QXTOG(inf != 0 ? 'b' : 't', inf,
              " Elements have not been specified for the set '%t' over",
              R"(\n  which one of the arguments of the coefficient '%t' %s.)", R"(\x)",
              sig(z.STNM[at(set)]), sig(c.CSNAM[at(object_)]), "range", 0, 0, 0.0f, 0.0f, st);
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
      refuse(false, position, " Header '%s' has already been used on the WRITE ", "file with",
             R"(\n  logical name '%s'.)", out_.header, z.FLLNAM[at(file)], st);
      if (st.failed()) return;
      break;
    }
  }
  if (read_ && form == 't' && keeps_tokens()) {
    text_file_reads(position, st);
    if (st.failed()) return;
  }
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
  if (last == 0) return;
  if (last < reads) {
    const int32_t other = last + 1;  // a read of another file
    const int32_t other_file = c.RDFLN[at(other)];
    const std::string_view name =
        other_file >= 1 && other_file <= z.MMNFL ? sig(z.FLLNAM[at(other_file)]) : "?";
    error_at(true, position, st);
    if (st.failed()) return;
    const int32_t inf = x_.inf_unit;
    QXTOG(inf != 0 ? 'b' : 't', inf,
          R"( Two READs from the same text file must not be separated\n%s)",
          R"(\n This READ is separated from the one at line number %i)",
          R"(\n  by the READ from logical file '%t' at line number %i.)",
          "  by a READ from another file.", name, "", line_of(last), line_of(other), 0.0f, 0.0f,
          st);
    if (st.failed()) return;
  }
  const int32_t g = statement_of(first);
  if (g > 0 && z.IGPOSTSIM[at(g)] != x_.CURPOSTSIM) {
    refuse(false, position, " Cannot have both postsim and normal reads from %t.", "", "",
           "the same file", "", st);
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
      out_.ordinal = ++zxinc5().NUMWR;
    } else if (display_) {
      out_.ordinal = ++x_.displays;
    } else {
      out_.ordinal = ++x_.reads;
      out_.read_number = out_.ordinal;
      if (out_.if_header_exists == 'y' && all_blank(out_.header)) {
        refuse(false, r_.position, " Qualifier IfHeaderExists only allowed",
               " when a header to read from is specified.", "", "", "", st);
        if (st.failed()) return;
      }
    }
    if (letter_ == 'y') out_.postsim = 'y';
    if (keeps_tokens()) {
      token("op", 0, write_ ? "EWRIT" : display_ ? "EDISP" : "EREAD", st);
      if (st.failed()) return;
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

void Checker::run(Status& st) {
  write_ = kind_ == "wr";
  display_ = kind_ == "ds";
  read_ = kind_ == "rd";
  out_ = CheckedWrite{};
  x_.STMPOSTSIM = x_.CURPOSTSIM;
  if (!write_ && !display_ && !read_)
    return fail_checking("E-Unexpected statement type", "KRSRWD", st);
  x_.active.TPINSK = 0;
  initialize_ = read_ && in_.initialize;
  if (read_) out_.read_kind = initialize_ ? (in_.from_file ? 'f' : 'n') : 'y';
  if (initialize_) lexer_flag_ = 0;
  if (keeps_tokens()) {
    out_.first_record = x_.NREC + 1;
    token("op", 0, write_ ? "BWRIT" : display_ ? "BDISP" : "BREAD", st);
    if (trace_failed(st, "KRSRWD")) return;
  }
  bool take_next = true;
  while (!done_) {
    if (state_ == 1) {
      if (!quantifiers(st)) return void(trace_failed(st, "KRSRWD"));
    }
    if (take_next) {
      if (!read(st)) return void(trace_failed(st, "KRSRWD"));
    }
    take_next = true;
    if (r_.cls == 'e') return;
    if (state_ == 7 && initialize_) {
      // The statement ends at the first token after the object.
      end_of_statement(st);
      if (trace_failed(st, "KRSRWD")) return;
      continue;
    }
    const std::string_view t = r_.view();
    bool fits = r_.cls != 'f';
    if (fits) {
      switch (state_) {
        case 1:
          if (r_.cls == 'o' && t == "(" && !group_closed_) {
            state_ = read_ ? 21 : write_ ? 30 : 41;
          } else if (r_.cls == 'n') {
            object(st);
          } else {
            fits = false;
          }
          break;
        case 2: {
          char kind = read_ ? 'r' : WRTYPE_ == 'S' ? 'S' : 'w';
          bool complete = false, wrong = false, used = true;
          KRSLOC(kind, location_state_, t, r_.cls, r_.position, WRTYPE_ == 'S', where_, complete,
                 wrong, used, st);
          if (st.failed()) break;
          if (wrong) return;
          if (complete) {
            location_complete(st);
            if (!used) take_next = false;
          }
          break;
        }
        case 7:
          if (r_.cls == 'i') {
            if (!labelled_) {
              labelled_ = true;
              if (!read_) out_.labelling = fixed(t, 80);
            } else {
              refuse(true, r_.position, " More than one lot of information given.",
                     "  All but the first are ignored.", "", "", "", st);
            }
          } else if (r_.cls == 'o' && t == ";") {
            end_of_statement(st);
          } else {
            fits = false;
          }
          break;
        case 21:
          if (word(t, r_.cls, "BY_ELEMENTS", st)) {
            if (!initialize_) out_.by_elements = 'e';
          } else if (word(t, r_.cls, "IfHeaderExists", st)) {
            out_.if_header_exists = 'y';
          } else {
            fits = false;
          }
          if (fits) state_ = 22;
          break;
        case 22:
        case 31:
        case 42:
          if (r_.cls == 'o' && t == "," && state_ != 42) {
            state_ = state_ == 22 ? 21 : 30;
          } else if (r_.cls == 'o' && t == ")") {
            group_closed_ = true;
            if (state_ == 31 && WRTYPE_ == 'S') {
              if (quantifiers_ > 0) {
                refuse(true, r_.position, " No quantifiers are allowed when writing all sets.",
                       "", "", "", "", st);
                if (st.failed()) break;
              }
              object_ = -1;
              out_.coefficient = -1;
              out_.argument_kind = 'a';
              if (keeps_tokens()) token("ar", -1, " ", st);
              state_ = 2;
            } else {
              if (state_ == 31 && WRTYPE_ != 's' && WRTYPE_ != 'c')
                return fail_checking("E-Unexpected WRTYPE in qualifier", "KRSRWD", st);
              state_ = 1;
            }
          } else {
            fits = false;
          }
          break;
        case 30: {
          const bool set = word(t, r_.cls, "SET", st);
          const bool all_sets = word(t, r_.cls, "ALLSETS", st);
          const bool by_elements = word(t, r_.cls, "BY_ELEMENTS", st);
          const bool postsim = word(t, r_.cls, "PostSim", st);
          if (set || all_sets || by_elements) {
            if (type_given_) {
              refuse(false, r_.position, " WRITE type [SET or ALLSETS or BY_ELEMENTS] has %s.",
                     "", "", "already been specified", "", st);
            } else {
              type_given_ = true;
              if (set) WRTYPE_ = 's';
              if (all_sets) WRTYPE_ = 'S';
              if (by_elements) WRMAPC_ = 'c';
            }
          } else if (postsim) {
            if (postsim_given_) {
              refuse(false, r_.position, R"(Qualifier "PostSim" has already been specified.)", "",
                     "", "", "", st);
            } else {
              postsim_given_ = true;
              x_.STMPOSTSIM = 'y';
              letter_ = 'y';
            }
          } else {
            fits = false;
          }
          if (fits) state_ = 31;
          break;
        }
        case 41:
          if (word(t, r_.cls, "POSTSIM", st)) {
            x_.STMPOSTSIM = 'y';
            letter_ = 'y';
            state_ = 42;
          } else {
            fits = false;
          }
          break;
        default: return fail_checking("E-Unexpected state", "KRSRWD", st);
      }
    }
    if (trace_failed(st, "KRSRWD")) return;
    if (!fits && !done_) {
      wrong_token(st);
      if (trace_failed(st, "KRSRWD")) return;
    }
  }
  if (warn_some_values_ && !st.failed())
    st.set(R"(W-Only some values assigned to coefficient in "extra" write/display)");
}

}  // namespace

void KRSRWD(std::string_view kind, const StatementInputs& in, bool& eof, CheckedWrite& write,
            Status& st) {
  eof = false;
  Checker(kind, in, eof, write).run(st);
}

void KRSRWD(std::string_view kind, bool& eof, CheckedWrite& write, Status& st) {
  KRSRWD(kind, StatementInputs{}, eof, write, st);
}

namespace {

// The failures of the compiler of the action.
void fail3t(std::string_view text, Status& st) { fail_internal(text, "KRCD3T", st); }
void fail3t_quietly(std::string_view text, Status& st) {
  st.set(text);
  PERETM("KRCD3T", st);
}

struct ActiveIndex {
  int32_t index = 0;
  int32_t set = 0;
};

// The long name of the updated values a READ in update mode writes.
constexpr std::string_view kUpdatedValue = "Updated value";

}  // namespace

void KRCD3T(int32_t exs_unit, int32_t entry, std::string_view kind, const CheckedWrite& write,
            char postsim, Status& st) {
  Extents7 descriptors{};
  KRCD3T(exs_unit, entry, kind, write, postsim, ActionSwitches{}, descriptors, st);
}

void KRCD3T(int32_t exs_unit, int32_t entry, std::string_view kind, const CheckedWrite& write,
            char postsim, const ActionSwitches& switches, Extents7& descriptors, Status& st) {
  descriptors.fill(0);
  const bool update = switches.update_mode;
  if (update && kind != "rd") return fail3t("E-Expected read in update mode", st);
  // The tokens are those of the statement's kind; in update mode a READ is
  // compiled by the rules of a WRITE.
  const bool read_tokens = kind == "rd", write_tokens = kind == "wr";
  const bool is_read = read_tokens && !update, is_write = write_tokens || (read_tokens && update);
  const bool is_display = kind == "ds";
  if (!read_tokens && !write_tokens && !is_display) return fail3t("E-Unexpected type", st);
  const std::string_view begin_op = read_tokens ? "BREAD" : write_tokens ? "BWRIT" : "BDISP";
  const std::string_view end_op = read_tokens ? "EREAD" : write_tokens ? "EWRIT" : "EDISP";
  ExtraChecking& x = extra_checking();
  if (update) x.NSSBFI = zxinc5().NUMSS;
  const ZXINC1& c = zxinc1();
  const ZXINC5& z = zxinc5();
  bool type_read = false, mapping_read = false, variable_written = false;
  bool variable_displayed = false;
  char complexity = ' ';
  int32_t CSNO = 0;
  std::vector<ActiveIndex> active;
  int32_t operators = 0;
  int32_t file = -2456;
  char format = '?';
  std::string header(4, ' ');
  std::string long_name(70, ' ');
  int32_t long_name_length = 1;
  char WRMAPC = 'i';
  bool read_by_element = false;
  std::string element_name(12, ' ');
  int32_t NIE = 0;
  std::array<char, 7> INEL{};
  Extents7 A{};
  Extents7 element_sets{};
  // The statement is compiled before the first pass: an element is checked
  // against the size bound of its set, the only size known by then.
  TokenTables tables = model_token_tables();
  tables.set_sizes =
      std::span(z.SZUB.data(), std::min(tables.set_sizes.size(), z.SZUB.size()));
  Token tk(6, 80);
  ResolvedToken resolved(1, "DSTMAP declared locally in KRCD3T");
  const auto type_or_mapping = [&](Status& s) {
    const std::string_view op = sig(tk.tkcha);
    if (!type_read) {
      if (op == "vv") {
        variable_written = true;
      } else if (op != "rv" && op != "st" && op != "as") {
        return fail3t("E-Unexpected TKOP for type of write: " + std::string(tk.tkcha), s);
      }
      type_read = true;
    } else {
      if (op == "el") {
        WRMAPC = 'c';
      } else if (op != "in") {
        return fail3t("E-Unexpected TKOP for WRMAPC: " + std::string(tk.tkcha), s);
      }
      mapping_read = true;
    }
  };
  const auto object_arguments = [&]() {
    return CSNO > 0 ? (variable_written || variable_displayed ? c.VCNIND[at(CSNO)]
                                                              : c.CSNIND[at(CSNO)])
                    : 0;
  };
  int32_t state = 0;
  bool again = false;
  for (int32_t pos = write.first_record; state >= 0;) {
    if (!again) {
      if (pos > write.last_record) return fail3t("E-Expected end operator", st);
      int32_t next = 0;
      KRNXT2(0, x.records, pos, write.last_record, next, tk, resolved, tables, st);
      if (trace_failed(st, "KRCD3T")) return;
      pos = next;
    }
    again = false;
    const std::string_view tp = tk.tktp;
    const std::string_view op = tp == "op" ? sig(tk.tkcha) : std::string_view();
    switch (state) {
      case 0:
        if (op != begin_op) return fail3t("E-Expected begin operator", st);
        state = 1;
        break;
      case 1:
        if (tp == "ar") {
          complexity = 's';
          state = 2;
          again = true;
        } else if (op == "ALL" || tp == "rv" || tp == "vv") {
          if (tp == "vv" && !((is_write && type_read) || is_display))
            return fail3t("E-Unexpected XIGTP/WRTYPEREC", st);
          complexity = 'c';
          state = 3;
          again = true;
        } else if (is_write && tp == "op" && !mapping_read) {
          type_or_mapping(st);
          if (st.failed()) return;
        } else {
          QXTO1("TKTP=\"%t\"", tp, 0, st);
          if (trace_failed(st, "KRCD3T")) return;
          return fail3t_quietly("E-Expected AR, CS or ALL", st);
        }
        break;
      case 2: {
        if (tp != "ar") return fail3t_quietly("E-Expecting an array name", st);
        CSNO = tk.tkint;
        if (CSNO < 0) {
          if (is_read) return fail3t("E-Unexpected CSNO", st);
          if (is_display) {
            CSNO = -CSNO;
            variable_displayed = true;
          }
        }
        NIE = object_arguments();
        for (int32_t k = 0; k < std::min(NIE, 7); ++k) {
          INEL[static_cast<std::size_t>(k)] = 'i';
          A[static_cast<std::size_t>(k)] = 0;
        }
        state = is_display ? 8 : 5;
        break;
      }
      case 3:
        if (op == "ALL") {
          ++operators;
          for (const ActiveIndex& a : active)
            if (a.index == resolved.qindex) return fail3t_quietly("E-Index is already active", st);
          if (active.size() >= 7) return fail3t("E-TPINSK too large", st);
          active.push_back({resolved.qindex, resolved.qset});
        } else if (is_write && tp == "op" && (!type_read || !mapping_read)) {
          type_or_mapping(st);
          if (st.failed()) return;
        } else if (tp == "rv" || (tp == "vv" && (variable_written || is_display))) {
          if (tp == "vv" && is_display) variable_displayed = true;
          if (write_tokens && !(type_read && mapping_read))
            return fail3t("E-Expect WRTYPEREC and WRMPACREC true for complicated write", st);
          CSNO = tk.tkint;
          if (CSNO <= 0) return fail3t("E-Expect CSNO > 0", st);
          NIE = resolved.narg;
          for (int32_t k = 1; k <= std::min(NIE, 7); ++k) {
            const TokenArgument& a = resolved.arg(k);
            INEL[at(k)] = a.kind;
            A[at(k)] = a.number;
            element_sets[at(k)] = a.set;
          }
          state = operators > 0 ? 4 : is_display ? 8 : 5;
          if (read_tokens && write.by_elements == 'e' && operators == 0 && NIE == 1 &&
              INEL[0] == 'e') {
            read_by_element = true;
            state = 7;
          }
        }
        break;
      case 4:
        if (operators <= 0) return fail3t_quietly("E-No operators on the stack", st);
        if (--operators == 0) {
          if (is_display) {
            header.assign(4, ' ');
            long_name.assign(70, ' ');
            long_name_length = 1;
            file = 0;
            format = ' ';
            state = 8;
          } else {
            state = 5;
          }
        }
        break;
      case 5:
        if (tp != "ln") return fail3t("E-Expecting a logical file name", st);
        file = tk.tkint;
        if (file > 0 && z.FLFM[at(file)] == 'h') {
          format = 'h';
          state = 6;
        } else {
          header.assign(4, ' ');
          long_name.assign(70, ' ');
          long_name_length = 1;
          format = file > 0 ? z.FLFM[at(file)] : 't';
          state = 8;
        }
        break;
      case 6:
        if (tp != "hd") return fail3t("E-Expecting a header", st);
        header = fixed(sig(tk.tkcha2), 4);
        if (read_tokens && write.read_kind == 'f') {
          state = 7;  // the initializing read's text
        } else if (update) {
          long_name = fixed(kUpdatedValue, 70);
          long_name_length = static_cast<int32_t>(kUpdatedValue.size());
          state = 8;
        } else {
          state = is_write ? 7 : 8;
        }
        break;
      case 7:
        if (tp != "lg") return fail3t("E-Expecting long name", st);
        if (read_by_element) {
          element_name = fixed(tk.tkcha2, 12);
          state = 5;
          break;
        }
        long_name = fixed(tk.tkcha2, 70);
        long_name_length = KRSLL(long_name);
        if (update) {
          long_name = fixed(kUpdatedValue, 70);
          long_name_length = static_cast<int32_t>(kUpdatedValue.size());
        }
        state = 8;
        break;
      case 8:
        if (op != end_op) return fail3t("E-Expected end operator", st);
        state = -1;
        break;
      default: return fail3t("E-UNEXPECTED STATE", st);
    }
  }
  const bool variable = variable_written || variable_displayed;
  const int32_t n = object_arguments();
  if (CSNO > 0 && n > 7) return fail3t("E-Cannot handle more than 7 arguments", st);
  const auto declared = [&](int32_t l) {
    return variable ? c.VCSTN[at(c.VCSTNP[at(CSNO)] + l - 1)]
                    : c.CSSTN[at(c.CSSTNP[at(CSNO)] + l - 1)];
  };
  const bool honour = postsim == 'n';
  std::vector<int32_t> chain(static_cast<std::size_t>(std::max(200, z.NUMSS)));
  const int32_t chain_size = static_cast<int32_t>(chain.size());
  Extents7 B{}, C{};
  std::vector<int32_t> D;
  const auto active_set = [&](int32_t index, int32_t& set) {
    for (const ActiveIndex& a : active)
      if (a.index == index) {
        set = a.set;
        return true;
      }
    return false;
  };
  if (complexity == 'c' && CSNO > 0 && n > 0) {
    for (int32_t l = 1; l <= n; ++l) {
      const int32_t es = element_sets[at(l)];
      if (INEL[at(l)] != 'e' || es == declared(l)) continue;
      if (es < 1 || z.STELST[at(es)] != 'f' || z.SZUB[at(es)] != 1 || A[at(l)] != 1)
        return fail3t("E - KRSCEN check failed", st);
      bool found = false;
      int32_t level = 0;
      KRSMIS(es, declared(l), honour, x.NSSBFI, z.SSLTSN, z.SSBGSN, found, level, chain_size,
             "MSSDE2 decared locally in KRCD3T", 0, chain, st);
      if (trace_failed(st, "KRCD3T")) return;
      if (!found) return fail3t("E - KRSCEN check - not a subset", st);
      int32_t largest = 0;
      for (const ActiveIndex& a : active) largest = std::max(largest, a.index);
      if (active.size() >= 7) return fail3t("E-TPINSK too large", st);
      active.push_back({largest + 1, es});
      INEL[at(l)] = 'i';
      A[at(l)] = largest + 1;
    }
    for (int32_t l = 1; l <= n; ++l) {
      if (INEL[at(l)] == 'i') {
        int32_t set = 0;
        if (!active_set(A[at(l)], set)) return fail3t("E-Index not active", st);
        if (set != declared(l)) {
          complexity = 'S';
          break;
        }
      } else if (INEL[at(l)] != 'e') {
        return fail3t("E-Unexpected value of INEL(I)", st);
      }
    }
    if (complexity == 'S') {
      for (int32_t l = 1; l <= n; ++l) {
        if (INEL[at(l)] != 'i') {
          B[at(l)] = declared(l);
          C[at(l)] = 0;
          continue;
        }
        int32_t set = 0;
        if (!active_set(A[at(l)], set)) return fail3t("E-Index not active", st);
        B[at(l)] = set;
        bool found = false;
        int32_t level = 0;
        KRSMIS(set, declared(l), honour, x.NSSBFI, z.SSLTSN, z.SSBGSN, found, level, chain_size,
               "MSSDE2 decared locally in KRCD3T", 0, chain, st);
        if (trace_failed(st, "KRCD3T")) return;
        if (!found) return fail3t("E-Expect subset", st);
        if (z.STTP[at(set)] == 'n') {
          C[at(l)] = level;
        } else if (z.STTP[at(set)] == 'i') {
          C[at(l)] = -level;
        } else {
          return fail3t("E-Unexpected STTP", st);
        }
        D.insert(D.end(), chain.begin(), chain.begin() + level);
      }
      if (static_cast<int32_t>(D.size()) > kMaxSubsetMaps) {
        const std::string_view name =
            variable ? sig(c.VCNAM[at(CSNO)]) : sig(c.CSNAM[at(CSNO)]);
        QXTO2(R"(\n \%\% Cannot write or display '%t': its arguments need %i subset maps;)",
              " at most %i are allowed.", name, "", static_cast<int32_t>(D.size()),
              kMaxSubsetMaps, st);
        if (trace_failed(st, "KRCD3T")) return;
        return fail3t_quietly("E-Too many subset maps", st);
      }
    }
  }
  if (is_read && write.by_elements == 'e') {
    // A read of a set mapping by element names: the "me" action.
    if (CSNO <= 0) return fail3t("E-Unexpected CSNO", st);
    const int32_t domain = c.CSMPDM[at(CSNO)];
    int32_t B1 = 0;
    char letter = ' ';
    std::string set_name(12, ' ');
    std::vector<int32_t> maps;
    if (complexity == 's') {
      B1 = domain;
    } else if (complexity == 'S') {
      B1 = B[0];
      maps = D;
      set_name = fixed(z.STNM[at(B1)], 12);
      letter = z.STTP[at(B1)];
      if (static_cast<int32_t>(maps.size()) > 6) {
        QXTO2(R"(\n At present subset nesting level when reading a mapping)",
              R"(\n  BY_ELEMENTS is at most %i. Read of values of %t for)", sig(c.CSNAM[at(CSNO)]),
              "", 6, 0, st);
        if (trace_failed(st, "KRCD3T")) return;
        QXTO2("   argument values in the set %t requires %i subset maps.",
              R"(\n  Cannot read this - suggest adding subset statements \n%s)", sig(set_name),
              "to reduce number of subset maps.", static_cast<int32_t>(maps.size()), 0, st);
        if (trace_failed(st, "KRCD3T")) return;
        return fail3t_quietly("E-Too many set mappings", st);
      }
    } else if (complexity == 'c') {
      if (NIE != 1) return fail3t("E-Unexpected NIE for read mapping by elements", st);
      if (INEL[0] == 'i') {
        int32_t set = 0;
        if (!active_set(A[0], set) || set != domain)
          return fail3t("E-Unexpected STNISK(1) map by elements", st);
        B1 = domain;
      } else if (INEL[0] == 'e') {
        letter = 'e';
        B1 = domain;
      } else {
        return fail3t(std::string("E-Unexpected INEL(1) map by elements: ") + INEL[0], st);
      }
    } else {
      return fail3t(std::string("E-Unexpected ACTP for reading mapping: ") + complexity, st);
    }
    if (!switches.actions_file) {
      // The read would become program lines of the model compiler, guarded
      // by the coefficient's post-simulation letter; their sink refuses.
      char letter_of_coefficient = ' ';
      KRSCSP(CSNO, letter_of_coefficient, st);
      if (trace_failed(st, "KRCD3T")) return;
      KRCDSC(st);
      trace_failed(st, "KRCD3T");
      return;
    }
    const int32_t m = static_cast<int32_t>(maps.size());
    const int32_t codomain = c.CSMPCD[at(CSNO)];
    const int32_t read_file = write.file;
    if (const int32_t r = io::write_record(exs_unit, {io::bytes_of("    "), io::bytes_of("me")}))
      return QXWERR(exs_unit, r, st), PERETM("KRCD3T", st);
    if (const int32_t r = io::write_record(
            exs_unit, {io::bytes_of("    "), io::bytes_of(read_file), io::bytes_of(write.header),
                       io::bytes_of(domain), io::bytes_of(codomain), io::bytes_of(CSNO),
                       io::bytes_of(m), io::bytes_of(std::span<const int32_t>(maps)),
                       io::bytes_of(B1), io::bytes_of(letter), io::bytes_of(set_name),
                       io::bytes_of(element_name)}))
      return QXWERR(exs_unit, r, st), PERETM("KRCD3T", st);
    return;
  }
  if (CSNO > 0 && !variable && c.CSTP[at(CSNO)] == 'i' && c.CSNIND[at(CSNO)] > 2) {
    if (is_read) return fail3t("E-Reads of int coeff of at most 2 dim only", st);
    if (is_write && complexity != 's')
      return fail3t("E-Only simple write of int coeff of dim 3 plus allowed", st);
  }
  DataStatementRecords d;
  d.updated_header = header;
  int32_t file_used = file;
  if (read_tokens && format != 'h') {
    // The read's number stands for the header of a text file.
    const std::string number = std::to_string(write.read_number);
    d.updated_header = number.size() >= 4 ? number.substr(number.size() - 4)
                                   : std::string(4 - number.size(), ' ') + number;
    file_used = 0;
  }
  if (is_read && CSNO > 0 && !variable && c.CSOW[at(CSNO)] != 0) {
    KRCDFA(st);
    if (trace_failed(st, "KRCD3T")) return;
  }
  // A set mapping written; in update mode only a mapping read BY_ELEMENTS,
  // whose updated values are written by element names.
  const bool mapping = is_write && CSNO > 0 && !variable && c.CSMPDM[at(CSNO)] > 0 &&
                       (!update || write.by_elements == 'e');
  if (mapping && update) WRMAPC = 'c';
  const bool all_sets = is_write && header == "xXaS";
  if (write_tokens && !all_sets && !(type_read && mapping_read))
    return fail3t("E-Expect WRTYPEREC,WRMAPCREC for write", st);
  d.IGTYPE = mapping ? "wm" : is_write ? "wr" : std::string(kind);
  d.number = entry;
  if (is_display) file = 0;
  const auto action_header = [&](Status& s) {
    if (!switches.actions_file) return;
    if (const int32_t r = io::write_record(exs_unit, {io::bytes_of("    "), io::bytes_of("3t")}))
      return QXWERR(exs_unit, r, s), PERETM("KRCD3T", s);
  };
  // The header and statement records stand before the refusals below.
  const auto head_records = [&](Status& s) {
    action_header(s);
    if (s.failed()) return;
    if (const int32_t r = write_data_statement_head(exs_unit, d.IGTYPE, entry))
      return QXWERR(exs_unit, r, s), PERETM("KRCD3T", s);
  };
  if (WRMAPC == 'c' && !mapping) {
    head_records(st);
    if (st.failed()) return;
    return fail3t("E-WRMAP problem", st);
  }
  if (variable && c.VCSTAT[at(CSNO)] != 'c' && c.VCSTAT[at(CSNO)] != 'b') {
    head_records(st);
    if (st.failed()) return;
    QXTO2C(R"(\n \%\% Sorry, cannot write or display values of variable "%t")",
           R"(\n  since it has been substituted out of the model.\n)", sig(c.VCNAM[at(CSNO)]), "",
           st);
    if (trace_failed(st, "KRCD3T")) return;
    return fail3t_quietly("E-Cannot write subbed out variable", st);
  }
  if (mapping) {
    d.mapping_form = WRMAPC;
    d.mapping_object = CSNO;
    d.mapping_name = fixed(c.CSNAM[at(CSNO)], 12);
    d.domain = c.CSMPDM[at(CSNO)];
    d.codomain = c.CSMPCD[at(CSNO)];
    d.mapping_long_name_length = long_name_length;
  }
  const bool is_set = CSNO < 0;
  d.ACTP = complexity;
  d.object = is_set ? CSNO : variable_displayed ? -CSNO : CSNO;
  d.NARG = is_set ? 0 : n;
  for (int32_t l = 1; l <= d.NARG; ++l) d.sets[at(l)] = declared(l);
  d.FLNO = file;
  d.NWFLNO = file_used;
  d.record_form = format;
  d.HEADER = header;
  d.long_name_length = long_name_length;
  if (is_set) {
    d.CSTP = CSNO == -1 && all_sets ? 'S' : 's';
    d.CVNAME = all_sets ? std::string(15, ' ') : fixed(z.STNM[at(-CSNO)], 15);
    d.TXOO = "???";
    d.separator = ' ';
    d.CSIUFM = 'n';
  } else {
    d.CSTP = variable ? 'r' : c.CSTP[at(CSNO)];
    d.CSOW = !variable && c.CSOW[at(CSNO)] != 0;
    d.CVNAME = fixed(variable ? c.VCNAM[at(CSNO)] : c.CSNAM[at(CSNO)], 15);
    d.TXOO = file > 0 ? std::string(z.FLTOO[at(file)]) : std::string("???");
    d.separator = file > 0 ? z.FLSPSP[at(file)] : ' ';
    d.CSIUFM = switches.extras || variable ? ' ' : c.CSIUFM[at(CSNO)];
    if (is_write && !update) {
      d.label = write.labelling;
    } else if (is_display) {
      // A display without its own labelling takes the object's, except in
      // an extra statement.
      const bool own = write.labelling.find_first_not_of(' ') != std::string::npos;
      d.label = own || switches.extras ? write.labelling
                                       : fixed(variable ? c.VCLB[at(CSNO)] : c.CSLB[at(CSNO)], 80);
    } else {
      d.label = std::string(80, ' ');
    }
    d.variable = variable_written && is_write;
  }
  d.UPDMOD = update;
  d.first_read = read_tokens ? write.read_kind : 'y';
  d.READNO = read_tokens ? write.read_number : 0;
  d.postsim = postsim;
  d.if_header_exists = write.if_header_exists;
  if (is_write) d.long_name = fixed(long_name, 70);
  for (int32_t l = 1; l <= d.NARG; ++l) {
    d.IEINT[at(l)] = INEL[at(l)] == 'i' ? 0 : A[at(l)];
    d.data_sets[at(l)] = complexity == 'S' ? B[at(l)] : d.sets[at(l)];
    d.NSSMAP[at(l)] = complexity == 'S' ? C[at(l)] : 0;
  }
  d.entries_read = D;
  d.file_flag = false;
  action_header(st);
  if (st.failed()) return;
  if (const int32_t r = write_data_statement(exs_unit, d))
    return QXWERR(exs_unit, r, st), PERETM("KRCD3T", st);
  if (!read_tokens) return;
  // How the read's arguments are addressed.
  for (int32_t l = 1; l <= d.NARG; ++l) {
    int32_t& out = descriptors[at(l)];
    if (complexity == 's') {
      out = d.sets[at(l)];
    } else if (complexity == 'c') {
      out = INEL[at(l)] == 'i' ? d.sets[at(l)] : -A[at(l)];
    } else {
      out = INEL[at(l)] == 'i' ? B[at(l)] : A[at(l)];
    }
  }
}

}  // namespace morvick
