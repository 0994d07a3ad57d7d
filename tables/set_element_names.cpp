// The element phase of KVST: the set's block in the element store and the
// names of its elements.
//
// The store ZXINC3.STEL is kept in set-number order: every set whose names
// are known has its block right after the block of the previous such set.
// A set placed before sets already placed takes the place of the first of
// them, and their blocks move up.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "datafiles/char_arrays.h"
#include "datafiles/record_checks.h"
#include "help/manual_refs.h"
#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/text_helpers.h"
#include "tables/model_tables.h"
#include "tables/pass_records.h"
#include "tables/set_expressions.h"
#include "tables/set_statement_helpers.h"
#include "tables/set_statement_phases.h"
#include "tables/set_statements.h"
#include "tables/store_growth.h"
#include "tables/stores.h"

namespace morvick::set_statement {

namespace {

// Every name takes exactly W bytes, padded with blanks and without a terminating null, so block
// copies below count bytes as names times W.
constexpr std::size_t W = kNameWidth;

// Names the store holds: its declared length, never beyond its storage.
int64_t names_held() {
  const ZXINC3& e = zxinc3();
  // The declared length and the storage are separate values, so the smaller one bounds every
  // access.
  return std::min<int64_t>(e.MMEL, static_cast<int64_t>(e.STEL.size()));
}

// The store holds at least `needed` names.
bool grow_names(int64_t needed, Status& st) {
  // The argument is the last 1-based position to be written, not a number of names to add: a block
  // starting at 4 with 2 names needs 5. An empty block asks for first - 1, which may be 0.
  KVINCP(needed, zxinc3().MMEL, "MMEL", st);
  return !trace_failed(st, kName);
}

// Entries first..first+count-1 lie in the store (coded check `code`).
bool names_fit(int64_t first, int64_t count, std::string_view code, Status& st) {
  // An empty range passes before its start is looked at, because a set without elements may have
  // no usable address.
  if (count <= 0) return true;
  if (first < 1) {
    fail_internal("E-ELAD,SSZ,STELST not consistent", kName, st);
    return false;
  }
  check_not_greater(first + count - 1, names_held(), code, st);
  return !trace_failed(st, kName);
}

// Store positions count from 1 and entries from 0. Nothing is checked here, so callers test the
// range with names_fit first. They also use the pointer at once and keep none across a grow_names
// call.
char* name_at(int64_t position) {
  return zxinc3().STEL.entry(static_cast<std::size_t>(position - 1));
}

// A block in the element store, in set-number order.
bool place_block(Statement& s, Status& st) {
  KVTPEI& t = kvtpei();
  const int32_t N = s.ssz(s.SETNO);
  // A provisional address just after the last name in use. It stands when no set with a higher
  // number has been placed; otherwise it is replaced below by the address of the first such set.
  s.elad(s.SETNO) = sat32(int64_t{t.NEL} + 1);
  if (N < 0) {
    fail_internal("E-SSZ(SETNO) problem", kName, st);
    return false;
  }
  const int64_t total = int64_t{t.NEL} + N;
  if (!grow_names(total, st)) return false;
  // NEL is the end of the whole store, so it grows by N wherever the block lands. It is raised
  // only after the store has grown, so a failed growth leaves it as it was.
  t.NEL = static_cast<int32_t>(total);

  int32_t K = 0;
  // A positive address marks a set as placed. Blocks follow set-number order, so the first placed
  // set above SETNO also has the lowest address of all those that must move.
  for (int32_t j = s.SETNO + 1; j <= s.nsets; ++j) {
    if (s.elad(j) > 0) {
      K = j;
      break;
    }
  }
  if (K == 0 || N == 0) {
    // An empty set moves nothing, but it still takes the address of the next placed set, which
    // keeps the addresses in set-number order.
    if (K != 0) s.elad(s.SETNO) = s.elad(K);
    return true;
  }
  // Example: set 1 holds names 1 to 3, set 3 holds 4 to 5, and set 2 arrives with N = 2. NEL goes
  // from 5 to 7, set 2 gets address 4, and set 3 moves to 6 to 7.
  s.elad(s.SETNO) = s.elad(K);
  // Later blocks move N places up, the last first; each move is safe for
  // overlapping source and target.
  for (int32_t J = s.nsets; J >= K; --J) {
    const int32_t from = s.elad(J);
    if (from <= 0) continue;
    // The length moved is the SZUB entry of set J, not its ssz size; a negative entry counts as
    // nothing to move.
    const int64_t count = std::max(s.SZUB[static_cast<std::size_t>(J - 1)], 0);
    if (count > 0) {
      // The range tested runs from the old start to the new end of the block, so one check covers
      // both source and target of the move.
      if (!names_fit(from, count + N, "E 1 101", st)) return false;
      std::memmove(name_at(from + N), name_at(from), static_cast<std::size_t>(count) * W);
    }
    // The address shifts even when no names were moved, so an empty later set keeps its place in
    // the order.
    s.elad(J) = sat32(int64_t{from} + N);
  }
  return true;
}

// Names from the stem and the element numbers FIRST, FIRST + 1, ...
bool intertemporal_names(Statement& s, Status& st) {
  const SetRecord& r = s.r;
  const int32_t L = KRSLL(r.stem());
  const int64_t N = s.ssz(s.SETNO);
  int64_t bracket_limit = 1, plain_limit = 1;
  // The two limits are powers of ten for the digits that fit in 12 characters beside the stem,
  // with and without two brackets. For a stem of 8 characters they are 100 and 10000: up to 99
  // elements get names with brackets, 100 to 9999 get plain digits, and more is an error.
  for (int32_t k = 0; k < 10 - L; ++k) bracket_limit *= 10;
  for (int32_t k = 0; k < 12 - L; ++k) plain_limit *= 10;
  const bool bracket = N <= bracket_limit - 1;
  if (!bracket && N > plain_limit - 1) {
    fail_internal("E-ISTEM too long", kName, st);
    return false;
  }
  const int64_t first = s.elad(s.SETNO);
  if (!grow_names(first + N - 1, st)) return false;
  // Until all sets are counted, no more than SZUB0 names are written, even if the set is larger.
  const int64_t count = kvtpei().all_counted ? N : std::min<int64_t>(N, r.SZUB0);
  const std::string_view stem = r.stem().substr(0, static_cast<std::size_t>(L));
  for (int64_t k = 0; k < count; ++k) {
    if (!names_fit(first + k, 1, "E 1 101", st)) return false;
    char name[W];
    std::memset(name, ' ', W);
    // Stem, brackets and digits are each stopped at W, so a long combination is cut at the name's
    // width and cannot run past the buffer. With brackets, stem "p" and number 12 give "p[12]".
    std::size_t at = stem.copy(name, W);
    const std::string digits = std::to_string(int64_t{s.FIRST} + k);
    if (bracket && at < W) name[at++] = '[';
    for (const char c : digits) {
      if (at == W) break;
      name[at++] = c;
    }
    if (bracket && at < W) name[at++] = ']';
    std::memcpy(name_at(first + k), name, W);
  }
  return true;
}

// The naming rules of the model language for one name; false with the
// report written when the name breaks them.
bool follows_naming_rules(int32_t k, std::string_view name, Status& st) {
  // The name must not be blank: a blank one would leave nothing in used, and its first character
  // is read next. header_names rejects blank names before it calls this.
  const std::size_t last = name.find_last_not_of(' ');
  const std::string_view used = name.substr(0, last + 1);
  bool reported = false;
  // The tests are exclusive, so a name gets one report, on its first broken rule: the first
  // letter, then an inner space, then the first other character not allowed. Trailing blanks are
  // padding and are not judged.
  if (!QXISLT(used[0])) {
    QXTOG('t', 0, R"(\n Element number %i "%t" does not begin with a letter.)",
          R"(\n  This is normally not allowed.)", R"(\x)", used, " ", " ", k, 0, 0.0f, 0.0f, st);
    reported = true;
  } else if (used.find(' ') != std::string_view::npos) {
    QXTOG('t', 0, R"(\n Element number %i "%t" has a space in its name.)",
          R"(\n  Normally characters must be letters, digits, "_" or "@".)", R"(\x)", used, " ",
          " ", k, 0, 0.0f, 0.0f, st);
    reported = true;
  } else {
    for (const char c : used) {
      if (QXISLT(c) || QXISDG(c) || c == '_' || c == '@') continue;
      QXTOG('t', 0, R"(\n Element number %i "%t" contains character "%t".)",
            R"(\n  Normally characters must be letters, digits, "_" or "@".)", R"(\x)", used,
            std::string_view(&c, 1), " ", k, 0, 0.0f, 0.0f, st);
      reported = true;
      break;
    }
  }
  // From here on the name is known to be bad. The advice on the Command file statement is written
  // first, and the failure is set last.
  if (!reported) return true;
  if (trace_failed(st, kName)) return false;
  QXTO2(R"(\n If you wish to use this element name, add the statement)",
        R"(\n   "set elements read style = flexible ;" \n%s)", " to your Command file.", " ", 0, 0,
        st);
  if (trace_failed(st, kName)) return false;
  QXMANREF_MANREFTT("qxd2.4.6.9", "[See section 4.6.9 of QXD-2.]", st);
  if (trace_failed(st, kName)) return false;
  fail_traced("E-Illegal element name (KOVRA style)", kName, st);
  return false;
}

// Names read at a header of the file open on RDUN.
bool header_names(Statement& s, Status& st) {
  const SetRecord& r = s.r;
  const auto nfound = static_cast<int32_t>(s.NFOUND);
  const int32_t size = s.ssz(s.SETNO);
  // The counts are checked before anything is read, so that a header with
  // too many names never overwrites the names of the sets placed after it.
  if (!kvtpei().all_counted && nfound > r.SZUB0) {
    QXTOG('t', 0, R"(\n  At header '%s' expected at most %i)", R"( names but found %i.)", R"(\x)",
          r.header(), " ", " ", r.SZUB0, nfound, 0.0f, 0.0f, st);
    if (trace_failed(st, kName)) return false;
    fail_traced("E-Too many names", kName, st);
    return false;
  }
  // Only a set whose SZST is 'e' may have a header count that differs from its recorded size.
  if (r.SZST != 'e' && nfound != size) {
    QXTOG('t', 0, R"(\n  At header '%s' expected %i)", R"( names but found %i.)", R"(\x)",
          r.header(), " ", " ", size, nfound, 0.0f, 0.0f, st);
    if (trace_failed(st, kName)) return false;
    fail_traced("E-Unexpected number of names", kName, st);
    return false;
  }
  const int64_t first = s.elad(s.SETNO);
  if (first < 1 && nfound > 0) {
    fail_internal("E-ELAD,SSZ,STELST not consistent", kName, st);
    return false;
  }
  if (!grow_names(first + nfound - 1, st)) return false;
  int32_t count = 0, length = 0;
  std::string long_name(70, ' ');
  if (nfound > 0) {
    // The names go straight into the store from position first, so the growth above must come
    // before this call.
    GETCVN(s.RDUN, r.header(), zxinc3().STEL, sat32(names_held()), static_cast<int32_t>(first),
           count, length, long_name, st);
    if (trace_failed(st, kName)) return false;
  }
  // The number of names actually read must agree with the count found earlier at the header, on
  // which the checks and the growth above were based.
  TSTEQI(count, nfound, "E 1 642", st);
  if (trace_failed(st, kName)) return false;
  if (size <= 0) return true;
  if (!names_fit(first, size, "E 1 642", st)) return false;

  TextArray& stel = zxinc3().STEL;
  // When the returned length is shorter than a store entry, the rest of each entry is blanked, so
  // bytes left from earlier use do not become part of a name. With length 8, everything from the
  // ninth byte on is cleared.
  if (length < static_cast<int32_t>(W)) {
    const auto keep = static_cast<std::size_t>(std::max(length, 0));
    for (int32_t k = 0; k < size; ++k)
      std::memset(stel.entry(static_cast<std::size_t>(first - 1 + k)) + keep, ' ', W - keep);
  }
  for (int32_t k = 1; k <= size; ++k) {
    // Element k is at position first + k - 1, hence index first + k - 2: with first = 4, element 1
    // is entry 3.
    const std::string_view name = stel[static_cast<std::size_t>(first - 2 + k)];
    if (all_blank(name)) {
      QXTO2I(R"(\n  Element name number %i is all blanks.)", R"(\n  This is not allowed.)", k, 0,
             st);
      if (trace_failed(st, kName)) return false;
      fail_traced("E-One name blank", kName, st);
      return false;
    }
    // The naming rules apply only when SERWEP is set; the tests for blank and duplicate names
    // apply in either case.
    if (s.SERWEP && !follows_naming_rules(k, name, st)) return false;
  }
  bool found = false;
  int32_t I = 0, J = 0;
  QXCDA("first", size, stel.view().slice(static_cast<std::size_t>(first - 1),
                                         static_cast<std::size_t>(size)),
        true, found, I, J, st);
  if (trace_failed(st, kName)) return false;
  if (!found) return true;
  QXTOG('t', 0, R"(\n  Element numbers %i and %i are the same '%t' %s.)", R"(\n  This is not allowed.)",
        R"(\x)", stel[static_cast<std::size_t>(first - 2 + I)], "(ignoring case)", " ", I, J,
        0.0f, 0.0f, st);
  if (trace_failed(st, kName)) return false;
  fail_traced("E-Duplicate names", kName, st);
  return false;
}

// The names of the set's expression.
bool expression_names(Statement& s, Status& st) {
  bool done = false;
  int32_t size = 0;
  if (!evaluate_expression(s, /*names=*/true, done, size, st)) return false;
  // The block was laid out with the recorded size, so an evaluation that now gives another size
  // cannot be accepted: its names would not match the block.
  if (size != s.ssz(s.SETNO)) {
    fail_internal("E-Unexpected ThisSetSize", kName, st);
    return false;
  }
  if (!done) {
    fail_internal("E-Expect DoneOK true [2]", kName, st);
    return false;
  }
  return true;
}

// The names of the equal set OPSET1, in the plain form when an
// intertemporal set's bracket names become those of a set that is not.
bool equal_names(Statement& s, Status& st) {
  const int32_t other = s.r.OPSET1;
  const int64_t first = s.elad(s.SETNO);
  const int32_t size = s.ssz(s.SETNO);
  if (!grow_names(first + size - 1, st)) return false;
  const int64_t from = s.elad(other);
  const int32_t n_other = s.ssz(other);
  // Only the first name of the other set is searched for a bracket, and it decides for the whole
  // set. The range test comes before the search because the search reads the store.
  const bool convert = s.STTP[static_cast<std::size_t>(s.SETNO - 1)] == 'n' &&
                       s.STTP[static_cast<std::size_t>(other - 1)] == 'i' && n_other >= 1 &&
                       names_fit(from, 1, "E 1 106", st) &&
                       std::memchr(name_at(from), '[', W) != nullptr;
  // A false result above can also mean that the range test failed, so the status is looked at
  // before the plain copy is chosen.
  if (st.failed()) return false;
  if (convert) {
    if (!names_fit(from, size, "E 1 106", st) || !names_fit(first, size, "E 1 106", st))
      return false;
    for (int64_t k = 0; k < size; ++k) {
      char name[W];
      std::memcpy(name, name_at(from + k), W);
      // Each bracket is removed by closing the gap and adding a blank at the end: "p[12]" becomes
      // "p12]" and then "p12". The work is done on a local copy, so the other set keeps its
      // bracket names.
      for (const char bracket : {'[', ']'}) {
        char* p = static_cast<char*>(std::memchr(name, bracket, W));
        if (p == nullptr) continue;
        std::memmove(p, p + 1, static_cast<std::size_t>(name + W - (p + 1)));
        name[W - 1] = ' ';
      }
      std::memcpy(name_at(first + k), name, W);
    }
    return true;
  }
  if (n_other > 0 && !names_fit(from, n_other, "E 1 106", st)) return false;
  for (int64_t k = 0; k < n_other; ++k) {
    if (!names_fit(first + k, 1, "E 1 106", st)) return false;
    std::memmove(name_at(first + k), name_at(from + k), W);
  }
  return true;
}

// The names of the product of OPSET1 and OPSET2.
bool product_names(Statement& s, Status& st) {
  const SetRecord& r = s.r;
  const int64_t first = s.elad(s.SETNO);
  const int32_t size = s.ssz(s.SETNO);
  if (!grow_names(first + size - 1, st)) return false;
  // All three blocks are tested beforehand, since KVELPR receives the whole store with bare start
  // positions and sizes.
  if (!names_fit(first, size, "E 1 106", st) ||
      !names_fit(s.elad(r.OPSET1), s.ssz(r.OPSET1), "E 1 106", st) ||
      !names_fit(s.elad(r.OPSET2), s.ssz(r.OPSET2), "E 1 106", st))
    return false;
  bool ok = false;
  std::string name1(W, ' '), name2(W, ' ');
  int32_t number1 = 0, number2 = 0;
  KVELPR(0, zxinc3().STEL, s.STNM[static_cast<std::size_t>(r.OPSET1 - 1)],
         s.STNM[static_cast<std::size_t>(r.OPSET2 - 1)], s.elad(r.OPSET1), s.elad(r.OPSET2),
         static_cast<int32_t>(first), s.ssz(r.OPSET1), s.ssz(r.OPSET2), ok, name1, name2, number1,
         number2, st);
  if (trace_failed(st, kName)) return false;
  // When ok is false, the two names and numbers handed back identify the pair of elements for the
  // report.
  if (ok) return true;
  QXTOG('u', 0, R"( Unable to allocate names for elements of Set product.)",
        R"(\n [Problem occurs with element "%t" (number %i) of first)",
        R"(\n   set, and element "%t" (number %i) of second set.])", name1, name2, " ", number1,
        number2, 0.0f, 0.0f, st);
  if (trace_failed(st, kName)) return false;
  fail_traced("E-Product not set up", kName, st);
  return false;
}

// The names of the elements of OPSET1 that the condition selected (the
// map area of subset OPSET2 lists their numbers).
bool selected_names(Statement& s, Status& st) {
  const SetRecord& r = s.r;
  if (r.ISCOMP == 0) {
    fail_internal("E-Expect SETCND", kName, st);
    return false;
  }
  // This method validates its own set numbers, so element_phase calls it without sets_valid.
  // OPSET2 is a subset number and is checked against the subset table, not the set table.
  if (!s.valid_set(r.OPSET1) || r.OPSET2 < 1 || r.OPSET2 > s.MMNSS ||
      static_cast<std::size_t>(r.OPSET2) > s.SSMPST.size()) {
    fail_internal("E-Unexpected set number in set record", kName, st);
    return false;
  }
  const int32_t n = std::max(s.ssz(r.OPSET1), 0);
  if (n == 0) return true;
  const int64_t P = s.SSMPST[static_cast<std::size_t>(r.OPSET2 - 1)];
  // The map area starts at the 1-based position P and has one entry for each element of OPSET1, so
  // all n entries must lie within both the declared length and the storage.
  if (P < 1 || P + n - 1 > std::min<int64_t>(s.DSSMP, static_cast<int64_t>(s.SSMP.size()))) {
    fail_internal("E-Unexpected SSMPST(OPSET2)", kName, st);
    return false;
  }
  const std::span<const int32_t> area =
      std::span<const int32_t>(s.SSMP).subspan(static_cast<std::size_t>(P - 1),
                                               static_cast<std::size_t>(n));
  // A positive entry is itself the number of a selected element; other entries are skipped. An
  // area of 1, 0, 3 selects two names, elements 1 and 3, which go to first and first + 1.
  const int64_t selected = std::count_if(area.begin(), area.end(), [](int32_t v) { return v > 0; });
  const int64_t first = s.elad(s.SETNO);
  if (!grow_names(first + selected - 1, st)) return false;
  if (!names_fit(first, selected, "E 1 106", st) ||
      !names_fit(s.elad(r.OPSET1), n, "E 1 106", st))
    return false;
  int64_t next = first;
  for (const int32_t p : area) {
    if (p <= 0) continue;
    // An entry above n would copy a name from beyond the block of OPSET1.
    if (p > n) {
      fail_internal("E-ELPOS problem", kName, st);
      return false;
    }
    std::memmove(name_at(next++), name_at(int64_t{s.elad(r.OPSET1)} + p - 1), W);
  }
  return true;
}

// The names of set ISIN in the order of the values ranked by.
bool ranked_names(Statement& s, Status& st) {
  const SetRecord& r = s.r;
  const int32_t N = s.ssz(r.ISIN);
  const int64_t first = s.elad(s.SETNO);
  if (!grow_names(first + N, st)) return false;
  // The sign of IEIN tells what is ranked by: positive is a coefficient number, negative is a
  // variable number with its sign reversed, and 0 is invalid.
  if (r.IEIN == 0) {
    fail_internal("E-Unexpected IEIN value for ranked set", kName, st);
    return false;
  }
  std::span<const float> values;
  if (s.caller == "kv") {
    // For caller "kv" the values are not yet in memory. The real store is sized for at least one
    // value, the object is checked on the file, and then its values are read in.
    ZXINC4_ALLRCM('?', std::max(1, N), st);
    if (trace_failed(st, kName)) return false;
    if (!object_on_file(s, r.IEIN, st)) return false;
    ZXINC4& m = zxinc4();
    if (r.IEIN > 0) {
      set_statement_services().coefficient_values(r.IEIN, m.DRCMEM, m.RCMEM, m.DICMEM, m.ICMEM,
                                                   st);
    } else {
      set_statement_services().variable_values("kv", "vc", -r.IEIN, false, m.DRCMEM, m.RCMEM, 1,
                                                m.DICMEM, m.ICMEM, 1, st);
    }
    if (trace_failed(st, kName)) return false;
    // The values are taken from the start of the store here, while the other branch must first
    // find the object's position in a store shared by many.
    values = zxinc4().RCMEM;
  } else {
    int64_t start = 0;
    if (r.IEIN > 0) {
      // On those passes the method succeeds without touching the names already in the block.
      if (!s.prelim && !s.postsim2) return true;  // nothing is ranked on other passes
      if (r.IEIN > s.MMNCS || static_cast<std::size_t>(r.IEIN) > s.CSPOS.size()) {
        fail_internal("E-Unexpected CSWKST(IEIN)", kName, st);
        return false;
      }
      start = s.CSPOS[static_cast<std::size_t>(r.IEIN - 1)];
      // The same position table serves both passes, but the values come from RCMEM on the
      // preliminary pass and from RCMEMPS otherwise.
      values = s.prelim ? std::span<const float>(zxinc4().RCMEM)
                        : std::span<const float>(psimmod2().RCMEMPS);
    } else {
      const int64_t v = -int64_t{r.IEIN};
      if (v > s.MMNVC || static_cast<std::size_t>(v) > s.VCWKST.size()) {
        fail_internal("E-Unexpected VCWKST(IEIN)", kName, st);
        return false;
      }
      start = s.VCWKST[static_cast<std::size_t>(v - 1)];
      values = simres0().SIMRES;
    }
    if (N > 0 && (start < 1 || start + N - 1 > static_cast<int64_t>(values.size()))) {
      fail_internal(r.IEIN > 0 ? "E-Unexpected CSWKST(IEIN)" : "E-Unexpected VCWKST(IEIN)",
                    kName, st);
      return false;
    }
    // Positions count from 1. With no elements the position was not tested, so the lower bound of
    // 0 keeps a position of 0 from becoming a huge unsigned offset.
    values = values.subspan(static_cast<std::size_t>(std::max<int64_t>(start - 1, 0)));
  }
  bool down = false;
  // For a ranked set the stem field holds the direction instead of a name stem: "d" for down, "u"
  // for up. It is checked before the empty case returns, so a bad record is reported even when the
  // set has no elements.
  if (fequal(r.stem(), "d")) {
    down = true;
  } else if (!fequal(r.stem(), "u")) {
    fail_internal("E-Unexpected ISTEM value for Set Ranked:" + std::string(r.stem()), kName, st);
    return false;
  }
  if (N <= 0) return true;
  // For caller "kv" this is the only test that enough values are present, and the call to
  // values.first(N) below relies on it.
  if (static_cast<int64_t>(values.size()) < N) {
    fail_internal("E-Unexpected DRCMEM", kName, st);
    return false;
  }
  if (!names_fit(first, N, "E 1 106", st) || !names_fit(s.elad(r.ISIN), N, "E 1 106", st))
    return false;
  KVSTRNK(N, down, s.elad(r.ISIN), static_cast<int32_t>(first), zxinc3().STEL,
          values.first(static_cast<std::size_t>(N)), st);
  return !trace_failed(st, kName);
}

}  // namespace

// Places the set's block if this pass calls for it, then fills in the names by the method that
// fits the record. Placement must come first, because the naming methods read the set's address,
// and it can also shift the blocks of the sets they copy from. A combination of TYPE and ELST
// without a branch writes no names and succeeds.
bool element_phase(Statement& s, Status& st) {
  const SetRecord& r = s.r;
  const std::string_view placed = "ripEF=R";
  // On the preliminary pass a set of any listed kind is placed; on the postsim2 pass only one
  // whose OLD is -1. Otherwise the set keeps the address it has.
  if ((s.prelim || s.postsim2) && kvtpei().counted && (s.prelim || s.OLD == -1) &&
      placed.find(r.ELST) != std::string_view::npos) {
    if (!place_block(s, st)) return false;
  }
  // A set number taken from the record must name a set of the table.
  const auto sets_valid = [&](std::initializer_list<int32_t> sets) {
    for (const int32_t set : sets) {
      if (s.valid_set(set)) continue;
      fail_internal("E-Unexpected set number in set record", kName, st);
      return false;
    }
    return true;
  };
  bool ok = true;
  if (r.TYPE == 'i' && r.ELST == 'i') {
    ok = intertemporal_names(s, st);
  } else if (r.TYPE == 'n' && r.ELST == 'r') {
    ok = header_names(s, st);
  } else if (r.ELST == 'E') {
    ok = expression_names(s, st);
  } else if (r.ELST == '=') {
    // The set numbers are tested first, since the naming method uses them at once as table
    // indexes; a failed test skips the call.
    ok = sets_valid({r.OPSET1}) && equal_names(s, st);
  } else if (r.ELST == 'p') {
    ok = sets_valid({r.OPSET1, r.OPSET2}) && product_names(s, st);
  } else if (r.ELST == 'F') {
    ok = selected_names(s, st);
  } else if (r.ELST == 'R') {
    ok = sets_valid({r.ISIN}) && ranked_names(s, st);
  }
  if (!ok) return false;
  // The first element number is kept only for an intertemporal set named from a stem, and every
  // other set gets 0. This is reached only when the names succeeded, so a failure leaves the old
  // entry.
  s.STIST[static_cast<std::size_t>(s.SETNO - 1)] = r.TYPE == 'i' && r.ELST == 'i' ? s.FIRST : 0;
  return true;
}

}  // namespace morvick::set_statement
