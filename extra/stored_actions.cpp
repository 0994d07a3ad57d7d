/*
 * Replays the actions stored on the EXS file: a marker record gives a two-letter code, and the
 * executor for that code takes over the file. Each executor has to leave the file at the next
 * marker, because the loop reads on from there. The set and subset tables are shared stores, while
 * the files open on the read and write units travel from action to action in ExtraActionRun.
 */
#include "extra/stored_actions.h"

#include <algorithm>
#include <limits>

#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/file_open.h"
#include "runenv/positions.h"
#include "statements/header_transfer_statements.h"
#include "statements/statement_executor.h"
#include "tables/model_set_view.h"
#include "tables/model_tables.h"
#include "tables/pass_flags.h"
#include "tables/run_sizes.h"
#include "tables/set_mappings.h"
#include "tables/set_statements.h"
#include "tables/store_growth.h"
#include "tables/stores.h"
#include "tables/subsets.h"

namespace morvick {

namespace {

void real_set_action(std::string_view caller, int32_t unit, ExtraActionRun& run, int32_t& setno,
                     Status& st) {
  ZXINC5& z = zxinc5();
  ZXINC1& c = zxinc1();
  ZXINC6& m = zxinc6();
  // LFNORD and RDFSNO are the fields a transfer updates, so a set read after a transfer uses the
  // file that transfer left open.
  KVST(caller, unit, setno, z.MMNST, z.NUMST, z.SSZ, z.SZUB, z.STIST, z.ELAD, z.STNM, z.STELST,
       z.STTP, z.MMNFL, z.AFN, z.AFS, run.LFNORD, run.RDFSNO, run.RDUN, run.FSTPAS, c.MMNCS,
       run.CSPOS, c.CSPOSTSIM, c.MMNVC, run.VCWKST, m.DSSMP, m.SSMP, z.MMNSS, z.SSMPST,
       run.SERWEP, st);
}

void real_subset_action(int32_t unit, ExtraActionRun& run, int32_t ssno, char type, int32_t setno,
                        char form, Status& st) {
  ZXINC5& z = zxinc5();
  ZXINC6& m = zxinc6();
  const SetTableView sets = model_set_view();
  // The form is tested before the type, so form 'C' goes to KVSSC whatever the type is. This
  // branch and type 'n' work with the SSMP maps; type 'i' is given SSIOS instead and needs no
  // place in SSMP.
  if (form == 'C') {
    KVSSC("zx", unit, run.FSTPAS, ssno, sets, setno, m.DSSMP, "DSSMP", m.SSMP, st);
  } else if (type == 'n') {
    KVNISS("zx", unit, ssno, m.DSSMP, m.SSMP, sets, z.MMNFL, z.AFN, z.AFS, run.LFNORD,
           run.RDFSNO, run.RDUN, run.FSTPAS, st);
  } else if (type == 'i') {
    KVISS("zx", unit, ssno, z.SSIOS, sets, run.FSTPAS, st);
  } else {
    return fail_internal("E-Unexpected SETTP", "KVDEAC", st);
  }
}

// A read, write or display: the data statements' executor on the EXS
// file, with the pass's values the main program hands over (or, without
// them, those this loop has).  The files open on the read and write units
// are this loop's, which a transfer also moves: they go in and come back.
void real_read_write_display(std::string_view caller, int32_t unit, ExtraActionRun& run,
                             bool& wrote, int32_t& number, Status& st) {
  DataStatementRun own;
  own.first_pass = run.FSTPAS;
  own.read_unit = run.RDUN;
  own.write_unit = run.WRUN;
  // A kind of 0 or less falls back to 1, so RDFSNO 3 gives 3 and 0 gives 1.
  own.read_kind = run.RDFSNO > 0 ? run.RDFSNO : 1;
  // A pass handed over in run.data keeps its own units, first-pass flag and read kind; only the
  // three file fields below are overwritten in it.
  DataStatementRun& pass = run.data != nullptr ? *run.data : own;
  pass.read_file = run.LFNORD;
  pass.write_file = run.LFNOWR;
  pass.write_form = run.LFFOWR;
  KVSCRS(caller, 1, unit, pass, wrote, number, st);
  // Copied back before anyone tests st, so run follows the executor even when it failed; the
  // callers do the test.
  run.LFNORD = pass.read_file;
  run.LFNOWR = pass.write_file;
  run.LFFOWR = pass.write_form;
}

// The transfer executor is the data statements' own: it reads the transfer
// record after the action's header and leaves files open on the units.
void real_transfer(std::string_view caller, int32_t unit, ExtraActionRun& run, Status& st) {
  DataFileUnits units{run.RDUN, run.LFNORD, run.RDFSNO, run.WRUN,
                      run.LFNOWR, run.WRFSNO, run.LFFOWR};
  KVTRHD(caller, unit, run.DOWR, run.DOUD, run.FSTPAS, run.ECHO1, units, run.NUMFL, st);
  // The unit numbers RDUN and WRUN are not copied back, only what is open on them.
  run.LFNORD = units.LFNORD;
  run.RDFSNO = units.RDFSNO;
  run.LFNOWR = units.LFNOWR;
  run.WRFSNO = units.WRFSNO;
  run.LFFOWR = units.LFFOWR;
}

// A subset built on this pass gets its place in SSMP once: after the maps
// placed so far, its own set's size long, SSMP grown to hold it.
void reserve_subset_map(int32_t exs_unit, bool preliminary, Status& st) {
  int32_t ssno = 0, setno = 0;
  char type = ' ', form = ' ';
  // Reads with step_back true, so the record is still ahead when KVDEAC reads it for the action
  // itself.
  KVRSSI(exs_unit, true, ssno, type, setno, form, st);
  if (st.failed()) return;
  ZXINC5& z = zxinc5();
  // Both numbers come from the file and index the tables below, so they are checked first; SSMPST
  // is tested by its own length as well as by NUMSS.
  if (ssno < 1 || ssno > z.NUMSS || setno < 1 || setno > z.NUMST ||
      static_cast<std::size_t>(ssno) > z.SSMPST.size())
    return fail_internal("E-Unexpected subset on extra (EXS) file", "run_extra_actions", st);
  if (form != 'C' && type != 'n') return;
  // The preliminary pass places subsets marked 'n' and the other pass those marked 'y';
  // preliminary decides if both flags are on.
  if (z.SSPOSTSIM[at(ssno)] != (preliminary ? 'n' : 'y')) return;
  // Places count from 1, so a positive value means an earlier visit has already reserved the map.
  if (z.SSMPST[at(ssno)] > 0) return;
  KVTPSI& sizes = kvtpsi();
  const int64_t before = sizes.NSSMP;
  const int64_t size = z.SSZ[at(setno)];
  // With NSSMP 10 and a set of 4, the map starts at 11, NSSMP becomes 14 and the next map starts
  // at 15. A negative size counts as 0.
  const int64_t total = before + std::max<int64_t>(size, 0);
  // Testing total + 1 in 64 bits also covers before + 1, so both narrowing casts below fit; on
  // overflow no place is recorded.
  if (total + 1 > std::numeric_limits<int32_t>::max()) {
    INCPAR(std::numeric_limits<int32_t>::max(), 0, "DSSMP", st);
    return;
  }
  z.SSMPST[at(ssno)] = static_cast<int32_t>(before + 1);
  sizes.NSSMP = static_cast<int32_t>(total);
  // For an empty set total is only 10 in the example while the start is 11, so the larger value is
  // asked for and the start position still exists.
  KVINCP(std::max(total, before + 1), zxinc6().DSSMP, "DSSMP", st);
}

}  // namespace

// KVDEAC and run_extra_actions both call through these members, so replacing one changes the
// executor for both.
ExtraActionExecutors::ExtraActionExecutors()
    : set_action(&real_set_action),
      subset_action(&real_subset_action),
      read_write_display(&real_read_write_display),
      transfer(&real_transfer) {}

void KVRSSI(int32_t exs_unit, bool step_back, int32_t& ssno, char& type, int32_t& setno,
            char& form, Status& st) {
  char tag[4];
  // The order of the pieces is the layout of the record: four tag characters, subset number, type,
  // set number, form.
  if (const int32_t r = io::read_record(
          exs_unit, {io::bytes_into(tag), io::bytes_into(ssno), io::bytes_into(type),
                     io::bytes_into(setno), io::bytes_into(form)})) {
    report_read(exs_unit, r, st);
    return PERET("KVRSSI");
  }
  if (!step_back) return;
  QXBSP(exs_unit, 1, st);
  if (trace_failed(st, "KVRSSI")) return;
}

// Runs one action whose marker has been read. The result is ACTP itself except for "3t", and
// number is the subset number for "ss", whatever the executor sets for "st" and "3t", and left
// alone for "tr".
void KVDEAC(std::string_view caller, int32_t exs_unit, std::string_view ACTP,
            ExtraActionRun& run, std::string& result, int32_t& number, Status& st) {
  // The loop below calls itself "kv" and sends "3t" and "st" straight to their executors, so only
  // these two codes can arrive under that name.
  if (caller == "kv" && ACTP != "ss" && ACTP != "tr")
    return fail_internal("E-CALLER=kv. Unexpected ACTP:" + std::string(ACTP), "KVDEAC", st);
  if (run.LOWMEM) return fail_internal("E-Cannot work when LOWMEM is true", "KVDEAC", st);
  result.assign(ACTP);
  const ExtraActionExecutors& executors = extra_action_executors();
  if (ACTP == "3t") {
    bool wrote = false;
    executors.read_write_display(caller, exs_unit, run, wrote, number, st);
    if (trace_failed(st, "KVDEAC")) return;
    result = wrote ? "wr" : "??";
  } else if (ACTP == "st") {
    executors.set_action(caller, exs_unit, run, number, st);
    if (trace_failed(st, "KVDEAC")) return;
  } else if (ACTP == "ss") {
    int32_t setno = 0;
    char type = ' ', form = ' ';
    KVRSSI(exs_unit, false, number, type, setno, form, st);
    if (trace_failed(st, "KVDEAC")) return;
    executors.subset_action(exs_unit, run, number, type, setno, form, st);
    if (trace_failed(st, "KVDEAC")) return;
  } else if (ACTP == "tr") {
    executors.transfer("zx", exs_unit, run, st);
    if (trace_failed(st, "KVDEAC")) return;
  } else {
    return fail_internal("E-Unexpected ACTP", "KVDEAC", st);
  }
}

// Rewinds first, so each call replays the whole file from its start, and a "dn" marker is the only
// end that is not a failure.
void run_extra_actions(int32_t exs_unit, ExtraActionRun& run, Status& st) {
  constexpr std::string_view kName = "run_extra_actions";
  QXREW(exs_unit, st);
  if (trace_failed(st, kName)) return;
  const bool preliminary = kvprei().running;
  const bool second_postsim = kvpostsim1().pass2;
  for (;;) {
    char tag[4];
    char code[2];
    if (const int32_t r =
            io::read_record(exs_unit, {io::bytes_into(tag), io::bytes_into(code)})) {
      report_read(exs_unit, r, st);
      return PERET(kName);
    }
    const std::string_view ACTP(code, 2);
    std::string result(2, ' ');
    int32_t number = 0;
    if (ACTP == "ss" || ACTP == "tr") {
      // The place must be reserved before KVDEAC runs, because the subset executor is given SSMP
      // to work in. Outside these two passes no place is reserved here.
      if (ACTP == "ss" && (preliminary || second_postsim)) {
        reserve_subset_map(exs_unit, preliminary, st);
        if (trace_failed(st, kName)) return;
      }
      KVDEAC("kv", exs_unit, ACTP, run, result, number, st);
      if (trace_failed(st, kName)) return;
    } else if (ACTP == "3t") {
      bool wrote = false;
      extra_action_executors().read_write_display("kv", exs_unit, run, wrote, number, st);
      if (trace_failed(st, kName)) return;
    } else if (ACTP == "st") {
      // The set executor starts at the marker record, which the loop has just read, so the file
      // goes back by one record.
      QXBSP(exs_unit, 1, st);
      if (trace_failed(st, kName)) return;
      extra_action_executors().set_action("kv", exs_unit, run, number, st);
      if (trace_failed(st, kName)) return;
    } else if (ACTP == "dn") {
      return;
    } else {
      return fail_internal("E-Unexpected ThisACTP on extra (EXS) file", kName, st);
    }
  }
}

}  // namespace morvick
