#include "extra/file_subset_transfer.h"

#include <algorithm>
#include <bit>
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
#include "runenv/context.h"
#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/file_names.h"
#include "runenv/fixed_text.h"
#include "runenv/positions.h"
#include "runenv/run_control.h"
#include "runenv/text_helpers.h"
#include "tables/model_set_view.h"
#include "tables/model_tables.h"
#include "tables/name_index.h"
#include "tables/stores.h"
#include "tables/subsets.h"

namespace morvick {

namespace {

bool next(LexedToken& t, Status& st) {
  KRSNT2(0, t.cls, t.position, t.text, t.length, st);
  return !st.failed();
}

// Whether the token is a name equal to word without regard to case.
bool is_word(const LexedToken& t, std::string_view word, Status& st) {
  return is_name(t.view(), t.cls, word, st);
}

// A token that does not fit: the end of the statement sets eof; a bad token
// was reported by the lexer; anything else is a syntax error here.  The
// state's expectation follows (none when piece1 is empty).
void wrong_token(const LexedToken& t, bool& eof, std::string_view piece1, std::string_view piece2,
                 std::string_view text, int32_t int1, Status& st) {
  if (t.cls == 'f') eof = true;
  if (t.cls != 'e') {
    error_at(false, t.position, st);
    if (st.failed()) return;
  }
  if (!piece1.empty()) explain(piece1, piece2, text, int1, st);
}

// A keyword state: the keyword must be the token.  For a bad token or the
// end of the statement the line KRSXW writes is written here, so that
// neither is reported twice nor left without its expectation.
bool keyword(const LexedToken& t, std::string_view word, bool& eof, Status& st) {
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
  for (char& c : out) c = ascii_upper(c);
  return out;
}

bool same_text(std::string_view a, std::string_view b) { return folded(a) == folded(b); }

}  // namespace

// ---- xfile -------------------------------------------------------------

namespace {

// The checker of one xfile statement: its qualifiers in brackets, the
// logical name, the actual name and information up to the ";".  A state
// method gives false when the check ends (status traced when it failed).
class FileChecker {
 public:
  explicit FileChecker(bool& eof) : eof_(eof) {}
  void run(Status& st);

 private:
  static constexpr std::string_view kName = "KRSFL";

  std::string_view type() const { return sig(z_.FLTYP[e_]); }
  bool failed(Status& st) const { return trace_failed(st, kName); }
  // A wrong token: its report, then the check ends.
  bool wrong(std::string_view piece1, std::string_view piece2, std::string_view text,
             Status& st) {
    wrong_token(t_, eof_, piece1, piece2, text, 0, st);
    failed(st);
    return false;
  }

  bool step(Status& st);
  bool at_name(Status& st);
  bool logical_name(Status& st);
  bool at_after_name(Status& st);
  bool actual_name(Status& st);
  bool at_qualifier(Status& st);
  bool at_qualifier_end(Status& st);
  bool at_equals(Status& st);
  bool at_separator(Status& st);

  bool& eof_;
  ExtraChecking& x_ = extra_checking();
  ZXINC5& z_ = zxinc5();
  int32_t n_ = 0;       // the new file's number
  std::size_t e_ = 0;   // its entry in the file tables
  bool list_read_ = false;
  bool origin_ = false, form_ = false, order_ = false, separator_ = false;
  bool actual_ = false, information_ = false;
  int32_t qualifiers_ = 0;
  int32_t state_ = 1;
  LexedToken t_;
};

bool FileChecker::step(Status& st) {
  switch (state_) {
    case 1: return at_name(st);
    case 2: return at_after_name(st);
    case 3: return at_qualifier(st);
    case 4: return at_qualifier_end(st);
    case 8: return at_equals(st);
    case 9: return at_separator(st);
    default: fail_checking("E-Unexpected state", kName, st); return false;
  }
}

// The qualifiers' "(" or the logical name; an operator is no name.
bool FileChecker::at_name(Status& st) {
  if (t_.is("(") && !list_read_) {
    state_ = 3;
    return true;
  }
  if (t_.cls == 'n' || t_.cls == 'd') return logical_name(st);
  if (t_.cls == 'o') {
    refuse_operator_name(t_.position, t_.view(), " It cannot be used as the name of a FILE.", st);
    failed(st);
    return false;
  }
  return wrong(list_read_ ? " Expected logical file name." : " Expected logical file name or '('.",
               "", "", st);
}

// The logical name: the defaults of the qualifiers not given, a legal
// name not used before.
bool FileChecker::logical_name(Status& st) {
  if (type() == "und") z_.FLTYP.assign(e_, "old");
  if (z_.FLFM[e_] == 'u') z_.FLFM[e_] = 'h';
  if (type() == "new" && z_.FLFM[e_] == 't' && z_.FLTOO[e_] == "   ") z_.FLTOO.assign(e_, "row");
  bool valid = false;
  std::string why(128, ' ');
  QXCHNAME("logical file", t_.view(), /*check_characters=*/true, valid, why, st);
  if (failed(st)) return false;
  if (!valid) {
    error_at(/*semantic=*/false, t_.position, {.piece1 = " %t", .text1 = sig(why)}, st);
    if (failed(st)) return false;
  }
  bool found = false;
  int32_t index = 0;
  GICFD(t_.view(), z_.MMNFL, z_.FLLNAM, /*first=*/1, x_.NUMFL, found, index, st);
  if (failed(st)) return false;
  if (found) {
    error_at(/*semantic=*/true, t_.position,
             {.piece1 = " This has already been used as a logical file name."}, st);
    if (failed(st)) return false;
  }
  z_.FLLNAM.assign(e_, t_.view());
  z_.FLSTAT[e_] = 'u';
  state_ = 2;
  return true;
}

// The actual name, the information, or the ";" that enters the file.
bool FileChecker::at_after_name(Status& st) {
  if (t_.cls == 'q') return actual_name(st);
  if (t_.cls == 'i') {
    if (information_) {
      error_at(/*semantic=*/false, t_.position,
               {.piece1 = " More than one lot of information given.",
                .piece2 = "  All but the first are ignored."},
               st);
      if (failed(st)) return false;
    }
    information_ = true;
    return true;
  }
  if (t_.is(";")) {
    if (x_.QXOK) x_.NUMFL = n_;
    return false;
  }
  std::string_view expected = " Expected actual file name, information or '%s'.";
  if (actual_ && information_) {
    expected = " Expected '%s'.";
  } else if (actual_) {
    expected = " Expected information or '%s'.";
  } else if (information_) {
    expected = " Expected actual file name or '%s'.";
  }
  return wrong(expected, "", ";", st);
}

bool FileChecker::actual_name(Status& st) {
  if (actual_) {
    error_at(/*semantic=*/false, t_.position,
             {.piece1 = " More than one actual file name given. All but the",
              .piece2 = " first are ignored."},
             st);
    return !failed(st);
  }
  if (t_.length > 40) {
    error_at(/*semantic=*/false, t_.position,
             {.piece1 = " Actual file names are restricted to %i characters.", .int1 = 40}, st);
    if (failed(st)) return false;
  }
  const std::string_view name = t_.view().substr(0, 40);
  if (all_blank(name)) {
    error_at(/*semantic=*/true, t_.position,
             {.piece1 = " First character cannot be part of a legal file name."}, st);
    if (failed(st)) return false;
  }
  z_.FLANAM.assign(e_, name);
  z_.FLSTAT[e_] = 'a';
  actual_ = true;
  return true;
}

// One qualifier in the brackets: each group given once, each valid only
// for the files it describes.
bool FileChecker::at_qualifier(Status& st) {
  struct Qualifier {
    std::string_view word;
    char group;  // o origin, f form, t text order, s separator
    std::string_view value;
  };
  static constexpr Qualifier kQualifiers[] = {
      {"OLD", 'o', "old"},       {"NEW", 'o', "new"},       {"FOR_UPDATES", 'o', "wuv"},
      {"HEADER", 'f', "h"},      {"TEXT", 'f', "t"},        {"GAMS", 'f', "g"},
      {"COL_ORDER", 't', "col"}, {"ROW_ORDER", 't', "row"}, {"SPREADSHEET", 't', "sso"},
      {"SSE", 't', "sse"},       {"SEPARATOR", 's', ""}};
  const Qualifier* q = nullptr;
  for (const Qualifier& candidate : kQualifiers) {
    if (is_word(t_, candidate.word, st)) q = &candidate;
    if (failed(st)) return false;
  }
  if (q == nullptr) {
    return wrong(" Expected file qualifier [OLD/NEW], [HEADER/TEXT/GAMS],",
                 R"(\n  [COL_ORDER/ROW_ORDER/SPREADSHEET/SSE] or 'SEPARATOR'.)", "", st);
  }
  ++qualifiers_;
  state_ = 4;
  if (q->group == 'o') {
    if (origin_) {
      error_at(/*semantic=*/true, t_.position,
               {.piece1 = " File origin [OLD/NEW] has already been specified."}, st);
    } else {
      origin_ = true;
      z_.FLTYP.assign(e_, q->value);
      if (q->value == "wuv")
        error_at(/*semantic=*/true, t_.position,
                 {.piece1 = " File qualifier FOR_UPDATES is not allowed in %s.",
                  .text1 = R"("extra" statements)"},
                 st);
    }
  } else if (q->group == 'f') {
    if (form_) {
      error_at(/*semantic=*/true, t_.position,
               {.piece1 = " File form [HEADER/TEXT/GAMS] has already been specified."}, st);
    } else {
      form_ = true;
      z_.FLFM[e_] = q->value[0];
      if (q->value == "g" && type() != "new")
        error_at(/*semantic=*/true, t_.position, {.piece1 = " This is only valid for a NEW file."},
                 st);
    }
  } else if (q->group == 't') {
    if (type() != "new" || z_.FLFM[e_] != 't') {
      error_at(/*semantic=*/true, t_.position,
               {.piece1 = " This is only valid for a NEW, TEXT file."}, st);
    } else if (order_) {
      error_at(/*semantic=*/true, t_.position,
               {.piece1 = "Text file output order [COL_ORDER/ROW_ORDER/SPREADSHEET/SSE]",
                .piece2 = " has already been specified."}, st);
    } else {
      order_ = true;
      z_.FLTOO.assign(e_, q->value);
      if (q->value == "sso" || q->value == "sse") z_.FLSPSP[e_] = ',';
    }
  } else {
    const std::string_view too = sig(z_.FLTOO[e_]);
    if (too != "sso" && too != "sse") {
      error_at(/*semantic=*/true, t_.position,
               {.piece1 = " This is only valid for a NEW, TEXT file ",
                .piece2 = "with SPREADSHEET or SSE order."},
               st);
    } else if (separator_) {
      error_at(/*semantic=*/true, t_.position,
               {.piece1 = "Spreadsheet output separator character",
                .piece2 = " has already been specified."},
               st);
    }
    separator_ = true;
    state_ = 8;
  }
  return !failed(st);
}

bool FileChecker::at_qualifier_end(Status& st) {
  if (t_.is(",")) {
    state_ = 3;
    return true;
  }
  if (t_.is(")")) {
    list_read_ = true;
    state_ = 1;
    return true;
  }
  return wrong(qualifiers_ < 4 ? " Expected ',' or ')'." : " Expected ')'.", "", "", st);
}

bool FileChecker::at_equals(Status& st) {
  if (!t_.is("=")) return wrong(" Expected '=' following 'SEPARATOR'.", "", "", st);
  state_ = 9;
  return true;
}

// The separator: one character or "TAB".
bool FileChecker::at_separator(Status& st) {
  if (t_.cls != 'q') return wrong(R"( Expecting "<ch>" - SEPARATOR character.)", "", "", st);
  if (t_.length == 1) {
    z_.FLSPSP[e_] = t_.text[0];
  } else if (same_text(t_.view(), "TAB")) {
    int32_t tab = 9;
    QXBNF1("tab", tab, st);
    if (failed(st)) return false;
    z_.FLSPSP[e_] = static_cast<char>(tab);
  } else {
    error_at(/*semantic=*/true, t_.position,
             {.piece1 = R"( SEPARATOR must be one character or "TAB".)"}, st);
    if (failed(st)) return false;
  }
  state_ = 4;
  return true;
}

void FileChecker::run(Status& st) {
  eof_ = false;
  n_ = x_.NUMFL + 1;
  if (n_ < 1 || n_ > z_.MMNFL || static_cast<std::size_t>(n_) > z_.FLLNAM.size())
    return fail_checking("E-Unexpected NUMFL", kName, st);
  e_ = at(n_);
  z_.FLTYP.assign(e_, "und");
  z_.FLFM[e_] = 'u';
  z_.FLTOO.assign(e_, "");
  z_.FLSPSP[e_] = ' ';
  z_.FLLNAM.assign(e_, "");
  z_.FLANAM.assign(e_, "");
  z_.FLSTAT[e_] = ' ';
  for (;;) {
    if (!next(t_, st)) return PERET(kName);
    if (!step(st)) return;
  }
}

}  // namespace

void KRSFL(bool& eof, Status& st) { FileChecker(eof).run(st); }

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
// once.  The names of both sets are folded (fold_name: upper case, 12
// characters) and dealt by a hash of the folded name into buckets of a few
// thousand names; each bucket of b's names is indexed in a table small
// enough to stay in the processor's cache while the names of s dealt to
// the same bucket look themselves up in it.  So every element of s finds
// the first position of its name in b and the reports then follow s's own
// order, in a time that grows as the sets' sizes: no sort (n log n), and
// no one table for all of b, whose look-ups miss the cache once it
// outgrows it.  The buckets are kept for the next check: memory that is
// new to the process costs a page fault at its first touch, which for
// large sets took most of a check.
struct Keyed {
  uint64_t lo = 0;
  uint32_t hi = 0;
  int32_t place = 0;  // 1-based position in its set; 0: an empty slot
  bool same(const Keyed& o) const { return lo == o.lo && hi == o.hi; }
};

uint64_t spread(const Keyed& k) {
  uint64_t h = k.lo * 0x9E3779B97F4A7C15ULL ^ uint64_t{k.hi} * 0xC2B2AE3D27D4EB4FULL;
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ULL;
  return h ^ (h >> 32);
}

// Names dealt into buckets by their hash's top bits, each bucket in the
// order of its set.
using Buckets = std::vector<std::vector<Keyed>>;

// The work space of the check, kept between checks.
struct SubsetCheckScratch {
  Buckets big, small;
  std::vector<Keyed> table;
  std::vector<int32_t> found;
  std::string small_names;
};

// The folded names of set s, each with its position, dealt into the
// first 2^bits buckets of out (emptied first).
void folded_names(int32_t s, int32_t count, int bits, Buckets& out, std::string* kept,
                  Status& st) {
  const std::size_t buckets = std::size_t{1} << bits;
  if (out.size() < buckets) out.resize(buckets);
  for (std::size_t b = 0; b < buckets; ++b) out[b].clear();
  std::string name;
  for (int32_t i = 1; i <= count; ++i) {
    element_name(s, i, name, st);
    if (st.failed()) return;
    const FoldedName f = fold_name(name);
    const Keyed key{f.lo, f.hi, i};
    out[bits == 0 ? 0 : static_cast<std::size_t>(spread(key) >> (64 - bits))].push_back(key);
    if (kept == nullptr) continue;
    const std::string_view written = std::string_view(name).substr(0, 12);
    kept->append(written).append(12 - written.size(), ' ');
  }
}

void check_elements(int32_t s, int32_t b, int64_t position, Status& st) {
  const ZXINC5& z = zxinc5();
  const int32_t nb = std::max(z.SZUB[at(b)], 0);
  const int32_t ns = std::max(z.SZUB[at(s)], 0);
  constexpr int32_t kBucketNames = 2048;  // of b, on average at most
  int bits = 0;
  while ((nb >> bits) > kBucketNames) ++bits;
  SubsetCheckScratch& w = ctx().part<SubsetCheckScratch>();
  std::string& small_names = w.small_names;  // as written, for the reports
  small_names.clear();
  small_names.reserve(static_cast<std::size_t>(ns) * 12);
  folded_names(b, nb, bits, w.big, nullptr, st);
  if (st.failed()) return;
  folded_names(s, ns, bits, w.small, &small_names, st);
  if (st.failed()) return;
  // found[i - 1]: the first position in b of element i of s, 0 when none.
  std::vector<int32_t>& found = w.found;
  found.assign(static_cast<std::size_t>(ns), 0);
  std::vector<Keyed>& table = w.table;
  for (std::size_t k = 0; k < (std::size_t{1} << bits); ++k) {
    const std::vector<Keyed>& in_b = w.big[k];
    const std::vector<Keyed>& in_s = w.small[k];
    if (in_s.empty()) continue;
    const std::size_t slots = std::bit_ceil(std::max<std::size_t>(2 * in_b.size(), 16));
    const std::size_t mask = slots - 1;
    table.assign(slots, Keyed{});
    // The slot of key's name: the one holding it, else the empty one where
    // it would go.
    const auto slot = [&](const Keyed& key) {
      std::size_t i = static_cast<std::size_t>(spread(key)) & mask;
      while (table[i].place != 0 && !table[i].same(key)) i = (i + 1) & mask;
      return i;
    };
    for (const Keyed& key : in_b) {
      Keyed& t = table[slot(key)];
      if (t.place == 0) t = key;  // the first position of a name stays
    }
    for (const Keyed& key : in_s)
      found[static_cast<std::size_t>(key.place - 1)] = table[slot(key)].place;
  }
  const bool intertemporal = z.STTP[at(s)] == 'i';
  int32_t previous = 0;
  for (int32_t i = 1; i <= ns; ++i) {
    const int32_t at_b = found[static_cast<std::size_t>(i - 1)];
    if (at_b == 0) {
      const std::string_view name(small_names.data() + static_cast<std::size_t>(i - 1) * 12, 12);
      error_at(/*semantic=*/true, position,
               {.piece1 = " Element '%t' of the first set is not in this set.", .text1 = sig(name)},
               st);
      if (st.failed()) return;
      previous = 0;
      continue;
    }
    if (intertemporal && i > 1 && previous > 0 && at_b != previous + 1) {
      error_at(/*semantic=*/true, position,
               {.piece1 = " This intertemporal set has a gap in its elements."}, st);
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
    error_at(/*semantic=*/true, position,
             {.piece1 = " Sets '%t' and '%t' are of different types; one is",
              .piece2 = R"(\n  intertemporal, the other is not.)", .text1 = sname, .text2 = bname},
             st);
    if (st.failed()) return;
  }
  // The run checks an intertemporal subset only between sets whose
  // elements are given alike: both listed, or both stem[start] - stem[end].
  if (ts == 'i' && tb == 'i' && es != eb) {
    error_at(/*semantic=*/true, position,
             {.piece1 = " Intertemporal sets '%t' and '%t' must give their elements in",
              .piece2 = R"(\n  the same way: both as a list or both as stem[start] - stem[end].)",
              .text1 = sname, .text2 = bname}, st);
    if (st.failed()) return;
  }
  if (kind == 'n' && es != 'u' && eb != 'u') {
    error_at(
        /*semantic=*/true, position,
        {.piece1 = " Cannot be 'BY_NUMBERS' as both sets have elements ", .piece2 = "specified."},
        st);
    if (st.failed()) return;
  }
  if (es == 'f' && eb == 'f') return check_elements(s, b, position, st);
  if (es != 'i' || eb != 'i') return;
  if (!same_text(z.STISTM[at(s)], z.STISTM[at(b)])) {
    error_at(/*semantic=*/true, position,
             {.piece1 = " The sets have different intertemporal elements stems."}, st);
    if (st.failed()) return;
  }
  if (z.STISCN[at(s)] == z.STISCN[at(b)] && z.STISCN[at(s)] >= 0 &&
      z.STISIN[at(s)] < z.STISIN[at(b)]) {
    error_at(
        /*semantic=*/true, position,
        {.piece1 = " The first element of '%t' is not in '%t'.", .text1 = sname, .text2 = bname},
        st);
    if (st.failed()) return;
  }
  if (z.STIECN[at(s)] == z.STIECN[at(b)] && z.STIECN[at(s)] >= 0 &&
      z.STIEIN[at(b)] < z.STIEIN[at(s)]) {
    error_at(
        /*semantic=*/true, position,
        {.piece1 = " The last element of '%t' is not in '%t'.", .text1 = sname, .text2 = bname},
        st);
  }
}

// The checker of one xsubset statement: an optional qualifier, the small
// set, "IS SUBSET OF", the big set, for BY_NUMBERS where the element
// numbers are read, and the ";".  A state method gives false when the
// check ends (status traced when it failed).
class SubsetChecker {
 public:
  SubsetChecker(bool& eof, char& kind, int32_t& enfn, std::string& enhd)
      : eof_(eof), kind_(kind), enfn_(enfn), enhd_(enhd) {}
  void run(Status& st);

 private:
  static constexpr std::string_view kName = "KRSSS";

  bool failed(Status& st) const { return trace_failed(st, kName); }
  // A wrong token: its report, then the check ends.
  bool wrong(std::string_view piece1, std::string_view text, Status& st) {
    wrong_token(t_, eof_, piece1, "", text, 0, st);
    failed(st);
    return false;
  }

  bool step(Status& st);
  void set_named(int32_t& setno, Status& st);
  bool at_small_set(Status& st);
  bool at_keyword(Status& st);
  bool at_big_set(Status& st);
  bool at_end(Status& st);
  bool enter_subset(Status& st);
  bool at_location(Status& st);
  bool at_qualifier(Status& st);
  bool at_qualifier_close(Status& st);

  bool& eof_;
  char& kind_;
  int32_t& enfn_;
  std::string& enhd_;
  ExtraChecking& x_ = extra_checking();
  ZXINC5& z_ = zxinc5();
  int32_t n_ = 0;  // the new subset declaration's number
  bool qualifier_read_ = false;
  bool keep_ = false;  // the location clause asked for the same token again
  int32_t location_state_ = 1;
  Location location_;
  int32_t state_ = 1;
  LexedToken t_;
};

bool SubsetChecker::step(Status& st) {
  switch (state_) {
    case 1: return at_small_set(st);
    case 2:
    case 3:
    case 4:
    case 11:
    case 12:
    case 13: return at_keyword(st);
    case 5: return at_big_set(st);
    case 6: return at_end(st);
    case 14: return at_location(st);
    case 21: return at_qualifier(st);
    case 22: return at_qualifier_close(st);
    default: fail_checking("E-Unexpected state", kName, st); return false;
  }
}

// A set name, looked up and checked for the subset's kind.
void SubsetChecker::set_named(int32_t& setno, Status& st) {
  KRSMST(t_.view(), t_.position, model_set_view(), /*record=*/false, /*list_index=*/0, {},
         x_.STMPOSTSIM, setno, st);
  if (st.failed() || setno <= 0) return;
  if (kind_ == 'e' && z_.STELST[at(setno)] == 'u') {
    error_at(/*semantic=*/true, t_.position,
             {.piece1 = " Cannot be a subset (BY_ELEMENTS) as no elements ",
              .piece2 = "of it have been specified."},
             st);
  } else if (kind_ == 'n' && z_.STTP[at(setno)] == 'i') {
    error_at(/*semantic=*/true, t_.position,
             {.piece1 = " Intertemporal sets are not allowed in SUBSET (BY_NUMBERS)."}, st);
  }
}

// The qualifier's "(" or the small set.
bool SubsetChecker::at_small_set(Status& st) {
  if (t_.is("(") && !qualifier_read_) {
    state_ = 21;
    return true;
  }
  if (t_.cls != 'n') return wrong(" Expecting name of the small set.", "", st);
  int32_t setno = 0;
  set_named(setno, st);
  if (failed(st)) return false;
  if (setno > 0) z_.SSLTSN[at(n_)] = setno;
  state_ = 2;
  return true;
}

// "IS", "SUBSET", "OF"; after the big set of BY_NUMBERS "READ",
// "ELEMENT", "NUMBERS".
bool SubsetChecker::at_keyword(Status& st) {
  static constexpr std::string_view kWords[] = {"", "", "IS", "SUBSET", "OF", "", "", "", "", "",
                                                "", "READ", "ELEMENT", "NUMBERS"};
  if (!keyword(t_, kWords[state_], eof_, st)) {
    failed(st);
    return false;
  }
  state_ = state_ == 4 ? 5 : state_ == 13 ? 14 : state_ + 1;
  return true;
}

// The big set, and the pair's checks once both are named.
bool SubsetChecker::at_big_set(Status& st) {
  if (t_.cls != 'n') return wrong(" Expecting name of the big set.", "", st);
  int32_t setno = 0;
  set_named(setno, st);
  if (failed(st)) return false;
  if (setno > 0) z_.SSBGSN[at(n_)] = setno;
  const int32_t s = z_.SSLTSN[at(n_)];
  if (x_.QXOK && s > 0 && setno > 0) {
    check_pair(s, setno, kind_, t_.position, st);
    if (failed(st)) return false;
  }
  state_ = kind_ == 'n' ? 11 : 6;
  return true;
}

bool SubsetChecker::at_end(Status& st) {
  if (!t_.is(";")) return wrong(" Expecting '%s'.", ";", st);
  if (x_.QXOK) enter_subset(st);
  return false;
}

// A subset declaration not made before enters the table; one that earlier
// declarations imply is told as information.
bool SubsetChecker::enter_subset(Status& st) {
  const int32_t s = z_.SSLTSN[at(n_)];
  const int32_t b = z_.SSBGSN[at(n_)];
  for (int32_t d = 1; d <= z_.NUMSS; ++d) {
    if (z_.SSLTSN[at(d)] != s || z_.SSBGSN[at(d)] != b) continue;
    error_at(/*semantic=*/true, t_.position,
             {.piece1 = " This subset declaration has been made before."}, st);
    if (failed(st)) return false;
    break;
  }
  if (!x_.QXOK) return false;
  // A chain uses each declaration at most once.
  std::vector<int32_t> chain(static_cast<std::size_t>(std::max(z_.NUMSS, 1)), 0);
  bool implied = false;
  int32_t level = 0;
  KRSMIS(s, b, /*honour_postsim=*/x_.STMPOSTSIM == 'n', model_set_view(), implied, level,
         static_cast<int32_t>(chain.size()), "MXSBCH", /*offset=*/0, chain, st);
  if (failed(st)) return false;
  if (implied) {
    explain3("Declaration of '%t' as a SUBSET of '%t'.",
             R"(\n%s Information only. \n    This subset relation is a)",
             " consequence of earlier subset declarations.", sig(z_.STNM[at(s)]),
             sig(z_.STNM[at(b)]), "%%", st);
    if (failed(st)) return false;
  }
  z_.NUMSS = n_;
  return true;
}

// Where BY_NUMBERS reads the element numbers.  The clause reports its own
// errors; a token it did not use is the ";" that state 6 expects.
bool SubsetChecker::at_location(Status& st) {
  char read_kind = 'r';
  bool complete = false, wrong = false, used = true;
  KRSLOC(read_kind, location_state_, t_.view(), t_.cls, t_.position, /*ha_required=*/true,
         location_, complete, wrong, used, st);
  if (failed(st)) return false;
  if (wrong) {
    if (t_.cls == 'f') eof_ = true;
    return false;
  }
  if (complete) {
    enfn_ = location_.file;
    enhd_ = location_.header;
    keep_ = !used;
    state_ = 6;
  }
  return true;
}

bool SubsetChecker::at_qualifier(Status& st) {
  const bool elements = is_word(t_, "BY_ELEMENTS", st);
  if (failed(st)) return false;
  const bool numbers = !elements && is_word(t_, "BY_NUMBERS", st);
  if (failed(st)) return false;
  if (!elements && !numbers)
    return wrong(" Expecting a SUBSET qualifier (BY_ELEMENTS or BY_NUMBERS).", "", st);
  kind_ = elements ? 'e' : 'n';
  state_ = 22;
  return true;
}

bool SubsetChecker::at_qualifier_close(Status& st) {
  if (!t_.is(")")) return wrong(" Expecting '%s'.", ")", st);
  qualifier_read_ = true;
  state_ = 1;
  return true;
}

void SubsetChecker::run(Status& st) {
  eof_ = false;
  kind_ = 'e';
  enfn_ = 0;
  enhd_.assign(4, ' ');
  n_ = z_.NUMSS + 1;
  if (n_ < 1 || n_ > z_.MMNSS || static_cast<std::size_t>(n_) > z_.SSLTSN.size())
    return fail_checking("E-Unexpected NUMSS", kName, st);
  z_.SSLTSN[at(n_)] = 0;
  z_.SSBGSN[at(n_)] = 0;
  for (;;) {
    if (!keep_ && !next(t_, st)) return PERET(kName);
    keep_ = false;
    if (!step(st)) return;
  }
}

}  // namespace

void KRSSS(bool& eof, char& kind, int32_t& enfn, std::string& enhd, Status& st) {
  SubsetChecker(eof, kind, enfn, enhd).run(st);
}

// ---- xtransfer ---------------------------------------------------------

namespace {

// The checker of one xtransfer statement: an optional IFHEADEREXISTS, the
// header (or UNREAD, UNWRITTEN), FROM FILE and the source, TO FILE and the
// destination or TO UPDATED FILE, and the ";".
class TransferChecker {
 public:
  TransferChecker(bool& eof, int32_t& trno) : eof_(eof), trno_(trno) {}
  void run(Status& st);

 private:
  static constexpr std::string_view kName = "KRSTR";
  enum State { kHeader, kQualifier, kClose, kFrom, kFromFile, kSource, kTo, kToKind,
               kDestination, kUpdatedFile, kEnd };
  // What a state makes of the token: it fits, it does not (the
  // expectation, when any, follows the syntax error), or the check ends.
  enum class Take { fits, wrong, stop };

  bool failed(Status& st) const { return trace_failed(st, kName); }
  Take expecting(std::string_view expected, std::string_view text = "") {
    expected_ = expected;
    text_ = text;
    return Take::wrong;
  }

  Take step(Status& st);
  Take at_header(Status& st);
  bool quoted_header(Status& st);
  Take at_qualifier(Status& st);
  Take at_close();
  Take at_word(Status& st);
  Take at_source(Status& st);
  Take at_to_kind(Status& st);
  Take at_destination(Status& st);
  Take at_end(Status& st);
  void logical_file(int32_t& file, std::string_view required_type, std::string_view shown_type,
                    Status& st);

  bool& eof_;
  int32_t& trno_;
  ExtraChecking& x_ = extra_checking();
  ZXINC5& z_ = zxinc5();
  int32_t n_ = 0;      // the new transfer's number
  std::size_t e_ = 0;  // its entry in the transfer tables
  bool qualifier_ = false;
  bool to_updated_ = false;
  State state_ = kHeader;
  LexedToken t_;
  std::string_view expected_, text_;
};

TransferChecker::Take TransferChecker::step(Status& st) {
  switch (state_) {
    case kHeader: return at_header(st);
    case kQualifier: return at_qualifier(st);
    case kClose: return at_close();
    case kFrom:
    case kFromFile:
    case kTo:
    case kUpdatedFile: return at_word(st);
    case kSource: return at_source(st);
    case kToKind: return at_to_kind(st);
    case kDestination: return at_destination(st);
    case kEnd: return at_end(st);
  }
  fail_checking("E-Unexpected state", kName, st);
  return Take::stop;
}

// The logical file named by the token: its number into file, then the
// form and type tests.
void TransferChecker::logical_file(int32_t& file, std::string_view required_type,
                                   std::string_view shown_type, Status& st) {
  bool found = false;
  int32_t k = 0;
  GICFD(t_.view(), z_.MMNFL, z_.FLLNAM, /*first=*/1, x_.NUMFL, found, k, st);
  if (st.failed()) return;
  if (!found)
    return error_at(/*semantic=*/true, t_.position, {.piece1 = " Unknown logical file."}, st);
  file = k;
  if (z_.FLFM[at(k)] != 'h') {
    error_at(/*semantic=*/true, t_.position,
             {.piece1 = " Transfer statements only apply to Header Array files.",
              .piece2 = R"(\n  Logical file "%t" is not a Header Array file.)",
              .text1 = sig(z_.FLLNAM[at(k)])},
             st);
    if (st.failed()) return;
  }
  if (sig(z_.FLTYP[at(k)]) != required_type)
    error_at(/*semantic=*/true, t_.position,
             {.piece1 = " %s file required here.", .text1 = shown_type}, st);
}

// The header in quotes, UNREAD or UNWRITTEN, or the qualifier's "(".
TransferChecker::Take TransferChecker::at_header(Status& st) {
  if (qualifier_ && t_.cls != 'q' && t_.cls != 'e' && t_.cls != 'f') {
    error_at(/*semantic=*/true, t_.position,
             {.piece1 = " Expecting header after qualifier (IFHEADEREXISTS)."}, st);
    if (failed(st)) return Take::stop;
  }
  if (t_.cls == 'q') {
    if (!quoted_header(st)) return Take::stop;
    state_ = kFrom;
    return Take::fits;
  }
  if (t_.cls == 'n') {
    const bool unread = is_word(t_, "UNREAD", st);
    if (failed(st)) return Take::stop;
    const bool unwritten = !unread && is_word(t_, "UNWRITTEN", st);
    if (failed(st)) return Take::stop;
    if (unread || unwritten) {
      z_.TRHD.assign(e_, unread ? kTransferUnread : kTransferUnwritten);
      state_ = kFrom;
      return Take::fits;
    }
  } else if (t_.is("(") && !qualifier_) {
    state_ = kQualifier;
    return Take::fits;
  }
  if (qualifier_) return expecting(" Expecting header.");
  return expecting(R"( Expecting header or "UNREAD" or "UNWRITTEN" or %t.)",
                   R"("IFHEADEREXISTS")");
}

// A header of at most four characters, not blank, not one the system
// keeps for itself.
bool TransferChecker::quoted_header(Status& st) {
  if (t_.length > 4) {
    error_at(/*semantic=*/true, t_.position,
             {.piece1 = " Headers are limited to %i characters.", .int1 = 4}, st);
    if (failed(st)) return false;
  }
  z_.TRHD.assign(e_, t_.view().substr(0, 4));
  const std::string_view header = z_.TRHD[e_];
  if (header == "    ") {
    error_at(/*semantic=*/true, t_.position,
             {.piece1 = " Headers must contain an nonblank character."}, st);
  } else if (t_.length >= 2 && same_text(header.substr(0, 2), "XX")) {
    // The creation and history headers of a file belong to it: a copy
    // would stand twice on the destination.
    error_at(/*semantic=*/true, t_.position,
             {.piece1 = " Headers beginning with XX are reserved for system use."}, st);
  } else if (t_.length <= 4 && (same_text(header, kTransferUnread) ||
                                same_text(header, kTransferUnwritten))) {
    error_at(/*semantic=*/true, t_.position,
             {.piece1 = R"( Header "%s" is reserved for UNREAD and UNWRITTEN transfers.)",
              .text1 = header},
             st);
  }
  return !failed(st);
}

TransferChecker::Take TransferChecker::at_qualifier(Status& st) {
  if (t_.cls == 'n') {
    int32_t not_found = 0;
    KRSXW(t_.view(), t_.cls, t_.position, "IFHEADEREXISTS", not_found, st);
    if (failed(st) || not_found != 0) return Take::stop;
    z_.TRIfHeaderExists[e_] = 'y';
    qualifier_ = true;
    state_ = kClose;
    return Take::fits;
  }
  return expecting(R"( Expecting qualifier "IFHEADEREXISTS".)");
}

TransferChecker::Take TransferChecker::at_close() {
  if (!t_.is(")")) return expecting(" Expecting ')'.");
  state_ = kHeader;
  return Take::fits;
}

// The keywords FROM, FILE, TO, and FILE after UPDATED.
TransferChecker::Take TransferChecker::at_word(Status& st) {
  const std::string_view word = state_ == kFrom ? "FROM" : state_ == kTo ? "TO" : "FILE";
  if (t_.cls == 'e' || t_.cls == 'f') return expecting("");
  int32_t not_found = 0;
  KRSXW(t_.view(), t_.cls, t_.position, word, not_found, st);
  if (failed(st) || not_found != 0) return Take::stop;
  state_ = state_ == kFrom       ? kFromFile
           : state_ == kFromFile ? kSource
           : state_ == kTo       ? kToKind
                                 : kEnd;
  return Take::fits;
}

TransferChecker::Take TransferChecker::at_source(Status& st) {
  if (t_.cls != 'n') return expecting(" Expecting logical name of file original data is on.");
  logical_file(z_.TRFLN1[e_], "old", "Old", st);
  if (failed(st)) return Take::stop;
  state_ = kTo;
  return Take::fits;
}

// FILE, or UPDATED: the source's updated values (not for UNWRITTEN).
TransferChecker::Take TransferChecker::at_to_kind(Status& st) {
  const bool file = is_word(t_, "FILE", st);
  if (failed(st)) return Take::stop;
  const bool updated = !file && is_word(t_, "UPDATED", st);
  if (failed(st)) return Take::stop;
  if (file) {
    state_ = kDestination;
    return Take::fits;
  }
  if (!updated) return expecting("");
  to_updated_ = true;
  z_.TRFLN2[e_] = -z_.TRFLN1[e_];
  if (z_.TRHD[e_] == kTransferUnwritten) {
    error_at(/*semantic=*/true, t_.position,
             {.piece1 = R"( "Transfer Unwritten from File xx to Updated File" %s.)",
              .piece2 = R"m(\n  Use "Transfer Unread (etc)" instead.)m",
              .text1 = "is not allowed"},
             st);
    if (failed(st)) return Take::stop;
  }
  state_ = kUpdatedFile;
  return Take::fits;
}

TransferChecker::Take TransferChecker::at_destination(Status& st) {
  if (t_.cls != 'n') {
    return expecting(" Expecting logical name of file data is to be %s.", "transferred to");
  }
  logical_file(z_.TRFLN2[e_], "new", "New", st);
  if (failed(st)) return Take::stop;
  state_ = kEnd;
  return Take::fits;
}

// The ";": a header not put on the destination before, then the transfer
// enters the table.
TransferChecker::Take TransferChecker::at_end(Status& st) {
  if (!t_.is(";")) return expecting(" Expecting '%s'.", ";");
  if (!x_.QXOK) return Take::stop;
  const int32_t file = to_updated_ ? z_.TRFLN1[e_] : z_.TRFLN2[e_];
  int32_t clash = 0;
  KRSWTR(file, z_.TRHD[e_], to_updated_ ? 'u' : 'w', t_.position, clash, st);
  if (failed(st) || !x_.QXOK) return Take::stop;
  z_.NUMTR = n_;
  trno_ = n_;
  return Take::stop;
}

void TransferChecker::run(Status& st) {
  eof_ = false;
  trno_ = 0;
  n_ = z_.NUMTR + 1;
  if (n_ < 1 || n_ > z_.MMNTR || static_cast<std::size_t>(n_) > z_.TRFLN1.size())
    return fail_checking("E-Unexpected NUMTR", kName, st);
  e_ = at(n_);
  z_.TRHD.assign(e_, "");
  z_.TRFLN1[e_] = 0;
  z_.TRFLN2[e_] = 0;
  z_.TRIfHeaderExists[e_] = 'n';
  for (;;) {
    if (!next(t_, st)) return PERET(kName);
    const Take take = step(st);
    if (take == Take::fits) continue;
    if (take == Take::wrong) {
      wrong_token(t_, eof_, expected_, "", text_, 0, st);
      failed(st);
    }
    return;
  }
}

}  // namespace

void KRSTR(bool& eof, int32_t& trno, Status& st) { TransferChecker(eof, trno).run(st); }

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
    KRSMIS(iein, b, postsim == 'n', model_set_view(), found, level,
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
