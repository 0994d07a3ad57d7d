// Three phases of the run set-up: the model's counts and every model table
// allocated from them (run_setup_tables), the stamps of the auxiliary
// files (run_setup_stamps) and the tables loaded from the auxiliary table
// file (run_setup_model_tables).
#include "includes/run_setup.h"

#include <algorithm>
#include <array>
#include <limits>
#include <span>
#include <string>

#include "cmdfile/auxiliary_files.h"
#include "datafiles/record_checks.h"
#include "includes/run_setup_calls.h"
#include "runenv/allocation.h"
#include "runenv/error_reports.h"
#include "runenv/run_records.h"
#include "runenv/text_helpers.h"
#include "solution/run_files.h"
#include "tables/main_records.h"
#include "tables/model_tables.h"
#include "tables/pass_flags.h"
#include "tables/run_file_records.h"
#include "tables/set_expressions.h"
#include "tables/stores.h"

namespace morvick {

namespace {

constexpr int64_t kLargestSize = std::numeric_limits<int32_t>::max();

// One table size: at least 1; a size beyond 32 bits is reported as
// insufficient memory.
bool table_size(int64_t n, int32_t& size) {
  if (n > kLargestSize) {
    QXAERR(iostat_no_memory(), errmes());
    return false;
  }
  size = n < 1 ? 1 : static_cast<int32_t>(n);
  return true;
}

// The position of each coefficient in the statements, MMNCS entries.
bool allocate_cspos() {
  ZXINC1& z = zxinc1();
  try {
    make_array(z.CSPOS, z.MMNCS);
    return true;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  z.CSPOS.clear();
  QXAERR(iostat_no_memory(), errmes());
  return false;
}

}  // namespace

SpareRows spare_rows(const ExtraCounts& x, bool no_spare_fifty) {
  SpareRows s;
  const int64_t fifty = no_spare_fifty ? 0 : 50;
  const int64_t shown = 7 * (static_cast<int64_t>(x.writes) + x.displays);
  s.sets = shown + fifty;
  s.subsets = shown + fifty;
  s.statements = s.sets + s.subsets;
  return s;
}

Next allocate_model_tables() {
  Status& st = errmes();
  SetupCalls& call = setup_calls();
  SetupRecord& r = setup_record();
  const AuxiliaryHead& h = r.head;
  const ExtraCounts& x = r.extra;
  const SpareRows& s = r.spare;
  const bool equations = h.flag(2);
  const bool simulation = r.doing_simulation;
  // A size beyond 32 bits is the main program's own error; a failing
  // allocator has reported its own failure.
  bool too_large = false;
  auto size = [&](int64_t wanted, int32_t& n) {
    too_large = !table_size(wanted, n);
    return !too_large;
  };
  auto one = [&](const Call<Allocator>& allocate, int64_t wanted) {
    int32_t n = 0;
    if (!size(wanted, n)) return false;
    allocate(n, st);
    return !st.failed();
  };
  auto by_action = [&](const Call<ActionAllocator>& allocate, int64_t wanted) {
    int32_t n = 0;
    if (!size(wanted, n)) return false;
    allocate('p', n, st);
    return !st.failed();
  };
  auto occurrences = [&] {
    int32_t n1 = 0, n2 = 0;
    if (!size(equations ? h.DEqOccInfo : 1, n1) || !size(equations ? h.DVcOccInfo : 1, n2))
      return false;
    call.ZXINC1_ALLOCCINFO(n1, n2, st);
    return !st.failed();
  };
  auto cspos = [&] {
    if (!kvbas1().generated_program) return true;
    too_large = !allocate_cspos();
    return !too_large;
  };
  auto if_in_use = [](bool used, int64_t count) { return used ? count : int64_t{1}; };

  const bool ok =
      one(call.ZXINC1_ALLCMV, h.DCSMVC) &&
      one(call.ZXINC5_ALLIG, int64_t{h.NUMIG} + x.statements + s.statements) &&
      one(call.ZXINC5_ALLFM, h.NUMFM) && one(call.ZXINC5_ALLIN, h.NUMIN) &&
      one(call.ZXINC5_ALLRIG, 2 * (s.sets + x.sets) + h.DCSRIG + x.writes + x.displays) &&
      by_action(call.ZXINC5_ALLST, int64_t{h.NUMST} + x.sets + s.sets) &&
      one(call.KVBAS1_KVANTERMSSETEXP, zxinc5().MMNST) &&
      one(call.KVBAS1_KVANUMSETSINGLETON, zxinc5().MMNST) &&
      by_action(call.ZXINC5_ALLSS, int64_t{h.NUMSS} + x.subsets + s.subsets) &&
      one(call.ZXINC1_ALLCS, h.NUMCS) && cspos() && one(call.ZXINC1_ALLCSS, h.DCSSTN) &&
      one(call.ZXINC5_ALLWR, int64_t{h.NUMWR} + x.writes) &&
      one(call.ZXINC5_ALLTR, int64_t{h.NUMTR} + x.transfers) &&
      one(call.ZXINC1_ALLRD, h.NUMRD) &&
      one(call.ZXINC5_ALLFL, int64_t{h.NUMFL} + x.files + 3) &&
      one(call.ZXINC1_ALLVC, if_in_use(equations, h.NUMVC)) &&
      one(call.ZXINC1_ALLVCS, if_in_use(equations, h.NVCSTN)) &&
      one(call.ZXINC1_ALLEQ, if_in_use(equations, h.NUMEQ)) &&
      one(call.ZXINC1_ALLEQS, if_in_use(equations, h.DEQSTN)) && occurrences() &&
      one(call.ZXINC1_ALLCVC, if_in_use(equations, h.NCVC)) &&
      one(call.ZXINC1_ALLBVC, if_in_use(equations, h.NBVC)) &&
      one(call.ZXINC1_ALLCVS, if_in_use(simulation, h.DCVCSTN)) &&
      one(call.ZXINC1_ALLBVS, if_in_use(simulation, h.DBVCSTN)) &&
      by_action(call.ZXCOMP_KVALCP, h.NUMCP) &&
      (!kvbas1().generated_program || by_action(call.KVSMVL_ALLSMV, 100));
  if (ok) return Next::go_on;
  return too_large ? Next::own_error : Next::failed_callee;
}

Next run_setup_tables() {
  auto [st, m, r, call] = phase_records();
  AuxiliaryHead& h = r.head;

  // The counts, the names, the generation flags.
  call.KVRAXS(kvun1().axsun, m.RQVNO, kvun1().axtun, h, r.complementarities, st);
  if (st.failed()) return Next::failed_callee;
  r.NUMST_read = h.NUMST;
  r.NUMSS_read = h.NUMSS;
  r.doing_simulation = h.flag(5);
  r.sim.capable_of_simulation = h.flag(4) && h.NUMVC > 0 && h.NUMEQ > 0;

  // The spare rows for the extra statements, then every model table.
  r.spare = spare_rows(r.extra, debg(165) != 0);
  if (const Next next = allocate_model_tables(); next != Next::go_on) return next;

  // The file table; from here on the end of the run and the fatal path
  // close the data files.
  ZXINC5& z = zxinc5();
  call.KVIAFS(z.MMNFL, z.AFS, z.FLTEMPCOPY, st);
  if (st.failed()) return Next::failed_callee;
  m.file_table_ready = true;
  kvslc1().open = kvslc1().complete = false;
  r.doing_simulation = h.flag(5);
  call.QXSEHA("off", st);
  return after_call();
}


Next run_setup_stamps() {
  auto [st, m, r, call] = phase_records();

  // Creation stamps, release and compiler.
  if (debg(26) == 0) {
    call.KVCAXD(m.caller, r.head.creation, r.table_creation, kvun1().axtun, m.creation_text, st);
    if (st.failed()) return Next::failed_callee;
  }
  call.KVCGRN(kvun1().axtun, sig(m.program_name), st);
  if (st.failed()) return Next::failed_callee;

  // The generation flags against the preliminary pass.
  switch (accept_head_flags(r.head, kvprei().wanted, kvun1().axsun, st)) {
    case HeadVerdict::accepted: break;
    case HeadVerdict::own_error: return Next::own_error;
  }

  // The defaults of divisions by zero; no timing report yet.
  zxinc1().zero_by_zero = zxinc1().nonzero_by_zero = 0.0f;
  kvpf1().discard_solution = false;
  return Next::go_on;
}

namespace {

// A count read off the table file, before anything is sized by it: at
// least 0 and at most the size of the file in bytes (each entry takes at
// least one byte there).
bool plausible_count(int64_t count, int64_t bytes) { return count >= 0 && count <= bytes; }

// A count no model compiler writes: the table file is damaged, named with
// the header and what is wrong.
Next impossible_count(int32_t unit, std::string_view header, const std::string& what) {
  write_table_damaged_line(unit, header, what);
  return own_error("E-Impossible count on Auxiliary Table file");
}

// "entry <k> is <count>, expected 0 to <bytes> ...".
std::string count_text(int64_t entry, int64_t count, int64_t bytes) {
  return "entry " + std::to_string(entry) + " is " + std::to_string(count) + ", expected 0 to " +
         std::to_string(bytes) + " (no more than the bytes of the file)";
}

// The range-test texts and the update tables.
Next read_update_tables() {
  Status& st = errmes();
  SetupRecord& r = setup_record();
  SetupCalls& call = setup_calls();
  const int32_t unit = kvun1().axtun;
  std::string long_name(70, ' ');
  int64_t bytes = 0;
  if (!call.table_file_bytes(unit, bytes, kMainProgramName, st)) return Next::failed_callee;

  int32_t letters = 0;
  call.GETIMC(unit, "TPCR", std::span<int32_t>(&letters, 1), 1, 1, 1, 1, long_name, st);
  if (st.failed()) return Next::failed_callee;
  if (!plausible_count(letters, bytes)) return impossible_count(unit, "TPCR", count_text(1, letters, bytes));
  call.ZXINC1_ALCSVR(std::max(letters, 1), st);
  if (st.failed()) return Next::failed_callee;

  std::array<int32_t, 20> counts{};
  call.GETIMC(unit, "PGCN", counts, 20, 1, 13, 1, long_name, st);
  if (st.failed()) return Next::failed_callee;
  const int32_t updates = counts[10];
  if (!plausible_count(updates, bytes)) return impossible_count(unit, "PGCN", count_text(11, updates, bytes));
  r.updates = updates;
  call.ZXINC1_ALLUD(updates, st);
  if (st.failed()) return Next::failed_callee;

  int32_t items = 1;
  if (updates >= 1) {
    UpdateTable& u = zxinc1();
    const int32_t dim = u.MMNUD;
    call.GETCVC(unit, "UDTP", TextArraySpan(u.UDTP.data(), u.UDTP.size(), 1), dim, 1, updates, 1,
                long_name, st);
    if (!st.failed()) call.GETIMC(unit, "UDNC", u.UDLSCN, dim, 1, updates, 1, long_name, st);
    if (!st.failed()) call.GETIMC(unit, "UDNC", u.UDNCVI, dim, 1, updates, 1, long_name, st);
    if (st.failed()) return Next::failed_callee;
    int64_t total = 0;
    for (int32_t k = 0; k < updates; ++k) {
      const int32_t n = u.UDNCVI[static_cast<std::size_t>(k)];
      if (!plausible_count(n, bytes)) return impossible_count(unit, "UDNC", count_text(k + 1, n, bytes));
      total += n;
    }
    if (!plausible_count(total, bytes))
      return impossible_count(unit, "UDNC",
                              "entries add up to " + std::to_string(total) +
                                  ", more than the bytes of the file");
    items = static_cast<int32_t>(total);
    call.GETIMC(unit, "UDCP", u.UDCVIP, dim, 1, updates, 1, long_name, st);
    if (st.failed()) return Next::failed_callee;
  }
  call.ZXINC1_ALLUDCVI(std::max(items, 1), st);
  if (st.failed() || updates < 1) return after_call();
  call.GETIMC(unit, "UDCV", zxinc1().UDCVI, zxinc1().DUDCVI, 1, items, 1, long_name, st);
  return after_call();
}

}  // namespace

Next run_setup_model_tables() {
  auto [st, m, r, call] = phase_records();
  const AuxiliaryHead& h = r.head;
  const int32_t unit = kvun1().axtun;

  if (const Next next = read_update_tables(); next != Next::go_on) return next;

  // The tables of the model, the index-value stack, the complementarity
  // tolerances, the element names to their scratch file.
  call.KVRXT1(unit, h, r.table_creation, r.NUCS, st);
  if (st.failed()) return Next::failed_callee;
  call.check_model_tables(unit, st);
  if (st.failed()) return Next::failed_callee;
  if (h.flag(2) || h.flag(6)) {
    call.KVRXT2(unit, h, st);
    if (st.failed()) return Next::failed_callee;
  }
  call.ZXINC3_KVAIINSVSK('p', 1, 1, st);
  if (st.failed()) return Next::failed_callee;
  if (r.complementarities) {
    call.KVCPBT(m.command_file, qxcm(), st);
    if (st.failed()) return Next::failed_callee;
  }
  ZXINC5& z = zxinc5();
  call.KVRFE(unit, z.MMNST, z.NUMST, z.STELST, z.ELAD, z.SZUB, r.el2_unit, st);
  if (st.failed()) return Next::failed_callee;
  call.QXSEHA("on", st);
  return after_call();
}

}  // namespace morvick
