#include "solution/simulation_start.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "datafiles/char_arrays.h"
#include "datafiles/chunk_records.h"
#include "datafiles/creation_info.h"
#include "datafiles/matrices.h"
#include "datafiles/set_tables.h"
#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/fixed_text.h"
#include "runenv/placeholder.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "simulation/header_echo.h"
#include "simulation/run_records.h"
#include "solution/description_writers.h"
#include "solution/set_headers.h"
#include "solution/verbal_description.h"
#include "tables/model_tables.h"
#include "tables/pass_flags.h"
#include "tables/run_file_records.h"
#include "tables/run_sizes.h"
#include "tables/simulation_records.h"
#include "tables/stores.h"

namespace morvick {

namespace {

constexpr std::string_view kTop = "KVSSIM";

std::size_t at(int32_t i) { return static_cast<std::size_t>(std::max(i, 0)); }
int32_t dim_of(std::size_t n) { return static_cast<int32_t>(std::min<std::size_t>(n, INT32_MAX)); }
int32_t entries(std::span<const int32_t> v) { return dim_of(v.size()); }

TextArrayView letters(std::string_view s) { return {s.data(), s.size(), 1}; }
std::string_view letters_of(const std::vector<char>& v) { return {v.data(), v.size()}; }

// The headers of the top in either write type.  "ha": a Header Array
// header with its long name; "4b": the header record, then the values as
// chunk records.
class TopWriter {
 public:
  TopWriter(int32_t unit, std::string_view type, Status& st) : unit_(unit), ha_(type == "ha"), st_(st) {}
  bool ha() const { return ha_; }

  bool integers(std::string_view header, std::span<const int32_t> v, int32_t n,
                std::string_view long_name) {
    if (!fits(v.size(), n)) return false;
    if (!ha_) return write_header_record4(unit_, header, kTop, st_) &&
                     write_int_list(unit_, v, n, kTop, st_);
    PUTIV(unit_, header, nonempty(v), dim_of(std::max<std::size_t>(v.size(), 1)), 1, n, 1,
          fixed(long_name, 70), st_);
    return !trace_failed(st_, kTop);
  }

  bool strings(std::string_view header, TextArrayView v, int32_t n, int32_t length,
               std::string_view long_name) {
    if (!fits(v.size(), n)) return false;
    if (!ha_) return write_header_record4(unit_, header, kTop, st_) &&
                     write_text_list(unit_, v, n, kTop, st_);
    PUTCV(unit_, header, v, dim_of(v.size()), 1, n, length, fixed(long_name, 70), st_);
    return !trace_failed(st_, kTop);
  }

  // n reals as an n x 1 matrix ("ha") or chunk records ("4b").
  bool reals(std::string_view header, std::span<const float> v, int32_t n,
             std::string_view long_name) {
    if (!fits(v.size(), n)) return false;
    if (!ha_) {
      if (!write_header_record4(unit_, header, kTop, st_)) return false;
      int32_t limit = 0;
      QXBNF1("mmrlr", limit, st_);
      if (trace_failed(st_, kTop)) return false;
      WR1R1B(unit_, dim_of(v.size()), v, 1, n, limit, "    ", st_);
      return !trace_failed(st_, kTop);
    }
    PUTRM(unit_, header, v, dim_of(std::max<std::size_t>(v.size(), 1)), 1, n, 1,
          fixed(long_name, 70), st_);
    return !trace_failed(st_, kTop);
  }

  bool list(std::string_view header, std::string_view long_name, int32_t nvar,
            const TopList& l) {
    WRPTR(unit_, header, ha_ ? "ha" : "4b", fixed(long_name, 70), nvar, entries(l.counts),
          l.counts, entries(l.list), std::max(entries(l.list), 1), nonempty(l.list), st_);
    return !trace_failed(st_, kTop);
  }

 private:
  bool fits(std::size_t size, int32_t n) {
    if (n >= 0 && size >= at(n)) return true;
    fail_internal("E-Storage smaller than its declared size", kTop, st_);
    return false;
  }
  // Writers want at least one entry of storage, also for an empty list.
  static std::span<const int32_t> nonempty(std::span<const int32_t> v) {
    static const std::array<int32_t, 1> kNone{0};
    return v.empty() ? std::span<const int32_t>(kNone) : v;
  }
  int32_t unit_;
  bool ha_;
  Status& st_;
};

// Start positions in a list of values (1 + the counts of the earlier
// variables), 0 for a variable with none.
std::vector<int32_t> start_positions(std::span<const int32_t> counts, int32_t n) {
  std::vector<int32_t> pos(at(n), 0);
  int32_t next = 1;
  for (std::size_t v = 0; v < pos.size() && v < counts.size(); ++v) {
    if (counts[v] <= 0) continue;
    pos[v] = next;
    next += counts[v];
  }
  return pos;
}

}  // namespace

void write_solution_top(int32_t unit, std::string_view write_type, const SolutionTop& top,
                        Status& st) {
  if (!known_write_type(write_type, kTop, st)) return;
  const ZXINC1& z = zxinc1();
  const VERBAL_DESCRIPTION& d = verbal_description();
  const int32_t numvc = z.NUMVC;
  const std::size_t nv = at(numvc);
  if (numvc < 0 || z.VCSTAT.size() < nv || z.VCTP.size() < nv || top.nvar < 0 ||
      top.ncp.size() < at(top.nvar) || top.names.size() < at(top.nvar))
    return fail_internal("E-Storage smaller than its declared size", kTop, st);
  int64_t nargs = 0;
  for (std::size_t v = 0; v < nv && v < z.VCNIND.size(); ++v) nargs += std::max(z.VCNIND[v], 0);
  std::string status(z.VCSTAT.begin(), z.VCSTAT.begin() + static_cast<std::ptrdiff_t>(nv));
  std::replace(status.begin(), status.end(), 'B', 's');

  TopWriter w(unit, write_type, st);
  const std::string_view wt = w.ha() ? "ha" : "4b";
  if (!w.strings("VCNM", z.VCNAM, numvc, 15, "VCNAM(NUMVC) - names of all the variables") ||
      !w.integers("VCNI", z.VCNIND, numvc, "VCNIND(NUMVC) - how many arguments each variable has") ||
      !w.integers("VCSP", z.VCSTNP, numvc,
                  "VCSTNP(NUMVC) - pointers into VCSTN array for each variable") ||
      !w.integers("VCSN", z.VCSTN, dim_of(at(static_cast<int32_t>(std::min<int64_t>(nargs, INT32_MAX)))),
                  "VCSTN(NVCSTN) - set numbers arguments range over var1,var2 etc") ||
      !w.strings("VCS0", letters(status), numvc, 1,
                 "VCSTAT(NUMVC) - c=condensed b=backsolved o=omitted s=subbed out") ||
      !w.strings("VCT0", letters(letters_of(z.VCTP)), numvc, 1, "VCTP(NUMVC) p=%-change, c=change") ||
      !w.strings("VCL0", z.VCLB, numvc, 80, "VCLB(NUMVC) - Labelling information for variables"))
    return;
  WMODEL(unit, wt, top.model_name, top.version, top.model_id, st);
  if (trace_failed(st, kTop)) return;
  if (!w.strings("VDSC", d.DESC, d.NUMDES, 79, "Verbal description of this simulation")) return;
  WRVARS(unit, wt, 'b', top.nvar, top.nvar, top.names, top.ncp, st);
  if (trace_failed(st, kTop)) return;
  if (!w.list("OREX", "Exogenous components (condensed+backsolved)", top.nvar, top.exogenous) ||
      !w.list("ORND", "Endogenous components (condensed+backsolved)", top.nvar, top.endogenous))
    return;
  const std::array<float, 1> u{top.u_parameter};
  if (w.ha()) {
    if (!w.reals("UVAL", u, 1, "Value of Harwell U parameter")) return;
  } else {
    // "4b": the header record, then a record of its own with the real.
    if (!write_header_record4(unit, "UVAL", kTop, st)) return;
    if (int32_t r = io::write_record(unit, {io::bytes_of(std::span<const float>(u))})) {
      QXWERR(unit, r, st);
      PERET(kTop);
      return;
    }
  }
  if (!w.list("SHCK", "Shocked components (condensed+backsolved)", top.nvar, top.shocked)) return;
  const auto nshock = dim_of(top.shocks.size());
  if (w.ha() &&
      !w.integers("PSHK", start_positions(top.shocked.counts, top.nvar), top.nvar,
                  "Start pos of shocks for vars [header VARS] in shocks [header SHOC]"))
    return;
  if (!w.reals("SHOC", top.shocks, nshock, "Shock values (nonzero ones only)")) return;
  if (w.ha()) {
    const std::string cina{top.cum_answer == 'n' && top.subtotals == 0 ? 'y' : 'b', 'n'};
    if (!w.strings("CINA", TextArrayView(cina.data(), 1, 2), 1, 2,
                   "Cumulative answer (b=cum+subtotals, y=cum only) and Indiv col answer"))
      return;
  }
  if (!w.list("CMND", "Cumulatively-retained endogenous components (condensed+backsolved)",
              top.nvar, top.cumulative) ||
      !w.integers("PCUM", start_positions(top.cumulative.counts, top.nvar), top.nvar,
                  "Start pos of results for vars [header VARS] in cum've or subtot sols"))
    return;
  if (top.closure_analysis) {
    int64_t ncum = 0;
    for (std::size_t v = 0; v < at(top.nvar) && v < top.cumulative.counts.size(); ++v)
      ncum += std::max(top.cumulative.counts[v], 0);
    const std::vector<float> zeros(static_cast<std::size_t>(std::min<int64_t>(ncum, INT32_MAX)), 0.0f);
    w.reals("CUMS", zeros, dim_of(zeros.size()),
            "Cumulative solution (cum-retained endogenous components only)");
  }
}

void write_solution_sets(int32_t unit, std::string_view write_type, bool ignore_postsim,
                         Status& st) {
  if (!known_write_type(write_type, kTop, st)) return;
  HeaderEchoOff echo(st);
  if (trace_failed(st, kTop)) return;
  const ZXINC5& s = zxinc5();
  const ZXINC3& e = zxinc3();
  const ZXINC6& m = zxinc6();
  const int32_t nst = s.NUMST;
  const std::string_view postsim = letters_of(s.STPOSTSIM);
  WRSTS(unit, write_type, s.MMNST, nst, s.STNM, s.SSZ, s.STLB, true, ignore_postsim, s.MMNST,
        postsim, st);
  if (trace_failed(st, kTop)) return;
  // Start positions and stems of the sets kept.
  std::vector<int32_t> start;
  std::string stems;
  for (std::size_t i = 0; i < at(nst) && i < s.STIST.size() && i < s.STISTM.size(); ++i) {
    if (ignore_postsim && i < postsim.size() && postsim[i] == 'y') continue;
    start.push_back(s.STIST[i]);
    stems += fixed(s.STISTM[i], 6);
  }
  TopWriter w(unit, write_type, st);
  const auto kept = dim_of(start.size());
  if (!w.integers("SIST", start, kept, "STIST - intertemporal set start positions") ||
      !w.strings("STIM", TextArrayView(stems.data(), start.size(), 6), kept, 6,
                 "STISTM - intertemporal set element stems"))
    return;
  WRSTEL(unit, write_type, s.MMNST, nst, s.SSZ, letters_of(s.STELST),
         static_cast<int32_t>(std::min<int64_t>(e.MMEL, INT32_MAX)), e.STEL, true, ignore_postsim,
         s.MMNST, postsim, true, s.ELAD, st);
  if (trace_failed(st, kTop)) return;
  const SubsetTables sub{.mmnss = s.MMNSS, .numss = s.NUMSS, .ssltsn = s.SSLTSN,
                         .ssbgsn = s.SSBGSN, .ssios = s.SSIOS, .ssmpst = s.SSMPST,
                         .dim_ssmp = static_cast<int32_t>(std::min<int64_t>(m.DSSMP, INT32_MAX)),
                         .nssmp = kvtpsi().NSSMP, .ssmp = {m.SSMP.data(), m.SSMP.size()},
                         .sspostsim = letters_of(s.SSPOSTSIM)};
  WRSSMP(unit, write_type, sub, s.MMNST, nst, letters_of(s.STTP), s.SSZ, true, ignore_postsim,
         s.MMNST, postsim, st);
  trace_failed(st, kTop);
}

void KVSSIM(std::string_view action, bool shocks_on_file, char cum_answer, Status& st) {
  (void)shocks_on_file;
  (void)cum_answer;
  const bool all = action == "all";
  const bool just_sets = action == "juststss";
  if (!all && !just_sets && action != "notstss")
    return fail_internal("E-Unexpected ACTION:" + std::string(action), kTop, st);
  SolutionTopWritten& written = solution_top_written();
  const std::string type = qxbas1().solution_write_type;
  const int32_t unit = kvun1(12);
  if (!just_sets) {
    // The accurate run of a complementarity simulation keeps the top the
    // approximate run wrote.
    if (cplog1(1)) return;
    if (cplog1(2) && cplog2(1)) return fail_internal("E-Expect CPRDOS false here", kTop, st);
    if (written.top || (all && written.sets))
      return fail_internal("E-Top of Solution file written twice", kTop, st);
    // The choices of components, the description and the closure-analysis
    // cases come before the top is written.
    return not_yet_built("KVSSIM", st);
  }
  if (written.sets) return fail_internal("E-Top of Solution file written twice", kTop, st);
  // The post-simulation sets are written once they are known, on the
  // third post-simulation pass.
  write_solution_sets(unit, type, !kvpostsim1(4), st);
  if (trace_failed(st, kTop)) return;
  written.sets = true;
}

}  // namespace morvick
