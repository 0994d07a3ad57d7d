// KVST: the records of a SET statement, its pass gate, the size of its set
// and the checks that complete it.  The element phase that runs between
// the size and the completion is in set_element_names.cpp.
#include "tables/set_statements.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "datafiles/array_descriptions.h"
#include "datafiles/record_checks.h"
#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/positions.h"
#include "runenv/text_helpers.h"
#include "tables/logical_file_services.h"
#include "tables/model_tables.h"
#include "tables/pass_flags.h"
#include "tables/pass_records.h"
#include "tables/run_file_records.h"
#include "tables/run_sizes.h"
#include "tables/set_expressions.h"
#include "tables/set_statement_helpers.h"
#include "tables/set_statement_phases.h"
#include "tables/statement_file.h"
#include "tables/store_growth.h"
#include "tables/stores.h"

namespace morvick {

namespace {

using set_statement::kName;
using set_statement::SetRecord;
using set_statement::Statement;

constexpr int64_t kMaxSize = std::numeric_limits<int32_t>::max();

// 32-bit wrap-around of a sum of two 32-bit integers.
int32_t wrapped_sum(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// Reads the marker record (caller "kv") and the set record.
bool read_records(Statement& s, int32_t unit, Status& st) {
  if (s.caller == "kv") {
    char tag[4];
    char marker[2];
    if (!read_ok(unit, io::read_record(unit, {io::bytes_into(tag), io::bytes_into(marker)}), kName,
                 st))
      return false;
    if (std::string_view(marker, 2) != "st") {
      fail_statement_damaged(unit, 0, "E-Expected ST", kName, st);
      return false;
    }
  }
  SetRecord& r = s.r;
  char letters[3];
  char setcnd = ' ';
  char postsim = ' ';
  const int32_t iostat = io::read_record(
      unit, {io::bytes_into(r.tag), io::bytes_into(r.N1), io::bytes_into(r.SETNAME),
             io::bytes_into(r.SZUB0), io::bytes_into(letters), io::bytes_into(r.ELFN),
             io::bytes_into(r.ELHD), io::bytes_into(r.ISIN), io::bytes_into(r.IEIN),
             io::bytes_into(r.SZCN), io::bytes_into(r.ISCN), io::bytes_into(r.IECN),
             io::bytes_into(r.ISTEM), io::bytes_into(setcnd), io::bytes_into(r.OPSET1),
             io::bytes_into(r.OPSET2), io::bytes_into(r.ISCOMP), io::bytes_into(postsim)});
  if (!read_ok(unit, iostat, kName, st)) return false;
  r.TYPE = letters[0];
  r.SZST = letters[1];
  r.ELST = letters[2];
  r.SETCND = setcnd;
  r.POSTSIM = postsim;
  return true;
}

// Copies the values of the size and end coefficients into entries 1 to 3
// of ICMEM (generated program).
bool fetch_coefficient_values(const Statement& s, Status& st) {
  ZXINC4_ALLICM('?', 3, st);
  if (trace_failed(st, kName)) return false;
  const int32_t numbers[3] = {s.r.SZCN, s.r.ISCN, s.r.IECN};
  for (std::size_t k = 0; k < 3; ++k) {
    if (numbers[k] <= 0) continue;
    if (!object_on_file(s, numbers[k], st)) return false;
    ZXINC4& m = zxinc4();
    if (m.ICMEM.size() < 3) {
      fail_internal("E-Unexpected DICMEM", kName, st);
      return false;
    }
    set_statement_services().coefficient_values(numbers[k], m.DRCMEM, m.RCMEM, 1,
                                                 std::span<int32_t>(m.ICMEM).subspan(k, 1), st);
    if (trace_failed(st, kName)) return false;
  }
  return true;
}

// The value of the size (which 1), start (2) or end (3) coefficient C.
bool coefficient_value(const Statement& s, int which, int32_t C, int32_t& value, Status& st) {
  static constexpr std::string_view kBad[] = {"E-Unexpected CSWKST(SZCN)",
                                              "E-Unexpected CSWKST(ISCN)",
                                              "E-Unexpected CSWKST(IECN)"};
  const std::string_view bad = kBad[which - 1];
  if (s.caller == "kv") {
    // Filled by the fetch of the size and end coefficients.
    const ZXINC4& m = zxinc4();
    if (m.DICMEM < which || m.ICMEM.size() < static_cast<std::size_t>(which)) {
      fail_internal(bad, kName, st);
      return false;
    }
    value = m.ICMEM[static_cast<std::size_t>(which - 1)];
    return true;
  }
  if (C < 1 || C > s.MMNCS || static_cast<std::size_t>(C) > s.CSPOS.size() ||
      static_cast<std::size_t>(C) > s.CSPOSTSIM.size()) {
    fail_internal(bad, kName, st);
    return false;
  }
  const int64_t pos = s.CSPOS[static_cast<std::size_t>(C - 1)];
  const bool ordinary = s.CSPOSTSIM[static_cast<std::size_t>(C - 1)] == 'n';
  const StoreArray<int32_t>& memory = ordinary ? zxinc4().ICMEM : psimmod2().ICMEMPS;
  const int64_t length = std::min<int64_t>(ordinary ? zxinc4().DICMEM : psimmod2().DICMEMPS,
                                           static_cast<int64_t>(memory.size()));
  if (pos < 1 || pos > length) {
    fail_internal(bad, kName, st);
    return false;
  }
  value = memory[static_cast<std::size_t>(pos - 1)];
  return true;
}

// A set number taken from the record must name a set of the table.
bool check_set(const Statement& s, int32_t set, Status& st) {
  if (s.valid_set(set)) return true;
  fail_statement_damaged(s.unit, 0, "E-Unexpected set number in set record", kName, st);
  return false;
}

// A size above the largest 32-bit integer cannot be stored.
bool size_fits(const Statement& s, int64_t size, Status& st) {
  if (size <= kMaxSize) return true;
  QXTO1(R"(\n Error in specifying size of set '%t'.)", s.r.name(), 0, st);
  if (trace_failed(st, kName)) return false;
  QXTO1(R"( Specified size is larger than %i.)", "", std::numeric_limits<int32_t>::max(), st);
  if (trace_failed(st, kName)) return false;
  fail_traced("E-Unexpected set size", kName, st);
  return false;
}

// The size of a set selected by a condition, whose outcome (one
// flag per element of OPSET1) is in the map area of subset OPSET2; the
// area becomes the list of the selected element numbers.
bool condition_size(Statement& s, Status& st) {
  const SetRecord& r = s.r;
  if (!check_set(s, r.OPSET1, st)) return false;
  if (r.OPSET2 < 1 || r.OPSET2 > s.MMNSS ||
      static_cast<std::size_t>(r.OPSET2) > s.SSMPST.size()) {
    fail_internal("E-Unexpected OPSET2", kName, st);
    return false;
  }
  const int64_t P = s.SSMPST[static_cast<std::size_t>(r.OPSET2 - 1)];
  const int64_t N = std::max(s.ssz(r.OPSET1), 0);
  const int64_t held = std::min<int64_t>(s.DSSMP, static_cast<int64_t>(s.SSMP.size()));
  if (N > 0 && (P < 1 || P + N - 1 > held)) {
    fail_internal("E-Unexpected SSMPST(OPSET2)", kName, st);
    return false;
  }
  const std::span<int32_t> area =
      N > 0 ? s.SSMP.subspan(static_cast<std::size_t>(P - 1), static_cast<std::size_t>(N))
            : std::span<int32_t>();
  const auto M = static_cast<int32_t>(std::count(area.begin(), area.end(), 1));
  s.ssz(s.SETNO) = M;
  int32_t written = 0;
  for (int32_t j = 1; j <= N; ++j) {
    if (area[static_cast<std::size_t>(j - 1)] == 1) area[static_cast<std::size_t>(written++)] = j;
  }
  if (written != M) {
    fail_internal("E-ELPOS problem", kName, st);
    return false;
  }
  std::fill(area.begin() + written, area.end(), 0);
  KVTPSI& t = kvtpsi();
  const int32_t grows = (s.prelim || s.postsim2) && t.counted ? M : r.SZUB0;
  t.NSSMP = sat32(int64_t{t.NSSMP} + grows);
  return true;
}

// The size of the set, by the first rule that applies.
bool size_phase(Statement& s, Status& st) {
  const SetRecord& r = s.r;
  int32_t& size = s.ssz(s.SETNO);
  if (r.SETCND == '=') return true;  // with the names of the equal set
  if (r.SETCND == 'r') {
    if (!check_set(s, r.ISIN, st)) return false;
    size = s.ssz(r.ISIN);
    return true;
  }
  if (r.SETCND == 'p') {
    if (!check_set(s, r.OPSET1, st) || !check_set(s, r.OPSET2, st)) return false;
    const int64_t product = int64_t{s.ssz(r.OPSET1)} * s.ssz(r.OPSET2);
    if (!size_fits(s, product, st)) return false;
    size = static_cast<int32_t>(product);
    return true;
  }
  if (r.ISCOMP != 0) return condition_size(s, st);
  if (r.TYPE == 'n' && r.SZST == 'f') {
    size = r.SZUB0;
    return true;
  }
  if (r.TYPE == 'n' && r.SZST == 'c') {
    if (r.SZCN < 1) {
      fail_internal("E-Unexpected SZCN", kName, st);
      return false;
    }
    return coefficient_value(s, 1, r.SZCN, size, st);
  }
  if (r.TYPE == 'i' && r.ELST == 'f') {
    size = r.SZUB0;
    return true;
  }
  if (r.TYPE == 'i' && r.ELST == 'i') {
    int32_t first = r.ISIN;
    int32_t last = r.IEIN;
    int32_t add = 0;
    if (r.ISCN > 0) {
      if (!coefficient_value(s, 2, r.ISCN, add, st)) return false;
      first = wrapped_sum(first, add);
    }
    if (r.IECN > 0) {
      if (!coefficient_value(s, 3, r.IECN, add, st)) return false;
      last = wrapped_sum(last, add);
    }
    const int64_t n = std::max<int64_t>(0, int64_t{last} - first + 1);
    if (!size_fits(s, n, st)) return false;
    size = static_cast<int32_t>(n);
    s.FIRST = first;
    if (r.SZST == 'f' && size != r.SZUB0) {
      fail_internal("E-Size and Max size expected equal", kName, st);
      return false;
    }
    return true;
  }
  if (r.TYPE == 'n' && r.SZST == 'e') return true;  // from the names
  const std::string_view type(&r.TYPE, 1), szst(&r.SZST, 1), elst(&r.ELST, 1);
  QXTO2C(R"(TYPE="%t", SZST="%t")", R"(\x)", type, szst, st);
  if (trace_failed(st, kName)) return false;
  QXTO1(R"(ELST="%t")", elst, 0, st);
  if (trace_failed(st, kName)) return false;
  fail_statement_damaged(s.unit, 0, "E-Unexpected TYPE, SZST and/or ELST", kName, st);
  return false;
}

// The file of the names and their number at the header.
bool header_names(Statement& s, int32_t MMNFL, TextArrayView AFN, std::span<char> AFS,
                  int32_t& LFNORD, int32_t RDFSNO, Status& st) {
  const SetRecord& r = s.r;
  // The record names the file by its number among the model's files (the
  // file open now has one).
  if (r.ELFN != LFNORD && (r.ELFN < 1 || r.ELFN > MMNFL)) {
    fail_statement_damaged(s.unit, 0, "E-Unexpected ELFN", kName, st);
    return false;
  }
  // The file and header must be those the Auxiliary Table file records for
  // the set, checked before the data file is opened: the two auxiliary
  // files are named, not the data file a damaged one leads to.
  const ZXINC5& z = zxinc5();
  const auto set = static_cast<std::size_t>(s.SETNO - 1);
  if (s.unit == kvun1().axsun && set < z.STELFN.size() && set < z.STELHD.size() &&
      (r.ELFN != z.STELFN[set] || r.header() != z.STELHD[set])) {
    QXTO2I(R"( [Set %i: its file or header differs from the tables' STELFN/STELHD.])", R"(\x)",
           s.SETNO, 0, st);
    if (trace_failed(st, kName)) return false;
    fail_statement_disagrees(0, "E-Unexpected ELFN/ELHD", kName, st);
    return false;
  }
  if (!open_logical_file(r.ELFN, 'h', s.RDUN, LFNORD, RDFSNO, MMNFL, AFN, AFS, kName, st))
    return false;
  int64_t amount = 0;
  HAHMD1(s.RDUN, r.header(), amount, st);
  if (trace_failed(st, kName)) return false;
  // The count comes off the file: the names of the header, each at least
  // one character, lie between the header and the end of the file.
  int64_t left = 0;
  if (io::bytes_left(s.RDUN, left) != 0) left = 0;
  if (amount < 0 || amount > left || amount > kMaxSize) {
    QXEOFE(s.RDUN, st);
    PERETM(kName, st);
    return false;
  }
  s.NFOUND = amount;
  if (r.SZST != 'e') return true;
  if (amount > r.SZUB0 && !kvtpei().all_counted) {
    QXTOG('t', 0, R"(\n  At header '%s' expected at most %i)", R"( names but found %i.)", R"(\x)",
          r.header(), " ", " ", r.SZUB0, static_cast<int32_t>(amount), 0.0f, 0.0f, st);
    if (trace_failed(st, kName)) return false;
    fail_traced("E-Too many names", kName, st);
    return false;
  }
  s.ssz(s.SETNO) = static_cast<int32_t>(amount);
  return true;
}

// The first term of set k's expression and its number of terms.
bool expression_terms(int32_t k, int32_t& first, int32_t& count) {
  const KVBAS1& b = kvbas1();
  if (!b.NTermsSetExp_allocated || k < 1 ||
      static_cast<std::size_t>(k) > b.NTermsSetExp.size())
    return false;
  int64_t before = 0;
  for (int32_t j = 1; j < k; ++j) before += std::max(b.NTermsSetExp[static_cast<std::size_t>(j - 1)], 0);
  count = b.NTermsSetExp[static_cast<std::size_t>(k - 1)];
  if (before + count > static_cast<int64_t>(b.SetExpArray.size())) return false;
  first = static_cast<int32_t>(before + 1);
  return true;
}

// The size of a set defined by a set expression.
bool expression_size(Statement& s, Status& st) {
  int32_t first = 0, count = 0;
  if (expression_terms(s.SETNO, first, count) && count == 3) {
    const std::vector<int32_t>& terms = kvbas1().SetExpArray;
    const int32_t A = terms[static_cast<std::size_t>(first - 1)];
    const int32_t op = terms[static_cast<std::size_t>(first)];
    const int32_t B = terms[static_cast<std::size_t>(first + 1)];
    if (op == -6 && s.valid_set(A) && s.valid_set(B) &&
        s.STELST[static_cast<std::size_t>(B - 1)] == 'u' &&
        s.STELST[static_cast<std::size_t>(A - 1)] != 'u') {
      const char own = s.STELST[static_cast<std::size_t>(s.SETNO - 1)];
      if (own != 'u') {
        const std::string_view la(&s.STELST[static_cast<std::size_t>(A - 1)], 1);
        const std::string_view lb(&s.STELST[static_cast<std::size_t>(B - 1)], 1);
        QXTOG('t', 0, R"(BIGSETNO=%i, LITSETNO=%i,)", R"(\n STELST(BIGSETNO)=%t, STELST(LITSETNO)=%t)",
              R"(\x)", la, lb, " ", A, B, 0.0f, 0.0f, st);
        if (trace_failed(st, kName)) return false;
        QXTO1(R"(STELST(SETNO)=%t, SETNO=%i)", std::string_view(&own, 1), s.SETNO, st);
        if (trace_failed(st, kName)) return false;
        fail_internal("E-Expect stelstUnknown", kName, st);
        return false;
      }
      if (s.STTP[static_cast<std::size_t>(A - 1)] != 'n' ||
          s.STTP[static_cast<std::size_t>(B - 1)] != 'n') {
        fail_internal("E-Expect Non-Intertemporal sets", kName, st);
        return false;
      }
      s.ssz(s.SETNO) = sat32(int64_t{s.ssz(A)} - s.ssz(B));
      return true;
    }
  }
  bool done = false;
  int32_t size = 0;
  if (!evaluate_expression(s, /*names=*/false, done, size, st)) return false;
  if (!done) {
    fail_internal("E-Expect DoneOK true [1]", kName, st);
    return false;
  }
  s.ssz(s.SETNO) = size;
  return true;
}

// The size of a set equal to another.
bool equal_size(Statement& s, Status& st) {
  const SetRecord& r = s.r;
  if (!check_set(s, r.OPSET1, st)) return false;
  s.ssz(s.SETNO) = s.ssz(r.OPSET1);
  const char own = s.STTP[static_cast<std::size_t>(s.SETNO - 1)];
  const char other = s.STTP[static_cast<std::size_t>(r.OPSET1 - 1)];
  if (own == other) return true;
  if (own == 'i' && other == 'n') {
    QXTO(R"(  [Converting non-intertemporal set to intertemporal])", st);
  } else if (own == 'n' && other == 'i') {
    QXTO(R"(  [Converting intertemporal set to non-intertemporal])", st);
  } else {
    fail_internal("E-Unexpected STTP combination in Set Equality case", kName, st);
    return false;
  }
  return !trace_failed(st, kName);
}

// The declared maximum, the element store and its layout.
bool complete(Statement& s, Status& st) {
  const SetRecord& r = s.r;
  const int32_t size = s.ssz(s.SETNO);
  if (!kvtpei().all_counted && (size > r.SZUB0 || size < 0)) {
    QXTO1(R"(\n Error in specifying size of set '%t'.)", r.name(), 0, st);
    if (trace_failed(st, kName)) return false;
    if (size > r.SZUB0) {
      QXTO2I(R"( Specified size %i exceeds maximum size %i.)", R"(\x)", size, r.SZUB0, st);
    } else {
      QXTO(R"( Specified set size is negative.)", st);
    }
    if (trace_failed(st, kName)) return false;
    fail_traced("E-Unexpected set size", kName, st);
    return false;
  }
  const int32_t first = s.elad(s.SETNO);
  if (first > 0) {
    KVINCP(first, zxinc3().MMEL, "MMEL", st);
    if (trace_failed(st, kName)) return false;
  }
  QXTO1(R"(  [Set has size %i.])", "", size, st);
  if (trace_failed(st, kName)) return false;

  // Every set whose names are known occupies its block right after the
  // block of the previous one.
  int64_t pos = 0;
  for (int32_t S = 1; S <= s.nsets; ++S) {
    const auto i = static_cast<std::size_t>(S - 1);
    if (s.STELST[i] != 'k' || (s.SSZ[i] < 0 && s.ELAD[i] <= 0)) continue;
    if (s.ELAD[i] != pos + 1) {
      QXTOG('u', 0, R"(\n \%\% For set number %i, ELAD is %i but it should be %r.)", R"(\x)",
            R"(\x)", " ", " ", " ", S, s.ELAD[i], static_cast<float>(pos + 1), 0.0f, st);
      if (trace_failed(st, kName)) return false;
      fail_internal("E-ELAD,SSZ,STELST not consistent", kName, st);
      return false;
    }
    pos += s.SSZ[i] >= 0 ? s.SSZ[i] : s.SZUB[i];
  }
  s.SZUB[static_cast<std::size_t>(s.SETNO - 1)] = size;
  return true;
}

}  // namespace

bool set_statement::evaluate_expression(Statement& s, bool names, bool& done, int32_t& size,
                                        Status& st) {
  std::string error_type(10, ' ');
  KVSTEXP("kv", s.SETNO, s.sets(), /*ELTUN=*/0, /*DoElements=*/names, /*JustDoSize=*/false,
          /*report_unit=*/0, CheckedStatement{}, done, error_type, size, st);
  return !trace_failed(st, kName);
}

bool set_statement::object_on_file(const Statement& s, int32_t C, Status& st) {
  // The record names the object: one beyond the table, or beyond the
  // objects this model has, is the statement file's fault.
  const ZXINC1& z = zxinc1();
  if (C > 0 && (C > s.MMNCS || C > z.NUMCS)) {
    fail_statement_damaged(s.unit, 0, "E - csno out of range", kName, st);
    return false;
  }
  if (C < 0 && (int64_t{C} < -int64_t{z.NUMVC})) {
    fail_statement_damaged(s.unit, 0, "E - vcno out of range", kName, st);
    return false;
  }
  return true;
}

void KVST(const SetStatementCall& call, Status& st) {
  Statement s(call);
  s.nsets = static_cast<int32_t>(std::min<std::size_t>(
      {static_cast<std::size_t>(std::max(std::min(s.NUMST, s.MMNST), 0)), s.SSZ.size(),
       s.SZUB.size(), s.STIST.size(), s.ELAD.size(), s.STNM.size(), s.STELST.size(),
       s.STTP.size()}));
  s.prelim = kvprei().running;
  s.postsim2 = kvpostsim1().pass2;

  // The look-ahead gives the set number; then the records.
  int32_t N1 = 0, SZCN = 0, ISCN = 0, IECN = 0;
  KVRSTI(s.caller, s.AXSUN, N1, SZCN, ISCN, IECN, st);
  if (trace_failed(st, kName)) return;
  s.SETNO = N1;
  s.unit = s.AXSUN;
  if (!read_records(s, s.AXSUN, st)) return;
  const SetRecord& r = s.r;

  // The record must be consistent.
  if ((r.ISCOMP != 0 || r.SETCND != ' ') && r.TYPE != 'n' && r.SETCND != '=')
    return fail_statement_damaged(s.AXSUN, 0, "E-Unexpected ISCOMP/SETCND,TYPE", kName, st);
  if (s.caller == "kv") {
    if (r.N1 != s.SETNO)
      return fail_statement_damaged(s.AXSUN, 0, "E-Unexpected N1", kName, st);
  } else {
    s.SETNO = r.N1;
  }
  if (!s.valid_set(s.SETNO))
    return fail_statement_damaged(s.AXSUN, 0, "E-Unexpected N1", kName, st);
  // The set the statement file says it defines must be the one the tables
  // name so: the two auxiliary files are named when they differ.
  if (s.AXSUN == kvun1().axsun &&
      !equal_ignoring_case(sig(r.name()), sig(s.STNM[static_cast<std::size_t>(s.SETNO - 1)]))) {
    QXTO2I(R"( [Set %i: its name differs from the tables' STNM.])", R"(\x)", s.SETNO, 0, st);
    if (trace_failed(st, kName)) return;
    return fail_statement_disagrees(0, "E-Unexpected N1", kName, st);
  }

  // Whether the statement runs on this pass; for the generated program the
  // size and end coefficients are fetched then.
  bool runs = true;
  if (r.POSTSIM == 'n' && !s.FSTPAS && !s.prelim) runs = false;
  if (r.POSTSIM == 'y' && !s.postsim2) runs = false;
  if (s.FSTPAS && kvprei().done) runs = false;
  if (!runs) return;
  if (s.caller == "kv" && (r.POSTSIM == 'n' || r.POSTSIM == 'y')) {
    if (!fetch_coefficient_values(s, st)) return;
  }
  s.OLD = s.ssz(s.SETNO);

  // The declared maximum must be the table's.  The two auxiliary
  // files disagree: the table file is named too.
  if (r.SZUB0 != s.SZUB[static_cast<std::size_t>(s.SETNO - 1)]) {
    QXTO2I(R"(SZUB0=%i, SZUB(SETNO)=%i)", R"(\x)", r.SZUB0,
           s.SZUB[static_cast<std::size_t>(s.SETNO - 1)], st);
    if (trace_failed(st, kName)) return;
    QXTUN(kvun1().axtun);
    return fail_statement_damaged(s.AXSUN, 0, "E-SZUB0 problem", kName, st);
  }
  QXTO1(R"(Set '%t')", r.name(), 0, st);
  if (trace_failed(st, kName)) return;

  // The size.
  if (!size_phase(s, st)) return;
  if (r.TYPE == 'n' && r.ELST == 'r' &&
      !header_names(s, s.MMNFL, s.AFN, s.AFS, s.LFNORD, s.RDFSNO, st))
    return;
  if (r.SETCND == 'e' && !expression_size(s, st)) return;
  if (r.SETCND == '=' && !equal_size(s, st)) return;

  // The names, then the declared maximum and the element store.
  if (!set_statement::element_phase(s, st)) return;
  complete(s, st);
}

}  // namespace morvick
