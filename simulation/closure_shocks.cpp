/*
 * Prepares the tables of a simulation run and loads its closure and shocks. KVPREQ computes object
 * sizes first, because KVRCBF turns those sizes into start positions and totals, which are then
 * checked against the matrix dimensions. KVCVC and KVBVC1 pick out variables by status letter, and
 * KVRESL fills the shared unit tables and the closure counts from the shock work file. Failures
 * travel through the Status argument, so each step is followed by a test before its results are
 * used.
 */
#include "simulation/closure_shocks.h"

#include <algorithm>
#include <array>
#include <string>

#include "datafiles/chunk_records.h"
#include "datafiles/header_records.h"
#include "datafiles/real_finders.h"
#include "runenv/error_reports.h"
#include "runenv/file_open.h"
#include "runenv/messages.h"
#include "runenv/positions.h"
#include "runenv/run_control.h"
#include "runenv/text_helpers.h"
#include "simulation/component_lists.h"
#include "simulation/header_echo.h"
#include "tables/model_tables.h"
#include "tables/object_sizes.h"
#include "tables/run_sizes.h"

namespace morvick {

namespace {

// Start positions of one kind of object, and their total.
bool starts(int32_t n, std::span<const int32_t> sizes, std::span<const char> status,
            std::span<int32_t> before, int32_t& total) {
  // Running sum in which an object that is not condensed takes no room. Sizes 3, 5, 2 with status
  // c, b, c give before = 0, 3, 3 and a total of 3 + 2 = 5.
  if (n >= 1) before[0] = 0;
  for (int32_t i = 1; i < n; ++i)
    before[count_of(i)] = before[at(i)] + (status[at(i)] == 'c' ? sizes[at(i)] : 0);
  if (n >= 1 && status[at(n)] == 'c') {
    total = before[at(n)] + sizes[at(n)];
    return true;
  }
  if (n >= 2) {
    total = before[at(n)];
    return true;
  }
  // total is not assigned on this path, so the caller must not use it.
  return false;
}

}  // namespace

void KVBPRE(const PreliminaryReset& r, Status& st) {
  constexpr std::string_view kMe = "KVBPRE";
  // The sign tests come first because a negative count would turn into a huge unsigned one in the
  // comparisons after them. csdim must hold seven columns of csdim_rows entries. Nothing has been
  // reset yet when this fails.
  if (r.ncoef < 0 || r.nsubsets < 0 || count_of(r.ncoef) > r.letters.size() ||
      count_of(r.ncoef) > r.cswkst.size() || count_of(r.ncoef) > r.csnind.size() ||
      r.csdim_rows < r.ncoef || static_cast<std::size_t>(r.csdim_rows) * 7 > r.csdim.size() ||
      count_of(r.nsubsets) > r.map_starts.size())
    return fail_internal("E-Storage smaller than its declared size", kMe, st);
  kvtpri().real_length = 0;
  kvtpri().integer_length = 0;
  kvtpsi().NSSMP = 0;
  for (int32_t c = 0; c < r.ncoef; ++c) {
    r.cswkst[count_of(c)] = r.letters[count_of(c)] == 'y' ? 0 : -1;
    // The argument count is limited to 0..7 so that it matches the seven slots written below.
    const int32_t nind = std::clamp(r.csnind[count_of(c)], 0, 7);
    // With csdim_rows = 10, coefficient index c = 2 has its slots at 2, 12, 22 and so on. Two
    // arguments give -1, -1, 1, 1, 1, 1, 1.
    for (int32_t k = 0; k < 7; ++k)
      r.csdim[count_of(c) + static_cast<std::size_t>(r.csdim_rows) * count_of(k)] =
          k < nind ? -1 : 1;
  }
  std::fill_n(r.map_starts.begin(), r.nsubsets, 0);
}

void KVRCBF(int32_t numvc, std::span<const int32_t> ncp, std::span<const char> vcstat,
            int32_t numeq, std::span<const int32_t> neq, std::span<const char> eqstat,
            std::span<int32_t> colbf, std::span<int32_t> rowbf, int32_t& ncol, int32_t& nrow,
            Status& st) {
  constexpr std::string_view kMe = "KVRCBF";
  // The smallest of the three spans sets the limit, as starts indexes all of them by the same
  // object number.
  if (numvc < 0 || numeq < 0 ||
      count_of(numvc) > std::min({ncp.size(), vcstat.size(), colbf.size()}) ||
      count_of(numeq) > std::min({neq.size(), eqstat.size(), rowbf.size()}))
    return fail_internal("E-Storage smaller than its declared size", kMe, st);
  // Columns come before rows, so ncol is already set when the equations fail.
  if (!starts(numvc, ncp, vcstat, colbf, ncol))
    return fail_internal("E-No vectors in condensed system", kMe, st);
  if (!starts(numeq, neq, eqstat, rowbf, nrow))
    return fail_internal("E-No equations in condensed system", kMe, st);
}

void KVPREQ(const CondensedObjects& vars, const CondensedObjects& eqs,
            const SetTableView& set_table, int32_t mmncol, int32_t mmnrow, int32_t& ncol,
            int32_t& nrow, Status& st) {
  constexpr std::string_view kMe = "KVPREQ";
  // The sizes must be filled before KVRCBF is called, which reads vars.sizes and eqs.sizes as its
  // input.
  KVOBSZ(vars.n, vars.nind, vars.sets, vars.flags, set_table, vars.sizes, st);
  if (trace_failed(st, kMe)) return;
  KVOBSZ(eqs.n, eqs.nind, eqs.sets, eqs.flags, set_table, eqs.sizes, st);
  if (trace_failed(st, kMe)) return;
  KVRCBF(vars.n, vars.sizes, vars.status, eqs.n, eqs.sizes, eqs.status, vars.before, eqs.before,
         ncol, nrow, st);
  if (trace_failed(st, kMe)) return;
  // Each check writes its own report; both are made before failing.
  bool small = false;
  INCPAR(nrow, mmnrow, "MMNROW", st);
  // The failure is kept in small and the status cleared, so that the column check starts from a
  // clean status and can still make its own report.
  if (st.failed()) {
    small = true;
    st.clear();
  }
  INCPAR(ncol, mmncol, "MMNCOL", st);
  if (st.failed()) {
    small = true;
    st.clear();
  }
  if (!small) return;
  // Reached when one or both checks failed; the single failure raised here stands for both.
  QXTO1(R"(\n \%\% At least one of the parameters MMNROW,MMNCOL %s)",
        "has a value which is too small.", 0, st);
  fail_traced("E-At least one of MMNROW,MMNCOL is too small", kMe, st);
}

void KVCVC(char action, int32_t numvc, TextArrayView vcnam, std::span<const int32_t> ncp,
           std::span<const char> vcstat, int32_t expected, TextArraySpan names,
           std::span<int32_t> counts, Status& st) {
  constexpr std::string_view kMe = "KVCVC";
  if (action != 'c' && action != 'b') return fail_internal("E-Unexpected ACTION", kMe, st);
  if (numvc < 0 || count_of(numvc) > std::min({vcnam.size(), ncp.size(), vcstat.size()}))
    return fail_internal("E-Storage smaller than its declared size", kMe, st);
  int32_t n = 0;
  for (int32_t v = 0; v < numvc; ++v) {
    const char s = vcstat[count_of(v)];
    // Action 'b' widens the choice from status 'c' to 'c' and 'b'; other status letters are passed
    // over.
    if (s != 'c' && !(action == 'b' && s == 'b')) continue;
    // Entries beyond the room in names or counts are not stored but are still counted. With room
    // for 2 and 3 matches, n becomes 3, so the test against expected sees the true number.
    if (count_of(n) < names.size() && count_of(n) < counts.size()) {
      names.assign(count_of(n), vcnam[count_of(v)]);
      counts[count_of(n)] = ncp[count_of(v)];
    }
    ++n;
  }
  TSTEQI(n, expected, "E 1 100", st);
  if (st.failed()) PERETM(kMe, st);
}

void KVBVC1(Status& st) {
  constexpr std::string_view kMe = "KVBVC1";
  ZXINC1& z = zxinc1();
  // The declared limit is capped by the real length of BVCSTN, so the copy below cannot run past
  // the vector.
  const std::size_t room = std::min(static_cast<std::size_t>(z.DBVCSTN), z.BVCSTN.size());
  int32_t pos = 0;   // first argument set of the variable in VCSTN
  int32_t nb = 0;    // entries of BVCNIN
  std::size_t ns = 0;  // entries of BVCSTN
  // pos and ns move at different rates, as VCSTN holds the sets of every variable and BVCSTN only
  // those of the selected ones. With argument counts 2, 1, 3 and only the middle variable not
  // selected, the last copy goes from offset 3 to offset 2.
  for (int32_t v = 0; v < z.NUMVC; ++v) {
    const int32_t nind = z.VCNIND[count_of(v)];
    const char s = z.VCSTAT[count_of(v)];
    if (s == 'c' || s == 'b') {
      if (count_of(nb) >= z.BVCNIN.size())
        return fail_internal("E-Storage smaller than its declared size", kMe, st);
      z.BVCNIN[count_of(nb++)] = nind;
      if (nind < 0 || ns + count_of(nind) > room) return fail_internal("E-DBVCSN error", kMe, st);
      if (count_of(pos) + count_of(nind) > z.VCSTN.size())
        return fail_internal("E-Storage smaller than its declared size", kMe, st);
      std::copy_n(z.VCSTN.begin() + pos, nind, z.BVCSTN.begin() + static_cast<std::ptrdiff_t>(ns));
      ns += count_of(nind);
    }
    // Advanced for skipped variables too, otherwise later ones would copy the wrong sets. A
    // negative count moves nothing.
    pos += std::max(nind, 0);
  }
}

void KVRESL(int32_t unit, float& u_parameter, Status& st) {
  constexpr std::string_view kMe = "KVRESL";
  QXTO(R"( [Reading closure and shock information.])", st);
  if (trace_failed(st, kMe)) return;
  // A local object, so it stays in force until the function returns by whichever path.
  HeaderEchoOff echo(st);
  if (trace_failed(st, kMe)) return;

  ZXINC1& z1 = zxinc1();
  ZXINC5& z5 = zxinc5();
  ClosureCounts& n = closure_counts();
  const int32_t nvar = z1.NUMCVC;
  const std::size_t nv = count_of(std::max(nvar, 0));
  if (nvar < 0 || nv > z1.CVCNCP.size() || nv > z1.EXCMP.size() || nv > z1.ENDCMP.size() ||
      nv > z1.SHCOMP.size())
    return fail_internal("E-Storage smaller than its declared size", kMe, st);
  // The three lists share one limit, so it is cut to the shortest of them. A negative MMNLI
  // becomes 0.
  const int32_t mmlist = std::clamp<int32_t>(
      z5.MMNLI, 0,
      static_cast<int32_t>(std::min({z5.EXLST.size(), z5.ENDLST.size(), z5.SHLST.size()})));
  const std::span<const int32_t> ncp(z1.CVCNCP.data(), nv);
  // The members are references, so reading through a List writes straight into the unit tables and
  // closure counts.
  struct List {
    std::string_view header;
    std::vector<int32_t>& counts;
    std::vector<int32_t>& list;
    int32_t& used;
  };
  const std::array<List, 3> lists{{{"OREX", z1.EXCMP, z5.EXLST, n.nexlst},
                                   {"ORND", z1.ENDCMP, z5.ENDLST, n.nendlst},
                                   {"SHCK", z1.SHCOMP, z5.SHLST, n.nshlst}}};
  for (const List& l : lists) {
    RPTRD(unit, l.header, true, "ha", nvar, ncp, std::span<int32_t>(l.counts.data(), nv), l.used,
          mmlist, "MMLIST", std::span<int32_t>(l.list.data(), count_of(mmlist)), st);
    if (trace_failed(st, kMe)) return;
  }
  // TSHOCK is the sum of the shocked components. Counts 2, 0, 3 give 5, and the shock record must
  // then hold 5 values.
  INTTOT(nvar, nvar, std::span<const int32_t>(z1.SHCOMP.data(), nv), n.TSHOCK, st);
  if (trace_failed(st, kMe)) return;

  // The search for "SHOC" starts from the beginning of the file, independent of where the pointer
  // lists left the position.
  QXREW(unit, st);
  if (trace_failed(st, kMe)) return;
  std::string work(4, ' ');
  POSFIL(unit, "SHOC", work, st);
  if (trace_failed(st, kMe)) return;
  const int32_t mmshk = std::clamp<int32_t>(z5.MMNSH, 0, static_cast<int32_t>(z5.SHOCK.size()));
  int32_t nread = 0;
  R1R1BD(unit, mmshk, "MMSHK", z5.SHOCK, 1, nread, "    ", work, st);
  if (trace_failed(st, kMe)) return;
  // The lists and the values are stored separately in the file; a different count would pair
  // values with the wrong components.
  if (nread != n.TSHOCK) return fail_internal("E-N1/TSHOCK problem", kMe, st);

  // From the start: the header search must not walk the plain records of
  // the shock values.
  QXREW(unit, st);
  if (trace_failed(st, kMe)) return;
  std::array<float, 1> u{};
  std::string long_name(70, ' ');
  GETRMC(unit, "UVAL", u, 1, 1, 1, 1, long_name, st);
  if (trace_failed(st, kMe)) return;
  // Assigned last, so the caller's value is untouched if an earlier step fails.
  u_parameter = u[0];
}

}  // namespace morvick
