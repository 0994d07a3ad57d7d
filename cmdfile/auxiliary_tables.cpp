// The model tables from the Auxiliary Table file (KVIAFS, KVRXT1, KVRXT2).
#include "cmdfile/auxiliary_tables.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "datafiles/char_arrays.h"
#include "datafiles/matrices.h"
#include "datafiles/record_checks.h"
#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "runenv/text_array.h"
#include "tables/model_tables.h"
#include "tables/set_expressions.h"
#include "tables/stores.h"

namespace morvick {

namespace {

// Reads whole headers into tables, adding the routine's name to the trace
// of a failure.  Every read names the table's allocated size (dim) and the
// number of entries the file must hold.
class HeaderReader {
 public:
  HeaderReader(int32_t unit, std::string_view routine, Status& st)
      : unit_(unit), routine_(routine), st_(st) {}

  // Strings of the array's width.
  bool texts(std::string_view header, TextArray& array, int32_t dim, int32_t count) {
    GETCVC(unit_, header, array, dim, 1, count, static_cast<int32_t>(array.width()), long_name_,
           st_);
    return !trace_failed(st_, routine_);
  }
  // One letter per entry.
  bool letters(std::string_view header, std::vector<char>& array, int32_t dim, int32_t count) {
    GETCVC(unit_, header, TextArraySpan(array.data(), array.size(), 1), dim, 1, count, 1,
           long_name_, st_);
    return !trace_failed(st_, routine_);
  }
  // An integer vector of count entries (count x 1).
  bool integers(std::string_view header, std::span<int32_t> array, int32_t dim, int32_t count) {
    return matrix(header, array, dim, 1, count, 1);
  }
  // An integer matrix rows x columns into an array declared dim1 x dim2.
  bool matrix(std::string_view header, std::span<int32_t> array, int32_t dim1, int32_t dim2,
              int32_t rows, int32_t columns) {
    GETIMC(unit_, header, array, dim1, dim2, rows, columns, long_name_, st_);
    return !trace_failed(st_, routine_);
  }
  // One integer (1 x 1).
  bool integer(std::string_view header, int32_t& value) {
    return matrix(header, std::span<int32_t>(&value, 1), 1, 1, 1, 1);
  }

  // Coded checks on values read: a failure is a damaged file (an own
  // error naming the file and the header read last).
  bool not_greater(int64_t a, int64_t b, std::string_view code) {
    return file_value_holds(a <= b, unit_, code, routine_, st_);
  }
  bool equal(int64_t a, int64_t b, std::string_view code) {
    return file_value_holds(a == b, unit_, code, routine_, st_);
  }
  // Entries 1..n of a list all within low..high.
  bool entries_within(std::span<const int32_t> list, int32_t n, int32_t low, int32_t high,
                      std::string_view low_code, std::string_view high_code) {
    for (int32_t k = 0; k < n; ++k) {
      const int32_t v = list[static_cast<std::size_t>(k)];
      if (!not_greater(low, v, low_code) || !not_greater(v, high, high_code)) return false;
    }
    return true;
  }
  // Numbers of arguments: 0..7 each, their total at most the size of the
  // list of argument sets.
  bool argument_counts(std::span<const int32_t> counts, int32_t n, int64_t list_size,
                       std::string_view low_code, std::string_view high_code,
                       std::string_view total_code) {
    if (!entries_within(counts, n, 0, kMaxArguments, low_code, high_code)) return false;
    int64_t total = 0;
    for (int32_t k = 0; k < n; ++k) total += counts[static_cast<std::size_t>(k)];
    return not_greater(total, list_size, total_code);
  }

  Status& status() { return st_; }
  int32_t unit() const { return unit_; }

 private:
  int32_t unit_;
  std::string_view routine_;
  Status& st_;
  std::string long_name_ = std::string(70, ' ');
};

// Saves the echo of headers and switches it off for the readers.
bool echo_off(std::string& saved, std::string_view routine, Status& st) {
  saved.assign(5, ' ');
  QXEHA(saved, st);
  if (trace_failed(st, routine)) return false;
  QXSEHA("off", st);
  return !trace_failed(st, routine);
}

// Start of each object's arguments in its list of argument sets:
// start(1) = 1, start(i + 1) = start(i) + count(i).
void argument_starts(std::span<const int32_t> counts, std::span<int32_t> starts, int32_t n) {
  int32_t next = 1;
  for (int32_t i = 0; i < n; ++i) {
    starts[static_cast<std::size_t>(i)] = next;
    next += counts[static_cast<std::size_t>(i)];
  }
}

// ---- KVRXT1, group by group ------------------------------------------------

bool read_statements(HeaderReader& r, const AuxiliaryHead& h) {
  ZXINC5& z = zxinc5();
  if (!r.texts("IGTP", z.IGTP, z.MMNIG, h.NUMIG)) return false;
  if (!r.integers("IGLN", z.IGLNO, z.MMNIG, h.NUMIG)) return false;
  if (!r.integers("NCSR", z.NCSRIG, z.MMNIG, h.NUMIG)) return false;
  int64_t listed = 0;
  for (int32_t i = 0; i < h.NUMIG; ++i) {
    const int32_t n = z.NCSRIG[static_cast<std::size_t>(i)];
    if (!r.not_greater(0, n, "E 5 110")) return false;
    listed += n;
  }
  if (!r.not_greater(listed, h.DCSRIG, "E 5 120")) return false;
  if (!r.integers("CSRI", z.CSRIG, z.DCSRIG, h.DCSRIG)) return false;
  if (!r.letters("IGPS", z.IGPOSTSIM, z.MMNIG, h.NUMIG)) return false;
  if (!r.integers("IGTN", z.IGTBN, z.MMNIG, h.NUMIG)) return false;
  if (!r.letters("FMHR", z.FMHasRAS, z.MMNFM, h.NUMFM)) return false;
  return r.texts("INNM", z.INNAM, z.MMNIN, h.NUMIN);
}

bool read_coefficients(HeaderReader& r, const AuxiliaryHead& h, int32_t& NUCS) {
  ZXINC1& c = zxinc1();
  const int32_t n = h.NUMCS;
  if (!r.texts("CSNM", c.CSNAM, c.MMNCS, n)) return false;
  if (!r.integers("CNIN", c.CSNIND, c.MMNCS, n)) return false;
  if (!r.argument_counts(c.CSNIND, n, h.DCSSTN, "E 5 130", "E 5 140", "E 5 150")) return false;
  if (!r.integers("CSTN", c.CSSTN, c.DCSSTN, h.DCSSTN)) return false;
  if (!r.entries_within(c.CSSTN, h.DCSSTN, 1, h.NUMST, "E 5 160", "E 5 170")) return false;
  // CSOW through a buffer of its own: "y" and "n" only.
  std::vector<char> owned(static_cast<std::size_t>(std::max(n, 1)), ' ');
  if (!r.letters("CSOW", owned, n, n)) return false;
  for (int32_t i = 0; i < n; ++i) {
    const char letter = owned[static_cast<std::size_t>(i)];
    if (letter != 'y' && letter != 'n') {
      fail_damaged(r.unit(), "CSOW", "E-Unexpected CSOW", "KVRXT1", r.status());
      return false;
    }
    c.CSOW[static_cast<std::size_t>(i)] = letter == 'y' ? 1 : 0;
  }
  if (!r.letters("CSSM", c.CSSMCH, c.MMNCS, n)) return false;
  if (!r.letters("CSTP", c.CSTP, c.MMNCS, n)) return false;
  if (!r.letters("CSAS", c.CSAS, c.MMNCS, n)) return false;
  if (!r.letters("CSNU", c.CSNUD, c.MMNCS, n)) return false;
  if (!r.integers("CSMD", c.CSMPDM, c.MMNCS, n)) return false;
  if (!r.integers("CSMC", c.CSMPCD, c.MMNCS, n)) return false;
  if (!r.letters("CSIU", c.CSIUFM, c.MMNCS, n)) return false;
  if (!r.integers("CSDI", c.CSDIF, c.MMNCS, n)) return false;
  if (!r.texts("CSLB", c.CSLB, c.MMNCS, n)) return false;
  if (!r.integers("CSRP", c.CSVRP, c.MMNCS, n)) return false;
  int32_t letters = 0;
  if (!r.integer("TPCR", letters)) return false;
  if (!r.not_greater(0, letters, "E 5 260")) return false;
  if (!r.letters("CSRT", c.CSVRST, c.DCSVRST, letters)) return false;
  if (!r.integer("NUCS", NUCS)) return false;
  if (!r.letters("CSPI", c.CSPOSTSIM, c.MMNCS, n)) return false;
  if (!r.texts("CSMT", c.CSMPTP, c.MMNCS, n)) return false;
  argument_starts(c.CSNIND, c.CSSTNP, n);
  return true;
}

bool read_sets(HeaderReader& r, const AuxiliaryHead& h) {
  ZXINC5& z = zxinc5();
  const int32_t n = h.NUMST;
  if (n > 0) {
    if (!r.texts("STNM", z.STNM, z.MMNST, n)) return false;
    if (!r.integers("SZUB", z.SZUB, z.MMNST, n)) return false;
    if (!r.integers("ELAD", z.ELAD, z.MMNST, n)) return false;
    if (!r.texts("STLB", z.STLB, z.MMNST, n)) return false;
    if (!r.texts("STEH", z.STELHD, z.MMNST, n)) return false;
    if (!r.integers("STEF", z.STELFN, z.MMNST, n)) return false;
    if (!r.letters("ELST", z.STELST, z.MMNST, n)) return false;
    if (!r.letters("STTP", z.STTP, z.MMNST, n)) return false;
    if (!r.integers("STIS", z.STISCN, z.MMNST, n)) return false;
    if (!r.integers("STIE", z.STIECN, z.MMNST, n)) return false;
    if (!r.integers("STSI", z.STISIN, z.MMNST, n)) return false;
    if (!r.integers("STEI", z.STIEIN, z.MMNST, n)) return false;
    if (!r.texts("STTM", z.STISTM, z.MMNST, n)) return false;
    if (!r.letters("STPS", z.STPOSTSIM, z.MMNST, n)) return false;
  }
  for (std::size_t s = static_cast<std::size_t>(std::max(n, 0)); s < z.STPOSTSIM.size(); ++s)
    z.STPOSTSIM[s] = '?';
  return true;
}

bool read_subsets(HeaderReader& r, const AuxiliaryHead& h) {
  ZXINC5& z = zxinc5();
  const int32_t n = h.NUMSS;
  if (!r.integers("SSLS", z.SSLTSN, z.MMNSS, n)) return false;
  if (!r.entries_within(z.SSLTSN, n, 1, h.NUMST, "E 5 180", "E 5 190")) return false;
  if (!r.integers("SSBS", z.SSBGSN, z.MMNSS, n)) return false;
  if (!r.entries_within(z.SSBGSN, n, 1, h.NUMST, "E 5 200", "E 5 210")) return false;
  if (!r.integers("SSEF", z.SSENFN, z.MMNSS, n)) return false;
  if (!r.texts("SSEH", z.SSENHD, z.MMNSS, n)) return false;
  if (!r.letters("SSPS", z.SSPOSTSIM, z.MMNSS, n)) return false;
  for (int32_t s = std::max(n, 0); s < z.MMNSS; ++s) {
    const auto k = static_cast<std::size_t>(s);
    z.SSPOSTSIM[k] = '?';
    z.SSENHD.assign(k, " ");
    z.SSENFN[k] = 0;
  }
  return true;
}

bool read_files(HeaderReader& r, const AuxiliaryHead& h) {
  ZXINC5& z = zxinc5();
  const int32_t n = h.NUMFL;
  if (n > 0) {
    // FLSM through a buffer of its own: "y" is true, anything else false.
    std::vector<char> marks(static_cast<std::size_t>(n), ' ');
    if (!r.letters("FLSM", marks, n, n)) return false;
    for (int32_t i = 0; i < n; ++i)
      z.FLSM[static_cast<std::size_t>(i)] = marks[static_cast<std::size_t>(i)] == 'y' ? 1 : 0;
    if (!r.texts("FLTP", z.FLTYP, z.MMNFL, n)) return false;
    if (!r.letters("FLST", z.FLSTAT, z.MMNFL, n)) return false;
    if (!r.letters("FLFM", z.FLFM, z.MMNFL, n)) return false;
    if (!r.texts("FLLN", z.FLLNAM, z.MMNFL, n)) return false;
    if (!r.texts("FLAN", z.FLANAM, z.MMNFL, n)) return false;
    if (!r.texts("FLTO", z.FLTOO, z.MMNFL, n)) return false;
    if (!r.letters("FLSP", z.FLSPSP, z.MMNFL, n)) return false;
  }
  return r.letters("FLUS", z.FLUDST, z.MMNFL, n + 1);
}

bool read_reads(HeaderReader& r, const AuxiliaryHead& h) {
  if (h.NUMRD <= 0) return true;
  ZXINC1& c = zxinc1();
  const int32_t n = h.NUMRD;
  if (!r.integers("RDFN", c.RDFLN, c.MMNRD, n)) return false;
  if (!r.matrix("RDAG", c.RDARG, c.MMNRD, kMaxArguments, n, kMaxArguments)) return false;
  if (!r.letters("RDIN", c.RDINIT, c.MMNRD, n)) return false;
  if (!r.texts("RDHD", c.RDHD, c.MMNRD, n)) return false;
  return r.texts("RDLN", c.RDLNM, c.MMNRD, n);
}

bool read_transfers_and_writes(HeaderReader& r, const AuxiliaryHead& h) {
  ZXINC5& z = zxinc5();
  if (h.NUMTR > 0) {
    const int32_t n = h.NUMTR;
    if (!r.integers("TRF1", z.TRFLN1, z.MMNTR, n)) return false;
    if (!r.integers("TRF2", z.TRFLN2, z.MMNTR, n)) return false;
    if (!r.texts("TRHD", z.TRHD, z.MMNTR, n)) return false;
    if (!r.letters("TRIH", z.TRIfHeaderExists, z.MMNTR, n)) return false;
  }
  if (h.NUMWR > 0) {
    const int32_t n = h.NUMWR;
    if (!r.integers("WRFN", z.WRFLN, z.MMNWR, n)) return false;
    if (!r.texts("WRHD", z.WRHD, z.MMNWR, n)) return false;
    if (!r.letters("WRVL", z.WRVLTP, z.MMNWR, n)) return false;
  }
  return true;
}

// The coefficient of each READ: the first coefficient listed for the k-th
// statement of kind "rd".
bool reads_coefficients(HeaderReader& r, const AuxiliaryHead& h) {
  const ZXINC5& z = zxinc5();
  ZXINC1& c = zxinc1();
  int32_t reads = 0;
  for (int32_t i = 0; i < h.NUMIG; ++i)
    if (z.IGTP[static_cast<std::size_t>(i)] == "rd") ++reads;
  if (!r.equal(reads, h.NUMRD, "E 5 220")) return false;
  if (h.NUMRD <= 0) return true;
  int64_t p = 0;
  int32_t k = 0;
  for (int32_t i = 0; i < h.NUMIG; ++i) {
    const auto s = static_cast<std::size_t>(i);
    if (z.IGTP[s] == "rd") {
      if (!r.not_greater(1, z.NCSRIG[s], "E 5 230")) return false;
      const int32_t coefficient = z.CSRIG[static_cast<std::size_t>(p)];
      if (!r.not_greater(1, coefficient, "E 5 240")) return false;
      if (!r.not_greater(coefficient, h.NUMCS, "E 5 250")) return false;
      c.RDCSN[static_cast<std::size_t>(k++)] = coefficient;
    }
    p += z.NCSRIG[s];
  }
  return true;
}

// ---- KVRXT2 -----------------------------------------------------------------

bool read_variables(HeaderReader& r, const AuxiliaryHead& h) {
  ZXINC1& c = zxinc1();
  const int32_t n = h.NUMVC;
  if (!r.texts("VCNM", c.VCNAM, c.MMNVC, n)) return false;
  if (!r.letters("VCST", c.VCSTAT, c.MMNVC, n)) return false;
  if (!r.integers("VNIN", c.VCNIND, c.MMNVC, n)) return false;
  if (!r.argument_counts(c.VCNIND, n, h.NVCSTN, "E 5 310", "E 5 320", "E 5 330")) return false;
  if (!r.integers("VSTN", c.VCSTN, c.DVCSTN, h.NVCSTN)) return false;
  if (!r.entries_within(c.VCSTN, h.NVCSTN, 1, h.NUMST, "E 5 340", "E 5 350")) return false;
  if (!r.letters("VCPG", c.VCPGCH, c.MMNVC, n)) return false;
  if (!r.texts("VCLB", c.VCLB, c.MMNVC, n)) return false;
  if (!r.integers("NCSV", c.NCSMVC, c.MMNVC, n)) return false;
  if (!r.integers("CSMV", c.CSMVC, c.DCSMVC, h.DCSMVC)) return false;
  if (!r.integers("VCLV", c.VCLEV, c.MMNVC, n)) return false;
  if (!r.texts("VCLC", c.VCLEVC, c.MMNVC, n)) return false;
  if (!r.letters("VCTP", c.VCTP, c.MMNVC, n)) return false;
  if (h.flag(5)) {
    if (!r.letters("CVTP", c.CVCTP, c.MMNCVC, h.NCVC)) return false;
    if (!r.letters("BVTP", c.BVCTP, c.MMNBVC, h.NBVC)) return false;
  }
  argument_starts(c.VCNIND, c.VCSTNP, n);
  c.NUMVC = n;
  return true;
}

bool read_equations(HeaderReader& r, const AuxiliaryHead& h) {
  ZXINC1& c = zxinc1();
  const int32_t n = h.NUMEQ;
  if (!r.texts("EQNM", c.EQNAM, c.MMNEQ, n)) return false;
  if (!r.texts("EQLB", c.EQLB, c.MMNEQ, n)) return false;
  if (!r.letters("EQST", c.EQSTAT, c.MMNEQ, n)) return false;
  if (!r.integers("ENIN", c.EQNIND, c.MMNEQ, n)) return false;
  if (!r.argument_counts(c.EQNIND, n, h.DEQSTN, "E 5 360", "E 5 370", "E 5 380")) return false;
  if (!r.integers("ESTN", c.EQSTN, c.DEQSTN, h.DEQSTN)) return false;
  if (!r.entries_within(c.EQSTN, h.DEQSTN, 1, h.NUMST, "E 5 390", "E 5 400")) return false;
  if (!r.letters("EQPG", c.EQPGCH, c.MMNEQ, n)) return false;
  if (!r.integers("ENSB", c.EqNSubmat, c.MMNEQ, n)) return false;
  if (!r.integers("EOIN", c.EqOccInfo, c.DEqOccInfo, h.DEqOccInfo)) return false;
  if (!r.integers("VOIN", c.VcOccInfo, c.DVcOccInfo, h.DVcOccInfo)) return false;
  if (!r.integers("VOSI", c.VcOccsInfo, c.DVcOccInfo, h.DVcOccInfo)) return false;
  argument_starts(c.EQNIND, c.EQSTNP, n);
  return true;
}

}  // namespace

void KVIAFS(int32_t MMNFL, std::span<char> AFS, std::span<char> FLTEMPCOPY, Status& st) {
  const auto files = static_cast<std::size_t>(std::max(MMNFL, 0));
  if (!storage_holds(int64_t{kFileNameSlots} * MMNFL, AFS.size(), "KVIAFS", st) ||
      !storage_holds(MMNFL, FLTEMPCOPY.size(), "KVIAFS", st))
    return;
  std::fill_n(AFS.begin(), files * kFileNameSlots, 'n');
  std::fill_n(FLTEMPCOPY.begin(), files, 'n');
}

void KVRXT1(int32_t AXTUN, const AuxiliaryHead& head, std::string& creation, int32_t& NUCS,
            Status& st) {
  constexpr std::string_view kName = "KVRXT1";
  std::string echo;
  if (!echo_off(echo, kName, st)) return;
  HeaderReader r(AXTUN, kName, st);
  creation.assign(40, ' ');
  TextArray dtxt(1, 40);
  if (!r.texts("DTXT", dtxt, 1, 1)) return;
  fassign(creation, dtxt[0]);
  NUCS = 0;

  ZXINC5& z = zxinc5();
  ZXINC1& c = zxinc1();
  z.NUMIG = head.NUMIG;
  z.NUMST = head.NUMST;
  z.NUMSS = head.NUMSS;
  z.NUMWR = head.NUMWR;
  z.NUMTR = head.NUMTR;
  z.NUMFL = head.NUMFL;
  c.NUMCS = head.NUMCS;
  c.NUMRD = head.NUMRD;

  if (!read_statements(r, head)) return;
  if (head.NUMCS > 0 && !read_coefficients(r, head, NUCS)) return;
  if (!read_sets(r, head)) return;
  KVBAS1_KVRDSETEXPINFO(head.NUMST, AXTUN, st);
  if (trace_failed(st, kName)) return;
  KVBAS1_KVASETEXPSTACK(debg(211) != 0, st);
  if (trace_failed(st, kName)) return;
  if (!read_subsets(r, head)) return;
  if (!read_files(r, head)) return;
  if (!read_reads(r, head)) return;
  if (!read_transfers_and_writes(r, head)) return;
  if (!reads_coefficients(r, head)) return;
  QXSEHA(sig(echo), st);
  trace_failed(st, kName);
}

void KVRXT2(int32_t AXTUN, const AuxiliaryHead& head, Status& st) {
  constexpr std::string_view kName = "KVRXT2";
  std::string echo;
  if (!echo_off(echo, kName, st)) return;
  HeaderReader r(AXTUN, kName, st);
  const bool equations_used = head.flag(2);
  if (equations_used && head.NUMVC > 0 && !read_variables(r, head)) return;
  if (equations_used && head.NUMEQ > 0 && !read_equations(r, head)) return;
  ZXCOMP& cp = zxcomp();
  if (!r.matrix("CPIN", cp.CPINT, 11, cp.DimCP, 11, head.NUMCP)) return;
  if (!r.texts("CPCH", cp.CPCHAR, cp.DimCP, head.NUMCP)) return;
  cp.NUMCP = head.NUMCP;
  QXSEHA(sig(echo), st);
  trace_failed(st, kName);
}

}  // namespace morvick
