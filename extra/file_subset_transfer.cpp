#include "extra/file_subset_transfer.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <array>
#include <cstring>
#include <vector>

#include "extra/checking_context.h"
#include "extra/header_clashes.h"
#include "extra/lexer.h"
#include "extra/location_clause.h"
#include "extra/name_lookups.h"
#include "extra/semantic_errors.h"
#include "extra/statement_reading.h"
#include "help/manual_refs.h"
#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/file_names.h"
#include "runenv/fixed_text.h"
#include "runenv/positions.h"
#include "runenv/run_control.h"
#include "runenv/text_helpers.h"
#include "tables/model_tables.h"
#include "tables/stores.h"
#include "tables/subsets.h"

namespace morvick {

namespace {

using Token = LexedToken;

bool next(Token& t, Status& st) {
  KRSNT2(0, t.cls, t.position, t.text, t.length, st);
  return !st.failed();
}

// Whether the token is a name equal to word without regard to case.
bool is_word(const Token& t, std::string_view word, Status& st) {
  if (t.cls != 'n') return false;
  bool equal = false;
  ICCHEQ(t.view(), word, equal, st);
  return equal;
}

// A token that does not fit: the end of the statement sets eof; a bad token
// was reported by the lexer; anything else is a syntax error here.  The
// state's expectation follows (none when piece1 is empty).
void wrong_token(const Token& t, bool& eof, std::string_view piece1, std::string_view piece2,
                 std::string_view text, int32_t int1, Status& st) {
  if (t.cls == 'f') eof = true;
  if (t.cls != 'e') {
    error_at(false, t.position, st);
    if (st.failed()) return;
  }
  if (!piece1.empty()) explain(piece1, piece2, text, int1, st);
}

// A semantic error at the token, then its explanation.
void semantic(int64_t position, std::string_view piece1, std::string_view piece2,
              std::string_view text, int32_t int1, Status& st) {
  error_at(true, position, st);
  if (st.failed()) return;
  explain(piece1, piece2, text, int1, st);
}

// A keyword state: the keyword must be the token.  For a bad token or the
// end of the statement the line KRSXW writes is written here, so that
// neither is reported twice nor left without its expectation.
bool keyword(const Token& t, std::string_view word, bool& eof, Status& st) {
  if (t.cls == 'e' || t.cls == 'f') {
    wrong_token(t, eof, R"( Expecting '%s'.)", "", word, 0, st);
    return false;
  }
  int32_t not_found = 0;
  KRSXW(t.view(), t.cls, t.position, word, not_found, st);
  return not_found == 0 && !st.failed();
}

// Letters folded to upper case, trailing blanks dropped.
std::string folded(std::string_view name) {
  std::string out(sig(name));
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool same_text(std::string_view a, std::string_view b) { return folded(a) == folded(b); }

}  // namespace

// ---- xfile -------------------------------------------------------------

void KRSFL(bool& eof, Status& st) {
  constexpr std::string_view kName = "KRSFL";
  eof = false;
  ExtraChecking& x = extra_checking();
  ZXINC5& z = zxinc5();
  const int32_t n = x.NUMFL + 1;
  if (n < 1 || n > z.MMNFL || static_cast<std::size_t>(n) > z.FLLNAM.size())
    return fail_checking("E-Unexpected NUMFL", kName, st);
  const std::size_t e = at(n);
  z.FLTYP.assign(e, "und");
  z.FLFM[e] = 'u';
  z.FLTOO.assign(e, "");
  z.FLSPSP[e] = ' ';
  z.FLLNAM.assign(e, "");
  z.FLANAM.assign(e, "");
  z.FLSTAT[e] = ' ';
  bool list_read = false;
  bool origin = false, form = false, order = false, separator = false;
  bool actual = false, information = false;
  int32_t qualifiers = 0;
  int32_t state = 1;
  Token t;
  const auto type = [&] { return sig(z.FLTYP[e]); };
  for (;;) {
    if (!next(t, st)) return PERET(kName);
    switch (state) {
      case 1: {
        if (t.is("(") && !list_read) {
          state = 3;
          break;
        }
        if (t.cls == 'n' || t.cls == 'd') {
          if (type() == "und") z.FLTYP.assign(e, "old");
          if (z.FLFM[e] == 'u') z.FLFM[e] = 'h';
          if (type() == "new" && z.FLFM[e] == 't' && z.FLTOO[e] == "   ")
            z.FLTOO.assign(e, "row");
          bool valid = false;
          std::string why(128, ' ');
          QXCHNAME("logical file", t.view(), true, valid, why, st);
          if (trace_failed(st, kName)) return;
          if (!valid) {
            error_at(false, t.position, st);
            if (trace_failed(st, kName)) return;
            explain(" %t", "", sig(why), 0, st);
            if (trace_failed(st, kName)) return;
          }
          bool found = false;
          int32_t index = 0;
          GICFD(t.view(), z.MMNFL, z.FLLNAM, 1, x.NUMFL, found, index, st);
          if (trace_failed(st, kName)) return;
          if (found) {
            semantic(t.position, " This has already been used as a logical file name.", "", "",
                     0, st);
            if (trace_failed(st, kName)) return;
          }
          z.FLLNAM.assign(e, t.view());
          z.FLSTAT[e] = 'u';
          state = 2;
          break;
        }
        if (t.cls == 'o') {
          error_at(false, t.position, st);
          if (trace_failed(st, kName)) return;
          explain(" %t is reserved as an operator.", " It cannot be used as the name of a FILE.",
                  t.view(), 0, st);
          if (trace_failed(st, kName)) return;
          QXMANREF_MANREFTT("qxd2.4.2.1", "[See Section 4.2.1 of QXD-2.]", st);
          if (trace_failed(st, kName)) return;
          return;
        }
        wrong_token(t, eof,
                    list_read ? " Expected logical file name." : " Expected logical file name or '('.",
                    "", "", 0, st);
        if (trace_failed(st, kName)) return;
        return;
      }
      case 2: {
        if (t.cls == 'q') {
          if (actual) {
            error_at(false, t.position, st);
            if (trace_failed(st, kName)) return;
            explain(" More than one actual file name given. All but the", " first are ignored.",
                    "", 0, st);
            if (trace_failed(st, kName)) return;
            break;
          }
          if (t.length > 40) {
            error_at(false, t.position, st);
            if (trace_failed(st, kName)) return;
            explain(" Actual file names are restricted to %i characters.", "", "", 40, st);
            if (trace_failed(st, kName)) return;
          }
          const std::string_view name = t.view().substr(0, 40);
          if (all_blank(name)) {
            semantic(t.position, " First character cannot be part of a legal file name.", "", "",
                     0, st);
            if (trace_failed(st, kName)) return;
          }
          z.FLANAM.assign(e, name);
          z.FLSTAT[e] = 'a';
          actual = true;
          break;
        }
        if (t.cls == 'i') {
          if (information) {
            error_at(false, t.position, st);
            if (trace_failed(st, kName)) return;
            explain(" More than one lot of information given.", "  All but the first are ignored.",
                    "", 0, st);
            if (trace_failed(st, kName)) return;
          }
          information = true;
          break;
        }
        if (t.is(";")) {
          if (x.QXOK) x.NUMFL = n;
          return;
        }
        std::string_view expected = " Expected actual file name, information or '%s'.";
        if (actual && information) {
          expected = " Expected '%s'.";
        } else if (actual) {
          expected = " Expected information or '%s'.";
        } else if (information) {
          expected = " Expected actual file name or '%s'.";
        }
        wrong_token(t, eof, expected, "", ";", 0, st);
        if (trace_failed(st, kName)) return;
        return;
      }
      case 3: {
        struct Qualifier {
          std::string_view word;
          char group;   // o origin, f form, t text order, s separator
          std::string_view value;
        };
        static constexpr Qualifier kQualifiers[] = {
            {"OLD", 'o', "old"},         {"NEW", 'o', "new"},       {"FOR_UPDATES", 'o', "wuv"},
            {"HEADER", 'f', "h"},        {"TEXT", 'f', "t"},        {"GAMS", 'f', "g"},
            {"COL_ORDER", 't', "col"},   {"ROW_ORDER", 't', "row"}, {"SPREADSHEET", 't', "sso"},
            {"SSE", 't', "sse"},         {"SEPARATOR", 's', ""}};
        const Qualifier* q = nullptr;
        for (const Qualifier& candidate : kQualifiers) {
          if (is_word(t, candidate.word, st)) q = &candidate;
          if (trace_failed(st, kName)) return;
        }
        if (q == nullptr) {
          wrong_token(t, eof, " Expected file qualifier [OLD/NEW], [HEADER/TEXT/GAMS],",
                      R"(\n  [COL_ORDER/ROW_ORDER/SPREADSHEET/SSE] or 'SEPARATOR'.)", "", 0, st);
          if (trace_failed(st, kName)) return;
          return;
        }
        ++qualifiers;
        state = 4;
        if (q->group == 'o') {
          if (origin) {
            semantic(t.position, " File origin [OLD/NEW] has already been specified.", "", "", 0,
                     st);
          } else {
            origin = true;
            z.FLTYP.assign(e, q->value);
            if (q->value == "wuv")
              semantic(t.position, " File qualifier FOR_UPDATES is not allowed in %s.", "",
                       R"("extra" statements)", 0, st);
          }
        } else if (q->group == 'f') {
          if (form) {
            semantic(t.position, " File form [HEADER/TEXT/GAMS] has already been specified.", "",
                     "", 0, st);
          } else {
            form = true;
            z.FLFM[e] = q->value[0];
            if (q->value == "g" && type() != "new")
              semantic(t.position, " This is only valid for a NEW file.", "", "", 0, st);
          }
        } else if (q->group == 't') {
          if (type() != "new" || z.FLFM[e] != 't') {
            semantic(t.position, " This is only valid for a NEW, TEXT file.", "", "", 0, st);
          } else if (order) {
            semantic(t.position, "Text file output order [COL_ORDER/ROW_ORDER/SPREADSHEET/SSE]",
                     " has already been specified.", "", 0, st);
          } else {
            order = true;
            z.FLTOO.assign(e, q->value);
            if (q->value == "sso" || q->value == "sse") z.FLSPSP[e] = ',';
          }
        } else {
          const std::string_view too = sig(z.FLTOO[e]);
          if (too != "sso" && too != "sse") {
            semantic(t.position, " This is only valid for a NEW, TEXT file ",
                     "with SPREADSHEET or SSE order.", "", 0, st);
          } else if (separator) {
            semantic(t.position, "Spreadsheet output separator character",
                     " has already been specified.", "", 0, st);
          }
          separator = true;
          state = 8;
        }
        if (trace_failed(st, kName)) return;
        break;
      }
      case 4: {
        if (t.is(",")) {
          state = 3;
          break;
        }
        if (t.is(")")) {
          list_read = true;
          state = 1;
          break;
        }
        wrong_token(t, eof, qualifiers < 4 ? " Expected ',' or ')'." : " Expected ')'.", "", "",
                    0, st);
        if (trace_failed(st, kName)) return;
        return;
      }
      case 8: {
        if (t.is("=")) {
          state = 9;
          break;
        }
        wrong_token(t, eof, " Expected '=' following 'SEPARATOR'.", "", "", 0, st);
        if (trace_failed(st, kName)) return;
        return;
      }
      case 9: {
        if (t.cls != 'q') {
          wrong_token(t, eof, R"( Expecting "<ch>" - SEPARATOR character.)", "", "", 0, st);
          if (trace_failed(st, kName)) return;
          return;
        }
        if (t.length == 1) {
          z.FLSPSP[e] = t.text[0];
        } else if (same_text(t.view(), "TAB")) {
          int32_t tab = 9;
          QXBNF1("tab", tab, st);
          if (trace_failed(st, kName)) return;
          z.FLSPSP[e] = static_cast<char>(tab);
        } else {
          semantic(t.position, R"( SEPARATOR must be one character or "TAB".)", "", "", 0, st);
          if (trace_failed(st, kName)) return;
        }
        state = 4;
        break;
      }
      default:
        return fail_checking("E-Unexpected state", kName, st);
    }
  }
}

// ---- xsubset -----------------------------------------------------------

namespace {

// The name of element i (1-based) of set s: from the element-name scratch
// file when one is open, else from the element store.
void element_name(int32_t s, int32_t i, std::string& name, Status& st) {
  const ZXINC5& z = zxinc5();
  const int64_t record = static_cast<int64_t>(z.ELAD[at(s)]) + i - 1;
  const int32_t unit = extra_checking().ELTUN;
  if (unit != 0) {
    name.assign(12, ' ');
    KRGTRC(unit, static_cast<int32_t>(record), name, st);
    return;
  }
  const ZXINC3& el = zxinc3();
  if (record < 1 || record > el.MMEL || static_cast<std::size_t>(record) > el.STEL.size())
    return fail_checking("E-Unexpected element position", "KRSSS", st);
  name.assign(el.STEL[static_cast<std::size_t>(record - 1)]);
}

// Every element of s must be an element of b (both with fixed elements);
// an intertemporal s must lie in b without a gap.  Each EL2 record is read
// once.  The names of both sets are folded to upper case into 12-character
// keys, sorted, and merged, so that every element of s finds the first
// position of its name in b; the reports then follow s's own order.
// Sorting keeps the memory access sequential: the time grows with the
// sets' sizes and not with the cache misses of a large hash table.
struct FoldedName {
  std::array<char, 12> name;
  int32_t position;
  bool operator<(const FoldedName& o) const {
    const int c = std::memcmp(name.data(), o.name.data(), name.size());
    return c != 0 ? c < 0 : position < o.position;
  }
};

// The folded names of set s, each with its position.
void folded_names(int32_t s, int32_t count, std::vector<FoldedName>& out, std::string* kept,
                  Status& st) {
  out.resize(static_cast<std::size_t>(count));
  std::string name;
  for (int32_t i = 1; i <= count; ++i) {
    element_name(s, i, name, st);
    if (st.failed()) return;
    FoldedName& f = out[static_cast<std::size_t>(i - 1)];
    f.position = i;
    for (std::size_t k = 0; k < f.name.size(); ++k) {
      const char c = k < name.size() ? name[k] : ' ';
      f.name[k] = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    if (kept == nullptr) continue;
    const std::string_view written = std::string_view(name).substr(0, 12);
    kept->append(written).append(12 - written.size(), ' ');
  }
}

void check_elements(int32_t s, int32_t b, int64_t position, Status& st) {
  const ZXINC5& z = zxinc5();
  const int32_t nb = std::max(z.SZUB[at(b)], 0);
  const int32_t ns = std::max(z.SZUB[at(s)], 0);
  std::vector<FoldedName> big, small;
  std::string small_names;  // as written, for the reports
  small_names.reserve(static_cast<std::size_t>(ns) * 12);
  folded_names(b, nb, big, nullptr, st);
  if (st.failed()) return;
  folded_names(s, ns, small, &small_names, st);
  if (st.failed()) return;
  std::sort(big.begin(), big.end());
  std::sort(small.begin(), small.end());
  // found[i - 1]: the first position in b of element i of s, 0 when none.
  std::vector<int32_t> found(static_cast<std::size_t>(ns), 0);
  std::size_t j = 0;
  for (const FoldedName& f : small) {
    while (j < big.size() && std::memcmp(big[j].name.data(), f.name.data(), 12) < 0) ++j;
    if (j < big.size() && std::memcmp(big[j].name.data(), f.name.data(), 12) == 0)
      found[static_cast<std::size_t>(f.position - 1)] = big[j].position;
  }
  const bool intertemporal = z.STTP[at(s)] == 'i';
  int32_t previous = 0;
  for (int32_t i = 1; i <= ns; ++i) {
    const int32_t at_b = found[static_cast<std::size_t>(i - 1)];
    if (at_b == 0) {
      const std::string_view name(small_names.data() + static_cast<std::size_t>(i - 1) * 12, 12);
      semantic(position, " Element '%t' of the first set is not in this set.", "", sig(name), 0,
               st);
      if (st.failed()) return;
      previous = 0;
      continue;
    }
    if (intertemporal && i > 1 && previous > 0 && at_b != previous + 1) {
      semantic(position, " This intertemporal set has a gap in its elements.", "", "", 0, st);
      if (st.failed()) return;
    }
    previous = at_b;
  }
}

// The checks of a small set s against a big set b once both are named.
void check_pair(int32_t s, int32_t b, char kind, int64_t position, Status& st) {
  const ZXINC5& z = zxinc5();
  const std::string_view sname = sig(z.STNM[at(s)]);
  const std::string_view bname = sig(z.STNM[at(b)]);
  const char ts = z.STTP[at(s)], tb = z.STTP[at(b)];
  const char es = z.STELST[at(s)], eb = z.STELST[at(b)];
  if ((ts == 'n' && tb == 'i') || (ts == 'i' && tb == 'n')) {
    error_at(true, position, st);
    if (st.failed()) return;
    explain2(" Sets '%t' and '%t' are of different types; one is",
             R"(\n  intertemporal, the other is not.)", sname, bname, st);
    if (st.failed()) return;
  }
  // The run checks an intertemporal subset only between sets whose
  // elements are given alike: both listed, or both stem[start] - stem[end].
  if (ts == 'i' && tb == 'i' && es != eb) {
    error_at(true, position, st);
    if (st.failed()) return;
    explain2(" Intertemporal sets '%t' and '%t' must give their elements in",
             R"(\n  the same way: both as a list or both as stem[start] - stem[end].)", sname,
             bname, st);
    if (st.failed()) return;
  }
  if (kind == 'n' && es != 'u' && eb != 'u') {
    semantic(position, " Cannot be 'BY_NUMBERS' as both sets have elements ", "specified.", "", 0,
             st);
    if (st.failed()) return;
  }
  if (es == 'f' && eb == 'f') return check_elements(s, b, position, st);
  if (es != 'i' || eb != 'i') return;
  if (!same_text(z.STISTM[at(s)], z.STISTM[at(b)])) {
    semantic(position, " The sets have different intertemporal elements stems.", "", "", 0, st);
    if (st.failed()) return;
  }
  if (z.STISCN[at(s)] == z.STISCN[at(b)] && z.STISCN[at(s)] >= 0 &&
      z.STISIN[at(s)] < z.STISIN[at(b)]) {
    error_at(true, position, st);
    if (st.failed()) return;
    explain2(" The first element of '%t' is not in '%t'.", "", sname, bname, st);
    if (st.failed()) return;
  }
  if (z.STIECN[at(s)] == z.STIECN[at(b)] && z.STIECN[at(s)] >= 0 &&
      z.STIEIN[at(b)] < z.STIEIN[at(s)]) {
    error_at(true, position, st);
    if (st.failed()) return;
    explain2(" The last element of '%t' is not in '%t'.", "", sname, bname, st);
  }
}

}  // namespace

void KRSSS(bool& eof, char& kind, int32_t& enfn, std::string& enhd, Status& st) {
  constexpr std::string_view kName = "KRSSS";
  eof = false;
  kind = 'e';
  enfn = 0;
  enhd.assign(4, ' ');
  ExtraChecking& x = extra_checking();
  ZXINC5& z = zxinc5();
  const int32_t n = z.NUMSS + 1;
  if (n < 1 || n > z.MMNSS || static_cast<std::size_t>(n) > z.SSLTSN.size())
    return fail_checking("E-Unexpected NUMSS", kName, st);
  z.SSLTSN[at(n)] = 0;
  z.SSBGSN[at(n)] = 0;
  bool qualifier_read = false;
  bool keep = false;  // the location clause asked for the same token again
  int32_t location_state = 1;
  Location location;
  int32_t state = 1;
  Token t;
  // A set name, looked up and checked for the subset's kind.
  const auto set_named = [&](int32_t& setno) {
    KRSMST(t.view(), t.position, z.MMNST, z.NUMST, z.STNM, false, 0, {}, x.STMPOSTSIM, setno,
           st);
    if (st.failed() || setno <= 0) return;
    if (kind == 'e' && z.STELST[at(setno)] == 'u') {
      semantic(t.position, " Cannot be a subset (BY_ELEMENTS) as no elements ",
               "of it have been specified.", "", 0, st);
    } else if (kind == 'n' && z.STTP[at(setno)] == 'i') {
      semantic(t.position, " Intertemporal sets are not allowed in SUBSET (BY_NUMBERS).", "", "",
               0, st);
    }
  };
  static constexpr std::string_view kWords[] = {"", "", "IS", "SUBSET", "OF", "", "", "", "", "",
                                                "", "READ", "ELEMENT", "NUMBERS"};
  for (;;) {
    if (!keep && !next(t, st)) return PERET(kName);
    keep = false;
    switch (state) {
      case 1: {
        if (t.is("(") && !qualifier_read) {
          state = 21;
          break;
        }
        if (t.cls == 'n') {
          int32_t setno = 0;
          set_named(setno);
          if (trace_failed(st, kName)) return;
          if (setno > 0) z.SSLTSN[at(n)] = setno;
          state = 2;
          break;
        }
        wrong_token(t, eof, " Expecting name of the small set.", "", "", 0, st);
        if (trace_failed(st, kName)) return;
        return;
      }
      case 2:
      case 3:
      case 4:
      case 11:
      case 12:
      case 13: {
        if (!keyword(t, kWords[state], eof, st)) {
          if (trace_failed(st, kName)) return;
          return;
        }
        state = state == 4 ? 5 : state == 13 ? 14 : state + 1;
        break;
      }
      case 5: {
        if (t.cls != 'n') {
          wrong_token(t, eof, " Expecting name of the big set.", "", "", 0, st);
          if (trace_failed(st, kName)) return;
          return;
        }
        int32_t setno = 0;
        set_named(setno);
        if (trace_failed(st, kName)) return;
        if (setno > 0) z.SSBGSN[at(n)] = setno;
        const int32_t s = z.SSLTSN[at(n)];
        if (x.QXOK && s > 0 && setno > 0) {
          check_pair(s, setno, kind, t.position, st);
          if (trace_failed(st, kName)) return;
        }
        state = kind == 'n' ? 11 : 6;
        break;
      }
      case 6: {
        if (!t.is(";")) {
          wrong_token(t, eof, " Expecting '%s'.", "", ";", 0, st);
          if (trace_failed(st, kName)) return;
          return;
        }
        if (!x.QXOK) return;
        const int32_t s = z.SSLTSN[at(n)];
        const int32_t b = z.SSBGSN[at(n)];
        for (int32_t d = 1; d <= z.NUMSS; ++d) {
          if (z.SSLTSN[at(d)] != s || z.SSBGSN[at(d)] != b) continue;
          semantic(t.position, " This subset declaration has been made before.", "", "", 0, st);
          if (trace_failed(st, kName)) return;
          break;
        }
        if (!x.QXOK) return;
        // A chain uses each declaration at most once.
        std::vector<int32_t> chain(static_cast<std::size_t>(std::max(z.NUMSS, 1)), 0);
        bool implied = false;
        int32_t level = 0;
        KRSMIS(s, b, x.STMPOSTSIM == 'n', z.NUMSS, z.SSLTSN, z.SSBGSN, implied, level,
               static_cast<int32_t>(chain.size()), "MXSBCH", 0, chain, st);
        if (trace_failed(st, kName)) return;
        if (implied) {
          explain3("Declaration of '%t' as a SUBSET of '%t'.",
                   R"(\n%s Information only. \n    This subset relation is a)",
                   " consequence of earlier subset declarations.", sig(z.STNM[at(s)]),
                   sig(z.STNM[at(b)]), "%%", st);
          if (trace_failed(st, kName)) return;
        }
        z.NUMSS = n;
        return;
      }
      case 14: {
        // The clause reports its own errors; a token it did not use is the
        // ";" that state 6 expects.
        char read_kind = 'r';
        bool complete = false, wrong = false, used = true;
        KRSLOC(read_kind, location_state, t.view(), t.cls, t.position, true, location, complete,
               wrong, used, st);
        if (trace_failed(st, kName)) return;
        if (wrong) {
          if (t.cls == 'f') eof = true;
          return;
        }
        if (complete) {
          enfn = location.file;
          enhd = location.header;
          keep = !used;
          state = 6;
        }
        break;
      }
      case 21: {
        const bool elements = is_word(t, "BY_ELEMENTS", st);
        if (trace_failed(st, kName)) return;
        const bool numbers = !elements && is_word(t, "BY_NUMBERS", st);
        if (trace_failed(st, kName)) return;
        if (!elements && !numbers) {
          wrong_token(t, eof, " Expecting a SUBSET qualifier (BY_ELEMENTS or BY_NUMBERS).", "",
                      "", 0, st);
          if (trace_failed(st, kName)) return;
          return;
        }
        kind = elements ? 'e' : 'n';
        state = 22;
        break;
      }
      case 22: {
        if (!t.is(")")) {
          wrong_token(t, eof, " Expecting '%s'.", "", ")", 0, st);
          if (trace_failed(st, kName)) return;
          return;
        }
        qualifier_read = true;
        state = 1;
        break;
      }
      default:
        return fail_checking("E-Unexpected state", kName, st);
    }
  }
}

// ---- xtransfer ---------------------------------------------------------

void KRSTR(bool& eof, int32_t& trno, Status& st) {
  constexpr std::string_view kName = "KRSTR";
  eof = false;
  trno = 0;
  ExtraChecking& x = extra_checking();
  ZXINC5& z = zxinc5();
  const int32_t n = z.NUMTR + 1;
  if (n < 1 || n > z.MMNTR || static_cast<std::size_t>(n) > z.TRFLN1.size())
    return fail_checking("E-Unexpected NUMTR", kName, st);
  const std::size_t e = at(n);
  z.TRHD.assign(e, "");
  z.TRFLN1[e] = 0;
  z.TRFLN2[e] = 0;
  z.TRIfHeaderExists[e] = 'n';
  bool qualifier = false;
  bool to_updated = false;
  enum State { kHeader, kQualifier, kClose, kFrom, kFromFile, kSource, kTo, kToKind,
               kDestination, kUpdatedFile, kEnd };
  State state = kHeader;
  Token t;
  // The logical file named by the token: its number into file, then the
  // form and type tests.
  const auto logical_file = [&](int32_t& file, std::string_view required_type,
                                std::string_view shown_type) {
    bool found = false;
    int32_t k = 0;
    GICFD(t.view(), z.MMNFL, z.FLLNAM, 1, x.NUMFL, found, k, st);
    if (st.failed()) return;
    if (!found) return semantic(t.position, " Unknown logical file.", "", "", 0, st);
    file = k;
    if (z.FLFM[at(k)] != 'h') {
      error_at(true, t.position, st);
      if (st.failed()) return;
      explain(" Transfer statements only apply to Header Array files.",
              R"(\n  Logical file "%t" is not a Header Array file.)", sig(z.FLLNAM[at(k)]), 0, st);
      if (st.failed()) return;
    }
    if (sig(z.FLTYP[at(k)]) != required_type)
      semantic(t.position, " %s file required here.", "", shown_type, 0, st);
  };
  for (;;) {
    if (!next(t, st)) return PERET(kName);
    // The expectation of the state when the token does not fit (empty:
    // the syntax error alone).
    std::string_view expected;
    std::string_view text;
    bool fits = false;
    switch (state) {
      case kHeader: {
        if (qualifier && t.cls != 'q' && t.cls != 'e' && t.cls != 'f') {
          semantic(t.position, " Expecting header after qualifier (IFHEADEREXISTS).", "", "", 0,
                   st);
          if (trace_failed(st, kName)) return;
        }
        if (t.cls == 'q') {
          fits = true;
          if (t.length > 4) {
            semantic(t.position, " Headers are limited to %i characters.", "", "", 4, st);
            if (trace_failed(st, kName)) return;
          }
          z.TRHD.assign(e, t.view().substr(0, 4));
          const std::string_view header = z.TRHD[e];
          if (header == "    ") {
            semantic(t.position, " Headers must contain an nonblank character.", "", "", 0, st);
            if (trace_failed(st, kName)) return;
          } else if (t.length >= 2 && same_text(header.substr(0, 2), "XX")) {
            // The creation and history headers of a file belong to it: a
            // copy would stand twice on the destination.
            semantic(t.position, " Headers beginning with XX are reserved for system use.", "", "",
                     0, st);
            if (trace_failed(st, kName)) return;
          } else if (t.length <= 4 && (same_text(header, kTransferUnread) ||
                                       same_text(header, kTransferUnwritten))) {
            semantic(t.position, R"( Header "%s" is reserved for UNREAD and UNWRITTEN transfers.)",
                     "", header, 0, st);
            if (trace_failed(st, kName)) return;
          }
          state = kFrom;
        } else if (t.cls == 'n') {
          const bool unread = is_word(t, "UNREAD", st);
          if (trace_failed(st, kName)) return;
          const bool unwritten = !unread && is_word(t, "UNWRITTEN", st);
          if (trace_failed(st, kName)) return;
          if (unread || unwritten) {
            fits = true;
            z.TRHD.assign(e, unread ? kTransferUnread : kTransferUnwritten);
            state = kFrom;
          }
        } else if (t.is("(") && !qualifier) {
          fits = true;
          state = kQualifier;
        }
        if (qualifier) {
          expected = " Expecting header.";
        } else {
          expected = R"( Expecting header or "UNREAD" or "UNWRITTEN" or %t.)";
          text = R"("IFHEADEREXISTS")";
        }
        break;
      }
      case kQualifier: {
        if (t.cls == 'n') {
          int32_t not_found = 0;
          KRSXW(t.view(), t.cls, t.position, "IFHEADEREXISTS", not_found, st);
          if (trace_failed(st, kName)) return;
          if (not_found != 0) return;
          z.TRIfHeaderExists[e] = 'y';
          qualifier = true;
          fits = true;
          state = kClose;
        }
        expected = R"( Expecting qualifier "IFHEADEREXISTS".)";
        break;
      }
      case kClose:
        fits = t.is(")");
        if (fits) state = kHeader;
        expected = " Expecting ')'.";
        break;
      case kFrom:
      case kFromFile:
      case kTo:
      case kUpdatedFile: {
        const std::string_view word =
            state == kFrom ? "FROM" : state == kTo ? "TO" : "FILE";
        if (t.cls == 'e' || t.cls == 'f') break;
        int32_t not_found = 0;
        KRSXW(t.view(), t.cls, t.position, word, not_found, st);
        if (trace_failed(st, kName)) return;
        if (not_found != 0) return;
        fits = true;
        state = state == kFrom ? kFromFile : state == kFromFile ? kSource : state == kTo ? kToKind : kEnd;
        break;
      }
      case kSource:
        if (t.cls == 'n') {
          fits = true;
          logical_file(z.TRFLN1[e], "old", "Old");
          if (trace_failed(st, kName)) return;
          state = kTo;
        }
        expected = " Expecting logical name of file original data is on.";
        break;
      case kToKind: {
        const bool file = is_word(t, "FILE", st);
        if (trace_failed(st, kName)) return;
        const bool updated = !file && is_word(t, "UPDATED", st);
        if (trace_failed(st, kName)) return;
        if (file) {
          fits = true;
          state = kDestination;
        } else if (updated) {
          fits = true;
          to_updated = true;
          z.TRFLN2[e] = -z.TRFLN1[e];
          if (z.TRHD[e] == kTransferUnwritten) {
            error_at(true, t.position, st);
            if (trace_failed(st, kName)) return;
            explain(R"( "Transfer Unwritten from File xx to Updated File" %s.)",
                    R"m(\n  Use "Transfer Unread (etc)" instead.)m", "is not allowed", 0, st);
            if (trace_failed(st, kName)) return;
          }
          state = kUpdatedFile;
        }
        break;
      }
      case kDestination:
        if (t.cls == 'n') {
          fits = true;
          logical_file(z.TRFLN2[e], "new", "New");
          if (trace_failed(st, kName)) return;
          state = kEnd;
        }
        expected = " Expecting logical name of file data is to be %s.";
        text = "transferred to";
        break;
      case kEnd: {
        expected = " Expecting '%s'.";
        text = ";";
        if (!t.is(";")) break;
        if (!x.QXOK) return;
        const int32_t file = to_updated ? z.TRFLN1[e] : z.TRFLN2[e];
        int32_t clash = 0;
        KRSWTR(file, z.TRHD[e], to_updated ? 'u' : 'w', t.position, clash, st);
        if (trace_failed(st, kName)) return;
        if (!x.QXOK) return;
        z.NUMTR = n;
        trno = n;
        return;
      }
      default:
        return fail_checking("E-Unexpected state", kName, st);
    }
    if (fits) continue;
    wrong_token(t, eof, expected, "", text, 0, st);
    if (trace_failed(st, kName)) return;
    return;
  }
}

// ---- Actions -----------------------------------------------------------

void KRCDSS(int32_t exs_unit, int32_t ssno, char postsim, char form, int32_t iscn, int32_t iecn,
            int32_t iein, Status& st) {
  constexpr std::string_view kName = "KRCDSS";
  const ZXINC5& z = zxinc5();
  if (ssno < 1 || ssno > z.NUMSS || static_cast<std::size_t>(ssno) > z.SSLTSN.size())
    return fail_checking("E-Unexpected subset number", kName, st);
  const int32_t s = z.SSLTSN[at(ssno)];
  const int32_t b = z.SSBGSN[at(ssno)];
  if (s < 1 || s > z.NUMST || b < 1 || b > z.NUMST)
    return fail_checking("E-Unexpected set number", kName, st);
  const char ts = z.STTP[at(s)], tb = z.STTP[at(b)];
  const std::string_view sname = z.STNM[at(s)].substr(0, 12);
  const std::string_view bname = z.STNM[at(b)].substr(0, 12);
  constexpr std::string_view kTag = "    ";
  const auto written = [&](int32_t r) {
    if (r == 0) return true;
    QXWERR(exs_unit, r, st);
    PERET(kName);
    return false;
  };
  if (!written(io::write_record(exs_unit, {io::bytes_of(kTag), io::bytes_of("ss")}))) return;
  if (!written(io::write_record(exs_unit, {io::bytes_of(kTag), io::bytes_of(ssno),
                                           io::bytes_of(ts), io::bytes_of(s),
                                           io::bytes_of(form)})))
    return;
  if (form == 'C') {
    if (z.STELST[at(b)] == 'u' || z.STELST[at(s)] != 'u' || ts != 'n')
      return fail_checking("E-Expected special KUSimpleComplement case", kName, st);
    if (iscn != -100 || iecn != -100)
      return fail_checking("E-Unexpected STISECN values", kName, st);
    TSTEQI(z.STISIN[at(s)], b, "E 1 765", st);
    if (trace_failed(st, kName)) return;
    if (iein < 1 || iein > z.NUMST) return fail_checking("E-Not subset", kName, st);
    // A chain uses each declaration at most once.
    std::vector<int32_t> chain(static_cast<std::size_t>(std::max(z.NUMSS, 33)), 0);
    bool found = false;
    int32_t level = 0;
    KRSMIS(iein, b, postsim == 'n', z.NUMSS, z.SSLTSN, z.SSBGSN, found, level,
           static_cast<int32_t>(chain.size()), "MXSBCH", 0, chain, st);
    if (trace_failed(st, kName)) return;
    if (!found) return fail_checking("E-Not subset", kName, st);
    std::vector<io::OutBytes> fields = {io::bytes_of(kTag), io::bytes_of(b), io::bytes_of(iein),
                                          io::bytes_of(level)};
    for (int32_t k = 0; k < level; ++k) fields.push_back(io::bytes_of(chain[static_cast<std::size_t>(k)]));
    fields.push_back(io::bytes_of(sname));
    fields.push_back(io::bytes_of(bname));
    fields.push_back(io::bytes_of(postsim));
    written(io::write_record(exs_unit, fields));
    return;
  }
  if (ts == 'n' && tb == 'n') {
    const bool numbers = form == 'n';
    const int32_t file = numbers ? z.SSENFN[at(ssno)] : 0;
    const std::string_view header = numbers ? z.SSENHD[at(ssno)].substr(0, 4) : kTag;
    written(io::write_record(
        exs_unit, {io::bytes_of(kTag), io::bytes_of(ssno), io::bytes_of(s), io::bytes_of(b),
                   io::bytes_of(form), io::bytes_of(file), io::bytes_of(header),
                   io::bytes_of(sname), io::bytes_of(bname), io::bytes_of(postsim)}));
    return;
  }
  if (ts == 'i' && tb == 'i') {
    if (z.STELST[at(s)] != z.STELST[at(b)])
      return fail_checking("E-Expected ELST equal", kName, st);
    written(io::write_record(
        exs_unit, {io::bytes_of(kTag), io::bytes_of(ssno), io::bytes_of(s), io::bytes_of(b),
                   io::bytes_of(z.STELST[at(s)]), io::bytes_of(sname), io::bytes_of(bname),
                   io::bytes_of(postsim)}));
  }
}

void KRCDTR(int32_t exs_unit, int32_t trno, Status& st) {
  constexpr std::string_view kName = "KRCDTR";
  const ZXINC5& z = zxinc5();
  if (trno < 1 || trno > z.NUMTR || static_cast<std::size_t>(trno) > z.TRFLN1.size())
    return fail_checking("E-Unexpected transfer number", kName, st);
  constexpr std::string_view kTag = "    ";
  const std::size_t e = at(trno);
  const std::string_view header = z.TRHD[e].substr(0, 4);
  int32_t r = io::write_record(exs_unit, {io::bytes_of(kTag), io::bytes_of("tr")});
  if (r == 0)
    r = io::write_record(exs_unit, {io::bytes_of(kTag), io::bytes_of(header),
                                    io::bytes_of(z.TRFLN1[e]), io::bytes_of(z.TRFLN2[e]),
                                    io::bytes_of(z.TRIfHeaderExists[e])});
  if (r == 0) return;
  QXWERR(exs_unit, r, st);
  PERET(kName);
}

}  // namespace morvick
