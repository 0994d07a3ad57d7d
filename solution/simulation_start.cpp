/*
 * Writes the opening part of a simulation's Solution file: variables, model, closure, shocks,
 * retained components and sets. KVSSIM checks the requested action against the flags of what is
 * already written; start_top then brings the shocks in the shared ZXINC1 and ZXINC5 records up to
 * date, extends the closure to the backsolved variables in a StartWork, and has the retained
 * components and the description chosen. The result goes as a SolutionTop to write_solution_top,
 * which writes it through TopWriter as Header Array headers or chunk records. The shocks must be
 * final before the closure is copied. A normal run ends with the CND work file, a closure analysis
 * with a deliberate fatal status.
 */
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
#include "cmdfile/derived_names.h"
#include "cmdfile/statement_lookups.h"
#include "datafiles/real_finders.h"
#include "runenv/positions.h"
#include "runenv/suffixes.h"
#include "simulation/component_lists.h"
#include "simulation/solution_closure.h"
#include "solution/closure_files.h"
#include "solution/description_readers.h"
#include "runenv/file_names.h"
#include "runenv/file_open.h"
#include "runenv/messages.h"
#include "runenv/units.h"
#include "simulation/closure_shocks.h"
#include "simulation/command_file_choice.h"
#include "simulation/terminal_choice.h"
#include "tables/main_records.h"
#include "tables/model_set_view.h"
#include "tables/solution_arrays.h"
#include "datafiles/header_records.h"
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

// The helpers pass this name too, so a failure anywhere below is traced under KVSSIM.
constexpr std::string_view kTop = "KVSSIM";

int32_t entries(std::span<const int32_t> v) { return dim_of(v.size()); }

// The view treats the text as entries of one character and points into it, so the text must
// outlive the write.
TextArrayView letters(std::string_view s) { return {s.data(), s.size(), 1}; }
std::string_view letters_of(const std::vector<char>& v) { return {v.data(), v.size()}; }

// The headers of the top in either write type.  "ha": a Header Array
// header with its long name; "4b": the header record, then the values as
// chunk records.
class TopWriter {
 public:
  // A type other than "ha" is taken as "4b" here without a message, so the type has to be checked
  // with known_write_type before a writer is made.
  TopWriter(int32_t unit, std::string_view type, Status& st) : unit_(unit), ha_(type == "ha"), st_(st) {}
  bool ha() const { return ha_; }

  bool integers(std::string_view header, std::span<const int32_t> v, int32_t n,
                std::string_view long_name) {
    if (!fits(v.size(), n)) return false;
    if (!ha_) return write_header_record4(unit_, header, kTop, st_) &&
                     write_int_list(unit_, v, n, kTop, st_);
    // An empty list is passed as one zero with a declared size of 1 and n = 0, so the storage and
    // the size given for it agree.
    PUTIV(unit_, header, nonempty(v), dim_of(std::max<std::size_t>(v.size(), 1)), 1, n, 1,
          fixed(long_name, 70), st_);
    return !trace_failed(st_, kTop);
  }

  bool strings(std::string_view header, TextArrayView v, int32_t n, int32_t length,
               std::string_view long_name) {
    if (!fits(v.size(), n)) return false;
    // The entry length argument matters only for "ha"; the chunk records take the width from the
    // view itself.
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
      // The chunk size for reals is looked up at run time under "mmrlr", so it must be fetched
      // before WR1R1B can split the values.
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
    // A pointer list is a count per variable followed by component numbers for the partly chosen
    // variables alone. A count of 0 or of all components needs no entries: sizes 3, 4, 2 with
    // counts 3, 2, 0 and list 1, 4 mean all of the first variable, components 1 and 4 of the
    // second and none of the third. The size of the list is taken as its number of entries, so
    // callers must trim spare capacity first.
    WRPTR(unit_, header, ha_ ? "ha" : "4b", fixed(long_name, 70), nvar, entries(l.counts),
          l.counts, entries(l.list), std::max(entries(l.list), 1), nonempty(l.list), st_);
    return !trace_failed(st_, kTop);
  }

 private:
  // Tests the storage before a writer reads n entries from it. A negative n is refused as well,
  // ahead of its conversion to an unsigned count.
  bool fits(std::size_t size, int32_t n) {
    if (n >= 0 && size >= count_of(n)) return true;
    fail_internal("E-Storage smaller than its declared size", kTop, st_);
    return false;
  }
  // Writers want at least one entry of storage, also for an empty list.
  static std::span<const int32_t> nonempty(std::span<const int32_t> v) {
    // The array is static because the returned span must stay valid after this function has ended.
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
  // Counts 2, 0, 3 give positions 1, 0, 3: the first variable fills places 1 and 2, the second has
  // none and does not move the position on, so the third starts at 3. Variables beyond the end of
  // counts keep 0.
  std::vector<int32_t> pos(count_of(n), 0);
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
  // Readers meet the headers in the order written below, and the first failure ends the writing
  // with the cause in st. The caller must therefore test st before it records the top as written.
  if (!known_write_type(write_type, kTop, st)) return;
  const ZXINC1& z = zxinc1();
  const VERBAL_DESCRIPTION& d = verbal_description();
  const int32_t numvc = z.NUMVC;
  const std::size_t nv = count_of(numvc);
  // The status and type letters are read directly for all NUMVC variables, and the name and size
  // tables are handed on for nvar variables, so their sizes are tested before anything goes to the
  // file.
  if (numvc < 0 || z.VCSTAT.size() < nv || z.VCTP.size() < nv || top.nvar < 0 ||
      top.ncp.size() < count_of(top.nvar) || top.names.size() < count_of(top.nvar))
    return fail_internal("E-Storage smaller than its declared size", kTop, st);
  // VCSTN holds one set number per argument, variable after variable, so its used length is the
  // sum of the argument counts: counts 2, 0, 1 give 3 entries. The sum is kept in 64 bits so that
  // it cannot wrap.
  int64_t nargs = 0;
  for (std::size_t v = 0; v < nv && v < z.VCNIND.size(); ++v) nargs += std::max(z.VCNIND[v], 0);
  std::string status(z.VCSTAT.begin(), z.VCSTAT.begin() + static_cast<std::ptrdiff_t>(nv));
  // A status of 'B' goes to the file as 's', substituted out. The change is made on a copy because
  // VCSTAT itself is used again afterwards, by KVWCVA among others.
  std::replace(status.begin(), status.end(), 'B', 's');

  TopWriter w(unit, write_type, st);
  const std::string_view wt = w.ha() ? "ha" : "4b";
  // The conditions run from left to right and stop at the first failure, so their order is also
  // the order of the headers on the file.
  if (!w.strings("VCNM", z.VCNAM, numvc, 15, "VCNAM(NUMVC) - names of all the variables") ||
      !w.integers("VCNI", z.VCNIND, numvc,
                  "VCNIND(NUMVC) - how many arguments each variable has") ||
      !w.integers("VCSP", z.VCSTNP, numvc,
                  "VCSTNP(NUMVC) - pointers into VCSTN array for each variable") ||
      !w.integers("VCSN", z.VCSTN, dim_of(count_of(nargs)),
                  "VCSTN(NVCSTN) - set numbers arguments range over var1,var2 etc") ||
      !w.strings("VCS0", letters(status), numvc, 1,
                 "VCSTAT(NUMVC) - c=condensed b=backsolved o=omitted s=subbed out") ||
      !w.strings("VCT0", letters(letters_of(z.VCTP)), numvc, 1,
                 "VCTP(NUMVC) p=%-change, c=change") ||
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
    // A nonzero result is the input/output error code; QXWERR turns it into a failed status, and
    // PERET adds this routine to the trace.
    if (int32_t r = io::write_record(unit, {io::bytes_of(std::span<const float>(u))})) {
      QXWERR(unit, r, st);
      PERET(kTop);
      return;
    }
  }
  if (!w.list("SHCK", "Shocked components (condensed+backsolved)", top.nvar, top.shocked)) return;
  // The number of shocks is the length of the span, so the caller must already have cut it to the
  // shocks in use.
  const auto nshock = dim_of(top.shocks.size());
  // The start positions let a reader go straight to a variable's shocks in SHOC. They are written
  // for "ha" only, whereas PCUM below is written in both types.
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
  // A closure analysis stops before anything is solved, yet the file still needs a cumulative
  // solution to be loadable, so one zero is written per cumulatively-retained component. Retained
  // counts 2, 0, 3 give 5 zeros.
  if (top.closure_analysis) {
    int64_t ncum = 0;
    for (std::size_t v = 0; v < count_of(top.nvar) && v < top.cumulative.counts.size(); ++v)
      ncum += std::max(top.cumulative.counts[v], 0);
    const std::vector<float> zeros(static_cast<std::size_t>(std::min<int64_t>(ncum, INT32_MAX)), 0.0f);
    // Being the last header, its result needs no test here; a failure remains in st for the
    // caller.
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
  const SetTableView sets = model_set_view();
  const int32_t nst = s.NUMST;
  // A 'y' in these letters marks a set that belongs to post-simulation processing; the letters run
  // parallel to the set table.
  const std::string_view postsim = letters_of(s.STPOSTSIM);
  WRSTS(unit, write_type, sets, true, ignore_postsim, st);
  if (trace_failed(st, kTop)) return;
  // Start positions and stems of the sets kept.
  std::vector<int32_t> start;
  std::string stems;
  // The start positions and stems must line up with the sets WRSTS has just written, so the same
  // sets are passed over here. With letters "nyn" and ignore_postsim on, sets 1 and 3 are kept and
  // both headers have 2 entries.
  for (std::size_t i = 0; i < count_of(nst) && i < s.STIST.size() && i < s.STISTM.size(); ++i) {
    if (ignore_postsim && i < postsim.size() && postsim[i] == 'y') continue;
    start.push_back(s.STIST[i]);
    // Each stem is brought to exactly 6 characters before it is appended, because the view below
    // finds entry i at offset 6 * i.
    stems += fixed(s.STISTM[i], 6);
  }
  TopWriter w(unit, write_type, st);
  const auto kept = dim_of(start.size());
  if (!w.integers("SIST", start, kept, "STIST - intertemporal set start positions") ||
      !w.strings("STIM", TextArrayView(stems.data(), start.size(), 6), kept, 6,
                 "STISTM - intertemporal set element stems"))
    return;
  WRSTEL(unit, write_type, sets, true, ignore_postsim, true, st);
  if (trace_failed(st, kTop)) return;
  // Subsets have post-simulation letters of their own, separate from those of the sets, so both
  // tables are filtered under the same flag.
  WRSSMP(unit, write_type, sets, kvtpsi().NSSMP, letters_of(s.SSPOSTSIM), true, ignore_postsim,
         st);
  // Nothing follows that could be skipped, so the call serves only to add this routine to the
  // trace of a failure.
  trace_failed(st, kTop);
}

namespace {

// The closure and choices of the condensed and backsolved variables, in
// variable order, kept while KVSSIM runs.
struct StartWork {
  // The number of condensed and backsolved variables together; the per-variable arrays below have
  // one entry for each of them, in this order.
  int32_t nvar = 0;
  // The sum of the component counts, held at the 32-bit maximum if it would exceed it. It sizes
  // the flag strings of the choices.
  int32_t total_components = 0;
  TextArray names;
  TextArray levels;
  // ncp is the component count of each variable kept; vars is its zero-based place in the full
  // variable tables, which also contain omitted and substituted variables.
  std::vector<int32_t> ncp, vars;
  std::vector<int32_t> exo, endo, shocked;  // counts per variable
  std::vector<int32_t> exo_list, endo_list, shocked_list;
  std::vector<int32_t> cnd, cnd_list;       // cumulatively retained
  std::vector<int32_t> slx, slx_list;       // XAC-retained
  // When false, slx and slx_list stay empty and no SLXR header is written.
  bool xac = false;
};

// The closure of the condensed variables extended to the backsolved ones:
// no exogenous and no shocked components, every component endogenous.
bool extend_closure(StartWork& w, Status& st) {
  const ZXINC1& z = zxinc1();
  const ZXINC5& z5 = zxinc5();
  const ClosureCounts& n = closure_counts();
  // Two indexes run here: v over all variables and k over the condensed ones, because EXCMP,
  // ENDCMP and SHCOMP have entries for condensed variables only. For statuses "cobc" with sizes 2,
  // 5, 3, 4 the variables kept are 0, 2 and 3, the total is 9, and the last one reads entry k = 1
  // of the closure tables. Advancing k for a backsolved variable would give later variables the
  // wrong closure.
  int32_t k = 0;  // condensed variables met
  int64_t total = 0;
  for (int32_t v = 0; v < z.NUMVC; ++v) {
    const char s = count_of(v) < z.VCSTAT.size() ? z.VCSTAT[count_of(v)] : ' ';
    if (s != 'c' && s != 'b') continue;
    // Leaving the loop early is not accepted silently: the size test after the loop turns it into
    // a failure.
    if (count_of(v) >= z.NCP.size() || count_of(v) >= z.VCNAM.size()) break;
    const int32_t ncp = z.NCP[count_of(v)];
    w.vars.push_back(v);
    w.ncp.push_back(ncp);
    total += std::max(ncp, 0);
    if (s == 'c') {
      if (k >= z.NUMCVC || count_of(k) >= z.EXCMP.size() || count_of(k) >= z.ENDCMP.size() ||
          count_of(k) >= z.SHCOMP.size()) {
        fail_internal("E-Storage smaller than its declared size", kTop, st);
        return false;
      }
      w.exo.push_back(z.EXCMP[count_of(k)]);
      w.endo.push_back(z.ENDCMP[count_of(k)]);
      w.shocked.push_back(z.SHCOMP[count_of(k)]);
      ++k;
    } else {
      w.exo.push_back(0);
      // A count equal to the number of components means all of them, so a backsolved variable
      // needs no entries in the endogenous list.
      w.endo.push_back(ncp);
      w.shocked.push_back(0);
    }
  }
  // Fewer variables than NUMVC is normal, since omitted and substituted ones are passed over. It
  // is a failure only when one of the tables is shorter than NUMVC, as the loop then missed
  // variables.
  if (z.NUMVC > 0 && w.vars.size() < count_of(z.NUMVC) &&
      (count_of(z.NUMVC) > z.VCSTAT.size() || count_of(z.NUMVC) > z.NCP.size() ||
       count_of(z.NUMVC) > z.VCNAM.size())) {
    fail_internal("E-Storage smaller than its declared size", kTop, st);
    return false;
  }
  if (count_of(n.nexlst) > z5.EXLST.size() || count_of(n.nendlst) > z5.ENDLST.size() ||
      count_of(n.nshlst) > z5.SHLST.size()) {
    fail_internal("E-Storage smaller than its declared size", kTop, st);
    return false;
  }
  // Only condensed variables have list entries, and they keep their order.
  w.exo_list.assign(z5.EXLST.begin(), z5.EXLST.begin() + n.nexlst);
  w.endo_list.assign(z5.ENDLST.begin(), z5.ENDLST.begin() + n.nendlst);
  w.shocked_list.assign(z5.SHLST.begin(), z5.SHLST.begin() + n.nshlst);
  w.nvar = dim_of(w.vars.size());
  w.total_components = sat32(total);
  // At least one entry is allocated, so the text arrays have storage even when no variable was
  // kept.
  w.names = TextArray(std::max<std::size_t>(w.vars.size(), 1), 15);
  w.levels = TextArray(std::max<std::size_t>(w.vars.size(), 1), 12);
  for (std::size_t i = 0; i < w.vars.size(); ++i) w.names.assign(i, z.VCNAM[count_of(w.vars[i])]);
  // BVCLVN is indexed by place among the condensed and backsolved variables, whereas VCNAM has to
  // be reached through vars. Variables beyond its end keep the initial level text.
  const std::size_t nlev = std::min(w.vars.size(), z.BVCLVN.size());
  for (std::size_t i = 0; i < nlev; ++i) w.levels.assign(i, z.BVCLVN[i]);
  return true;
}

// The argument and set tables the choices read.
ArgumentTables argument_tables() {
  const ZXINC1& z = zxinc1();
  ArgumentTables t;
  t.var_info = true;
  // The BVC tables number the variables as StartWork does, condensed and backsolved together, so
  // they fit the names and counts given to the choices.
  t.vcnind = z.BVCNIN;
  t.vcstn = z.BVCSTN;
  t.set_info = true;
  t.sets = model_set_view();
  return t;
}

// One choice of components among the candidates: from the Command file,
// or at the terminal until at least one component is chosen (asked again
// only in recovery mode).
bool choose(StartWork& w, bool command_file, bool recovery, std::string_view type,
            std::string_view keyword, char deflt, const PointerList& candidates,
            const PointerList& dflt, std::vector<int32_t>& counts, std::vector<int32_t>& list,
            Status& st) {
  // The list gets room for at least one entry per variable, even if the declared limit MMNLI is
  // smaller.
  int32_t mmlist = std::max(zxinc5().MMNLI, w.nvar);
  counts.assign(count_of(std::max(w.nvar, 1)), 0);
  list.assign(count_of(std::max(mmlist, 1)), 0);
  // The choice is stored through result into counts and list, so both have their full size before
  // it is made, and list is cut down only afterwards.
  PointerList result{.counts = counts, .list = list, .nlist = 0};
  const std::size_t flags = count_of(std::max(w.total_components, 1));
  std::string cand(flags, ' '), chosen(flags, ' ');
  std::vector<int32_t> comp(count_of(std::max(w.total_components, 1)) + 1, 0);
  const ArgumentTables t = argument_tables();
  int32_t total = 0;
  if (command_file) {
    std::string desc(80, ' ');
    CMCHSS(type, keyword, deflt, w.nvar, w.names, w.ncp, "MMLIST", candidates, dflt, result,
           total, cand, chosen, "MMCOMP", comp, t, qxcm(), desc, true, w.levels, st);
    if (trace_failed(st, kTop)) return false;
  } else {
    OrderList order;
    const TerminalChoice c{.type = type, .description = keyword, .nvar = w.nvar,
                           .names = w.names, .vncp = w.ncp, .mmlist_name = "MMLIST",
                           .candidates = candidates, .result = &result, .width = 80,
                           .cand_flags = &cand, .chosen_flags = &chosen, .tables = &t,
                           .order = &order};
    // The loop repeats only for an empty choice of cumulatively-retained endogenous components; an
    // empty choice of any other kind is accepted. Without recovery mode an empty answer is an
    // error at once, since a run fed from prepared input could not answer a second time.
    for (;;) {
      CHSS(c, "am1fsLw", total, st);
      if (trace_failed(st, kTop)) return false;
      // The rule hangs on the exact keyword text that start_top passes, so the two wordings must
      // be changed together.
      if (total > 0 || keyword != "cumulatively-retained endogenous") break;
      QXTO1(R"(\n At least one component must be %s)", keyword, 0, st);
      if (trace_failed(st, kTop)) return false;
      if (!recovery) {
        st.set("E-Unexpected input in non-recovery mode");
        PERET(kTop);
        return false;
      }
      QXTO(R"( Please respond again.)", st);
      if (trace_failed(st, kTop)) return false;
    }
  }
  // Later code takes the vector's size as the number of entries, so the unused capacity has to go.
  list.resize(count_of(result.nlist));
  return true;
}

// A list under header on a new CND work file in the "ha" form.
bool write_cnd_file(const StartWork& w, Status& st) {
  KVMEMWF& m = kvmemwf();
  int32_t unit = 0;
  std::string desc = "CNDWKU";
  QXUNI2("new", unit, desc, st);
  if (trace_failed(st, kTop)) return false;
  bool opened = false;
  OPFLPN(unit, sig(m.CDK_name), "new", "unformatted", opened, st);
  if (!opened || st.failed()) {
    // The unit is given back under a separate status, so trouble in doing so cannot replace the
    // report that the file did not open.
    Status ignored;
    QXUNIT("end", unit, ignored);
    st.set("E-Unable to open CND Work file");
    PERET(kTop);
    return false;
  }
  // The unit must be marked as a Header Array file before the first header is written to it.
  QXBAS1_SETQXISHAFILE(unit, true, st);
  TopWriter out(unit, "ha", st);
  bool ok = !st.failed() &&
            out.list("CMND", "Cumulatively-retained endogenous components (condensed+backsolved)",
                     w.nvar, {w.cnd, w.cnd_list});
  if (ok && w.xac)
    ok = out.list("SLXR", "XAC-retained components (condensed+backsolved)", w.nvar,
                  {w.slx, w.slx_list});
  // The file is closed and its unit returned even when writing failed. The separate status keeps
  // the first error in st; a closing error is reported only if the writing succeeded.
  Status closing;
  CLSEQ(unit, "keep", closing);
  QXUNIT("end", unit, closing);
  if (!ok) return false;
  if (closing.failed()) {
    st = closing;
    PERET(kTop);
    return false;
  }
  // The records are set last, so they announce a CND file, and its SLXR header, only once the file
  // has been completely written and closed.
  m.CDK_on = true;
  solution_top_written().slxr = w.xac;
  return true;
}

// The end of a closure analysis: ANCL, the Solution file closed and kept,
// the message naming the case and the fatal status.
void end_closure_analysis(std::string_view type, Status& st) {
  const int32_t unit = run_file_unit(kSolutionFile);
  TopWriter out(unit, type, st);
  const std::string yes = "y";
  // ANCL has to go on before the file is closed; it tells a reader that the endogenous values are
  // not a solution.
  if (!out.strings("ANCL", TextArrayView(yes.data(), 1, 1), 1, 1,
                   "This is an analyse-closure Solution file"))
    return;
  CLSEQ(unit, "keep", st);
  if (trace_failed(st, kTop)) return;
  // The file was closed just above, so its record is changed before the fatal status is set, and
  // keep_solution marks the file as one to retain although the run fails.
  run_file_open(kSolutionFile) = false;
  kvlg1().keep_solution = true;
  // One of two statements leads here; when word1 of KVCLOSPLUSZEROS is off, it was the policy
  // closure analysis.
  const std::string statement = std::string("\"simulation = ") +
                                (ctx().part<KVCLOSPLUSZEROS>().word1 ? "analyse-closure"
                                                                     : "policy-closure-analyse") +
                                " ;\"";
  QXTOG('t', 0, R"(\n \%\% Have now completed the %t case. )",
        R"(\n  Are about to end with a fatal error.)",
        R"(\n  You should be able to load the SL4 and SLC %t.\n%t)", statement,
        "files into Tracivon", " Good luck with sorting out your closure problem!", 0, 0, 0.0f,
        0.0f, st);
  if (trace_failed(st, kTop)) return;
  // This failure is the intended end of a successful analysis: it stops the run before any
  // simulation starts. A caller must not treat it as a fault of the Solution file, which is
  // complete by now.
  st.set("E-Solution contains closure and zero endogenous values");
  PERET(kTop);
}

// One character per component of the nvar variables with ncp components:
// "y" exogenous, "n" endogenous, then "s" for each shocked component.
bool closure_letters(std::span<const int32_t> ncp, int32_t nvar, std::span<const int32_t> exo,
                     std::span<const int32_t> exo_list, std::span<const int32_t> shocked,
                     std::span<const int32_t> shocked_list, std::string& letters, Status& st) {
  int64_t total = 0;
  for (std::size_t v = 0; v < count_of(nvar); ++v) total += std::max(ncp[v], 0);
  const auto npos = sat32(total);
  letters.assign(count_of(npos), ' ');
  // The shock marks are made in a string of their own, because SSLTC also fills the components not
  // listed and would overwrite the "y" and "n" letters. For one variable of 3 components with 1
  // and 3 exogenous and 3 shocked, the strings "yny" and "  s" combine to "yns".
  std::string marks(count_of(npos), ' ');
  SSLTC('y', 'n', exo, exo_list, ncp, npos, nvar, 1, letters, st);
  if (trace_failed(st, kTop)) return false;
  SSLTC('s', ' ', shocked, shocked_list, ncp, npos, nvar, 1, marks, st);
  if (trace_failed(st, kTop)) return false;
  for (std::size_t i = 0; i < letters.size(); ++i)
    if (marks[i] == 's') letters[i] = 's';
  return true;
}

// The base analyse-closure file over the run's condensed variables: its
// closure (exogenous counts and lists) and its shocked components with
// their shocks.
struct BaseClosure {
  FileClosure closure;
  // One count per condensed variable of the base file; the list after it has spare capacity, and
  // nshocked_list says how much of it is used.
  std::vector<int32_t> shocked, shocked_list;
  int32_t nshocked_list = 0;
  // The shock values in the order of the shocked components, variable by variable.
  std::vector<float> shocks;
};

// The base closure over its condensed variables, which must be those of
// the run (ncvc of them, ncp components each).
bool read_base_closure(int32_t unit, std::span<const int32_t> ncp, int32_t ncvc, int32_t mmlist,
                       BaseClosure& b, Status& st) {
  // The largest component count of the run, at least 1, is the limit given for reading the base
  // file's closure.
  int32_t mmcomp = 1;
  for (int32_t c : ncp) mmcomp = std::max(mmcomp, c);
  if (!read_solution_closure(unit, mmcomp, mmlist, b.closure, kTop, st)) return false;
  // The number of variables is compared first because the comparison of component counts below
  // reads as many entries from the base file's table as the run has variables.
  if (b.closure.nvar != ncvc) {
    fail_internal("E-KCVC/NUMCVC problem", kTop, st);
    return false;
  }
  if (std::equal(ncp.begin(), ncp.end(), b.closure.ncp.begin())) return true;
  st.set("E-Base analyse-closure file is not for this closure's variables");
  PERET(kTop);
  return false;
}

// The base file's shocked components over its condensed and backsolved
// variables (kinds: their letters, in order), kept for the nc condensed
// ones (only they are shocked), and their shocks.
bool read_base_shocks(int32_t unit, std::string_view kinds, std::size_t nc, int32_t mmlist,
                      int32_t mmshk, BaseClosure& b, Status& st) {
  const auto nbvc = dim_of(kinds.size());
  TextArray bnames(count_of(std::max(nbvc, 1)), 15);
  std::vector<int32_t> bncp(count_of(std::max(nbvc, 1))), bshocked(bncp.size());
  b.shocked_list.assign(count_of(std::max(mmlist, 1)), 0);
  int32_t largest = 0, kbvc = 0;
  RDVARS(unit, true, "ha", std::max(nbvc, 1), "NUMBVC", largest, kbvc,
         TextArraySpan(bnames.entry(0), bnames.size(), 15), bncp, st);
  if (trace_failed(st, kTop)) return false;
  // The base file must have as many condensed and backsolved variables as the run, because the
  // run's status letters are used to tell which of its entries are condensed.
  if (kbvc != nbvc) {
    fail_internal("E-KBVC/NUMBVC problem", kTop, st);
    return false;
  }
  RPTRD(unit, "SHCK", true, "ha", nbvc, bncp, bshocked, b.nshocked_list, mmlist, "MMLIST",
        b.shocked_list, st);
  if (trace_failed(st, kTop)) return false;
  b.shocked.assign(std::max<std::size_t>(nc, 1), 0);
  int64_t nbase = 0;
  // With kinds "cbc" and shocked counts 2, 0, 1 the counts kept are 2, 1 and nbase is 3. The
  // component list needs no such filtering: backsolved variables are never shocked and so have no
  // entries in it.
  for (std::size_t v = 0, k = 0; v < kinds.size(); ++v) {
    if (kinds[v] != 'c') continue;
    if (k < nc) b.shocked[k++] = bshocked[v];
    nbase += std::max(bshocked[v], 0);
  }
  // The capped total is tested against the limit first; a sum too large for 32 bits thus still
  // fails the test instead of wrapping to a small number, and the casts below are reached only
  // with a total within the limit.
  INCPAR(sat32(nbase), mmshk, "MMSHK", st);
  if (trace_failed(st, kTop)) return false;
  b.shocks.assign(count_of(std::max(static_cast<int32_t>(nbase), 1)), 0.0f);
  // With no shocks in the base closure there is nothing to fetch, and SHOC is not looked for.
  if (nbase > 0) {
    std::string long_name;
    GETRMC(unit, "SHOC", b.shocks, static_cast<int32_t>(nbase), 1, static_cast<int32_t>(nbase),
           1, long_name, st);
    if (trace_failed(st, kTop)) return false;
  }
  return true;
}

// The new shocks of the policy closure: per condensed variable the count
// of its shocked components, the list of those of partly shocked ones, and
// the shocks in order.
struct PolicyShocks {
  std::vector<int32_t> counts, list;
  std::vector<float> values;
};

// Component by component from the letters of the current and the base
// closure ("y" exogenous, "n" endogenous, "s" shocked): a component shocked
// now keeps its shock, or takes 222 (endogenous in the base) or 333
// (shocked in the base); one exogenous now and not in the base takes the
// base's shock, or 111 (endogenous in the base).
PolicyShocks policy_shocks(std::span<const int32_t> ncp, std::string_view current,
                           std::string_view base, std::span<const float> shocks,
                           std::span<const float> base_shocks) {
  PolicyShocks out;
  out.counts.assign(ncp.size(), 0);
  std::vector<int32_t> comps;
  // p counts components across all variables, cs the shocks met in the current closure and bs
  // those met in the base. Take one variable of 3 components, current letters "sny", base "yns",
  // current shocks 5 and base shocks 7: component 1 keeps 5, component 2 is endogenous now and
  // gets none, component 3 takes the base's 7. The result is count 2, list 1, 3 and values 5, 7.
  std::size_t p = 0, cs = 0, bs = 0;
  for (std::size_t v = 0; v < ncp.size(); ++v) {
    comps.clear();
    for (int32_t j = 1; j <= ncp[v]; ++j, ++p) {
      const char c = current[p], b = base[p];
      bool shocked = false;
      float value = 0.0f;
      if (c == 's') {
        shocked = true;
        value = b == 'n' ? 222.0f : b == 's' ? 333.0f : shocks[std::min(cs, shocks.size() - 1)];
      } else if (c == 'y' && b != 'y') {
        shocked = true;
        value = b == 'n' ? 111.0f : base_shocks[std::min(bs, base_shocks.size() - 1)];
      }
      // Both counters advance on every shocked letter of their own closure, even where 222 or 333
      // was used or the component is now endogenous. Otherwise later components would pick up the
      // shock of an earlier one.
      if (c == 's') ++cs;
      if (b == 's') ++bs;
      if (!shocked) continue;
      comps.push_back(j);
      out.values.push_back(value);
    }
    out.counts[v] = dim_of(comps.size());
    // A fully shocked variable is described by its count alone, so its component numbers are left
    // out; its values are still in the shock list.
    if (out.counts[v] > 0 && out.counts[v] < ncp[v])
      out.list.insert(out.list.end(), comps.begin(), comps.end());
  }
  return out;
}

}  // namespace

void policy_closure_shocks(int32_t base_unit, Status& st) {
  ZXINC1& z1 = zxinc1();
  ZXINC5& z5 = zxinc5();
  ClosureCounts& n = closure_counts();
  const int32_t ncvc = z1.NUMCVC;
  const std::size_t nc = count_of(ncvc);
  // The working limits are the smaller of the declared limit and the storage really there, so a
  // list that passes the later tests also fits its array.
  const int32_t mmlist = std::min(z5.MMNLI, dim_of(z5.SHLST.size()));
  const int32_t mmshk = std::min(z5.MMNSH, dim_of(z5.SHOCK.size()));
  // The spans built below trust these counts, so they are tested against the storage first.
  if (ncvc < 0 || z1.CVCNCP.size() < nc || z1.EXCMP.size() < nc || z1.SHCOMP.size() < nc ||
      count_of(n.nexlst) > z5.EXLST.size() || count_of(n.nshlst) > z5.SHLST.size() ||
      count_of(n.TSHOCK) > z5.SHOCK.size())
    return fail_internal("E-Storage smaller than its declared size", kTop, st);
  const std::span<const int32_t> ncp(z1.CVCNCP.data(), nc);
  std::string current;
  if (!closure_letters(ncp, ncvc, z1.EXCMP, {z5.EXLST.data(), count_of(n.nexlst)}, z1.SHCOMP,
                       {z5.SHLST.data(), count_of(n.nshlst)}, current, st))
    return;

  // The condensed and backsolved variables of the run, in order.
  std::string kinds;
  // The same selection and order as in extend_closure, which is what lets the base file's entries
  // be matched by position.
  for (std::size_t v = 0; v < count_of(z1.NUMVC) && v < z1.VCSTAT.size(); ++v)
    if (z1.VCSTAT[v] == 'c' || z1.VCSTAT[v] == 'b') kinds += z1.VCSTAT[v];

  BaseClosure b;
  if (!read_base_closure(base_unit, ncp, ncvc, mmlist, b, st) ||
      !read_base_shocks(base_unit, kinds, nc, mmlist, mmshk, b, st))
    return;
  std::string base;
  if (!closure_letters(ncp, ncvc, b.closure.exo,
                       {b.closure.exo_list.data(), count_of(b.closure.nexo)}, b.shocked,
                       {b.shocked_list.data(), count_of(b.nshocked_list)}, base, st))
    return;

  // The new shocks are built entirely in separate storage, because the old ones are still being
  // read. The shared records change only after every read and limit test has succeeded, so a
  // failure leaves the run's closure as it was.
  const PolicyShocks shocks = policy_shocks(ncp, current, base, z5.SHOCK, b.shocks);
  // The copies below do no checking of their own, so both lengths have to pass their limits first.
  INCPAR(dim_of(shocks.values.size()), mmshk, "MMSHK", st);
  if (trace_failed(st, kTop)) return;
  INCPAR(dim_of(shocks.list.size()), mmlist, "MMLIST", st);
  if (trace_failed(st, kTop)) return;
  std::copy(shocks.counts.begin(), shocks.counts.end(), z1.SHCOMP.begin());
  std::copy(shocks.list.begin(), shocks.list.end(), z5.SHLST.begin());
  std::copy(shocks.values.begin(), shocks.values.end(), z5.SHOCK.begin());
  // The two totals change together with the arrays; extend_closure and start_top use them to
  // decide how much of the list and the shocks is valid.
  n.nshlst = dim_of(shocks.list.size());
  n.TSHOCK = dim_of(shocks.values.size());
}

namespace {

// Opens the base analyse-closure file: the Command file's statement
// "base analyse-closure file = <name> ;" ("<cmf>" replaced, the Solution
// suffix put in place of one already there), or a name asked for.
bool open_base_file(bool command_file, int32_t& unit, Status& st) {
  // The unit is handed back even when the opening fails, so that the caller can release it.
  bool opened = false;
  if (command_file) {
    bool found = false;
    std::string name(1024, ' ');
    word_statement("base analyse-closure file =", 5, found, name, qxcm(), st);
    if (trace_failed(st, kTop)) return false;
    // The form of statement expected is shown before the failure is set, so the user sees what to
    // add to the Command file.
    if (!found) {
      QXTO2(R"( \%\% Expect statement of the form %t)",
            R"(but did not find one on the Command file.)", "base analyse-closure file = * ;", "",
            0, 0, st);
      if (trace_failed(st, kTop)) return false;
      st.set("E-Base analyse-closure file not specified");
      PERET(kTop);
      return false;
    }
    if (!open_named_old_file(name, "sln", "BASSLU", unit, opened, kTop, st)) return false;
  } else {
    std::string desc = "BASSLU";
    QXUNI2("new", unit, desc, st);
    if (trace_failed(st, kTop)) return false;
    std::string suffix(20, ' ');
    int32_t length = 0;
    QXSUF("sln", suffix, length, st);
    if (trace_failed(st, kTop)) return false;
    std::string full(1024, ' ');
    int32_t width = 0, full_length = 0;
    // The suffix buffer is padded to 20 characters, so only its first length characters are passed
    // as the suffix.
    OPSFL(unit, false, "", "old", "unformatted", true, suffix.substr(0, count_of(length)), false,
          "", 0, width, full, full_length, false, opened, st);
    if (trace_failed(st, kTop)) return false;
    if (opened) QXBAS1_SETQXISHAFILE(unit, true, st);
    if (trace_failed(st, kTop)) return false;
  }
  if (opened) return true;
  st.set("E-Cannot open Base analyse-closure file");
  PERET(kTop);
  return false;
}

// The shocks held on the shock work file (group "SHOC") read back.
bool shocks_from_work_file(Status& st) {
  ZXINC5& z5 = zxinc5();
  const int32_t swk = kvun1().swkun;
  // The work file was written earlier in the run, so it is rewound before the search for the
  // group; the values are read from the place where POSFIL stops.
  QXREW(swk, st);
  if (trace_failed(st, kTop)) return false;
  std::string work(4, ' ');
  POSFIL(swk, "SHOC", work, st);
  if (trace_failed(st, kTop)) return false;
  int32_t nread = 0;
  const int32_t mmshk = std::min(z5.MMNSH, dim_of(z5.SHOCK.size()));
  R1R1BD(swk, mmshk, "MMSHK", z5.SHOCK, 1, nread, "    ", work, st);
  if (trace_failed(st, kTop)) return false;
  // The number of values read becomes the total of shocks, replacing whatever count was there.
  closure_counts().TSHOCK = nread;
  return true;
}

// The shocks of the policy closure against the base analyse-closure file,
// which is closed (and its unit given back) whatever happened.
bool shocks_from_base_file(bool command_file, Status& st) {
  int32_t base = 0;
  // A failure to open is already in st, so the common return below covers the opening, the new
  // shocks and an earlier failure alike.
  const bool opened = open_base_file(command_file, base, st);
  if (opened) policy_closure_shocks(base, st);
  close_named_file(base, opened);
  return !st.failed();
}

// The XAC-retained components, when more than one multi-step calculation
// is made: chosen, or the cumulatively-retained endogenous ones.
bool choose_xac_retained(StartWork& w, bool command_file, bool recovery,
                         const PointerList& endogenous, Status& st) {
  // A nonzero debug option 1 brings in the XAC choice even for a single calculation. When the
  // choice is not needed the function still succeeds, with w.xac left false.
  if (cpin1().user_calculations <= 1 && debg(1) == 0) return true;
  w.xac = true;
  if (command_file || kvpf1().select_xac_later) {
    std::vector<int32_t> none{0};
    // Giving each variable its full component count offers every component as a candidate, and for
    // that an empty list is enough. The endogenous components are the default.
    PointerList every{.counts = w.ncp, .list = none, .nlist = 0};
    return choose(w, command_file, recovery, "all", "XAC-retained", 'd', every, endogenous,
                  w.slx, w.slx_list, st);
  }
  // Without a choice the retained components are all the endogenous ones, copied from the extended
  // closure and thus including the backsolved variables. The total is worked out only to be
  // echoed.
  w.slx = w.endo;
  w.slx_list = w.endo_list;
  int32_t total = 0;
  for (int32_t c : w.slx) total += std::max(c, 0);
  QXTO2I(R"(\n  Total number (of components) chosen to)", R"(\n   be XAC-retained is %i.\n)",
         total, 0, st);
  return !trace_failed(st, kTop);
}

// SMND: "y" for a condensed variable with an endogenous or shocked
// component.
void mark_moving_variables() {
  ZXINC1& z = zxinc1();
  // k steps through the condensed variables while v covers all of them, as in extend_closure.
  // Statuses "cbc" with endogenous counts 0, 2 and no shocks give "nny": the first variable is
  // wholly exogenous and unshocked, the backsolved one is not marked, the last can move.
  int32_t k = 0;
  for (std::size_t v = 0; v < count_of(z.NUMVC) && v < z.SMND.size(); ++v) {
    const bool condensed = z.VCSTAT[v] == 'c';
    bool moves = false;
    if (condensed) {
      moves = z.ENDCMP[count_of(k)] > 0 || z.SHCOMP[count_of(k)] > 0;
      ++k;
    }
    z.SMND[v] = moves ? 'y' : 'n';
  }
}

// Steps of "all" and "notstss" once the entry checks passed.
void start_top(bool all, bool shocks_on_file, char cum_answer, const SimulationStartInputs& in,
               Status& st) {
  const std::string type = qxbas1().solution_write_type;
  const int32_t unit = run_file_unit(kSolutionFile);
  bool recovery = false, command_file = false;
  QXREC(recovery, st);
  QXCMDF(command_file, st);
  if (trace_failed(st, kTop)) return;
  ZXINC5& z5 = zxinc5();
  ClosureCounts& counts = closure_counts();
  // The work file comes first, because the policy closure starts from the current shocks in memory
  // and replaces them. Both must be done before extend_closure copies the shocked counts and
  // lists, or the file would show the old closure.
  if (shocks_on_file && !shocks_from_work_file(st)) return;
  if (ctx().part<KVANALPOLCLOSURE>().word1 && !shocks_from_base_file(command_file, st)) return;

  // KVBVC1 comes before the extension and the choices, which read the BVC tables of levels,
  // argument counts and set numbers.
  KVBVC1(st);
  if (trace_failed(st, kTop)) return;
  StartWork w;
  if (!extend_closure(w, st)) return;

  // The cumulatively-retained endogenous components.
  PointerList endogenous{.counts = w.endo, .list = w.endo_list, .nlist = dim_of(w.endo_list.size())};
  if (command_file) {
    QXTO1(R"(\n CUMULATIVELY-RETAINED ENDOGENOUS\n%s\n)", "--------------------------------", 0,
          st);
    if (trace_failed(st, kTop)) return;
  }
  if (!choose(w, command_file, recovery, "endogenous", "cumulatively-retained endogenous", 'a',
              endogenous, endogenous, w.cnd, w.cnd_list, st))
    return;

  // The verbal description.
  if (command_file) {
    PLVDCF(qxcm(), in.how, st);
  } else {
    VBDSC(in.how, st);
  }
  if (trace_failed(st, kTop)) return;

  if (!choose_xac_retained(w, command_file, recovery, endogenous, st)) return;

  // Either kind of closure analysis writes the zero solution and ends the run below.
  const bool analysis =
      ctx().part<KVCLOSPLUSZEROS>().word1 || ctx().part<KVANALPOLCLOSURE>().word1;
  // The lists refer to the vectors of w and to the shared shock array, so neither may change until
  // the top has been written.
  const SolutionTop top{.model_name = in.model_name,
                        .version = in.version,
                        .model_id = in.model_id,
                        .nvar = w.nvar,
                        .names = w.names,
                        .ncp = w.ncp,
                        .exogenous = {w.exo, w.exo_list},
                        .endogenous = {w.endo, w.endo_list},
                        .shocked = {w.shocked, w.shocked_list},
                        .cumulative = {w.cnd, w.cnd_list},
                        .u_parameter = kvpf1().u_parameter,
                        .shocks = std::span<const float>(z5.SHOCK).first(
                            std::min(count_of(counts.TSHOCK), z5.SHOCK.size())),
                        .cum_answer = cum_answer,
                        .subtotals = kvsubt1(),
                        .closure_analysis = analysis};
  write_solution_top(unit, type, top, st);
  if (trace_failed(st, kTop)) return;
  // The flag is set only after complete success; KVSSIM uses it to refuse a second top on the same
  // file.
  solution_top_written().top = true;
  // Before the third post-simulation pass the post-simulation sets are not yet known, so they are
  // left out.
  const bool ignore_postsim = !kvpostsim1().pass3;
  // "notstss" leaves the sets out here; a later call with "juststss" writes them.
  if (all) {
    write_solution_sets(unit, type, ignore_postsim, st);
    if (trace_failed(st, kTop)) return;
    solution_top_written().sets = true;
  }
  ZXINC1& z = zxinc1();
  KVWCVA('b', unit, type, z.NUMVC, letters_of(z.VCSTAT), z.VCNIND, z.VCSTN, z.VCLB,
         ignore_postsim, model_set_view(), st);
  if (trace_failed(st, kTop)) return;
  mark_moving_variables();
  // The analysis leaves here with its fatal status, so no CND work file is made for it.
  if (analysis) return end_closure_analysis(type, st);
  // The result can be dropped because a failure is also in st, which the caller tests.
  write_cnd_file(w, st);
}

}  // namespace

void KVSSIM(std::string_view action, bool shocks_on_file, char cum_answer,
            const SimulationStartInputs& in, Status& st) {
  // "all" writes the top and the sets, "notstss" the top without the sets, and "juststss" the sets
  // alone. Any other word is an internal error.
  const bool all = action == "all";
  const bool just_sets = action == "juststss";
  if (!all && !just_sets && action != "notstss")
    return fail_internal("E-Unexpected ACTION:" + std::string(action), kTop, st);
  SolutionTopWritten& written = solution_top_written();
  if (!just_sets) {
    // The accurate run of a complementarity simulation keeps the top the
    // approximate run wrote.
    if (cplog1().accurate_run) return;
    // An approximate run writes the top once; being asked for it again while a step is redone
    // means the caller's sequence is wrong.
    if (cplog1().approximate_run && cplog2().redoing_step)
      return fail_internal("E-Expect CPRDOS false here", kTop, st);
    // Sets already on the file rule out "all" but not "notstss", which does not write them.
    if (written.top || (all && written.sets))
      return fail_internal("E-Top of Solution file written twice", kTop, st);
    return start_top(all, shocks_on_file, cum_answer, in, st);
  }
  // "juststss" tests only the sets flag and does not require that the top was written by this
  // routine.
  if (written.sets) return fail_internal("E-Top of Solution file written twice", kTop, st);
  // The post-simulation sets are written once they are known, on the
  // third post-simulation pass.
  write_solution_sets(kvun1().slnun, qxbas1().solution_write_type, !kvpostsim1().pass3, st);
  if (trace_failed(st, kTop)) return;
  // Set only after success, so that a later request for the sets is refused exactly when they are
  // on the file.
  written.sets = true;
}

}  // namespace morvick
