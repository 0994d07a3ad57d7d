// The run-file flags and the closing of the run's files.
#include "solution/run_files.h"

#include <string>
#include <string_view>

#include "datafiles/new_files.h"
#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/file_names.h"
#include "runenv/file_open.h"
#include "runenv/fixed_text.h"
#include "runenv/log_file.h"
#include "runenv/made_files.h"
#include "runenv/messages.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "runenv/text_helpers.h"
#include "runenv/units.h"
#include "simulation/servants.h"
#include "tables/main_records.h"
#include "tables/servant_records.h"
#include "tables/solution_arrays.h"

namespace morvick {

void KVIPFL() { kvlg1() = KVLG1{}; }

namespace {

constexpr std::string_view kRunFileName = "KVCMF";

// One call of KVCMF: the status, whether an error has been seen, and the
// action for work files.
struct Closing {
  Status& st;
  bool error_seen;
  std::string_view work_action;

  // After each step: a step that left "E" is an error seen.
  void after() {
    if (st.failed()) error_seen = true;
  }
  // Closes the file on unit with action when its flag is set, and clears
  // the flag.
  void close(bool& open, int32_t unit, std::string_view action) {
    if (!open) return;
    CLSEQ(unit, action, st);
    open = false;
    after();
  }
  void close_direct(bool& open, int32_t unit, std::string_view action) {
    if (!open) return;
    CLFILE(unit, action, st);
    open = false;
    after();
  }
  // The same for a run file, its unit and flag in KVUN1 and KVLG1.
  void close(RunFileSlot file, std::string_view action) {
    close(run_file_open(file), run_file_unit(file), action);
  }
  void close_direct(RunFileSlot file, std::string_view action) {
    close_direct(run_file_open(file), run_file_unit(file), action);
  }
  // An internal inconsistency, reported only when no error has been seen.
  void inconsistent(std::string_view text) {
    if (error_seen) return;
    st.set(text);
    QXPGER(0);
    PERETM(kRunFileName, st);
    error_seen = true;
  }
  // The echo of a file kept, on the terminal.
  void echo(int32_t unit, std::string_view label) {
    QXIEFN(0, unit, label, st);
    after();
  }
  void report(std::string_view label, int32_t unit) {
    QXFNRP(label, unit, st);
    after();
  }
};

// The solution settings of the run, as the report file shows them.
struct SolutionSettings {
  int32_t subtotals;
  bool levels_results;
  int32_t subintervals;
  int32_t calculations;
  std::span<const int32_t> steps;
  std::string_view method;
  bool automatic_accuracy;
  int32_t complementarities;
};

// The solution settings on the report file, when there is one.
void report_settings(Closing& c, const SolutionSettings& s) {
  bool open = false;
  int32_t unit = 0;
  Status asked;
  QXRPT(open, unit, asked);
  if (asked.failed()) {
    if (!c.st.failed()) c.st = asked;
    c.error_seen = true;
    return;
  }
  if (!open) return;
  std::string digits(11, ' ');
  const auto number = [&](int32_t value) {
    int32_t length = 0;
    Status mine;
    QXPITC(value < 0 ? 0 : value, digits, length, mine);
    return std::string(digits, 0, static_cast<std::size_t>(length));
  };
  const auto line = [&](std::string_view text) { QXTOWE('f', unit, 'a', text); };
  line("Cumulative solutions = yes");
  line("Individual solutions = no");
  line(s.subtotals > 0 ? "Subtotal solutions = yes" : "Subtotal solutions = no");
  line(s.levels_results ? "Levels solutions = yes" : "Levels solutions = no");
  line("Levels STLV = yes");
  line("Number multistep solutions = " + number(s.calculations));
  for (int32_t i = 1; i <= s.calculations && static_cast<std::size_t>(i) <= s.steps.size(); ++i) {
    std::string text = "Solution steps " + number(i) + " = " +
                       number(s.steps[static_cast<std::size_t>(i - 1)]);
    if (text.size() > 80) text.resize(80);
    line(text);
  }
  line("Number subintervals = " + number(s.subintervals));
  std::string m(s.method.substr(0, 6));
  m.resize(6, ' ');
  line("Solution method = " + m);
  line(s.automatic_accuracy ? "Automatic accuracy = yes" : "Automatic accuracy = no");
  line("Number complementarities = " + number(s.complementarities));
}

// The line that names the Command file.
void command_file_line(Closing& c) {
  const QXBAS1& b = qxbas1();
  if (!c.error_seen) {
    std::string full(512, ' ');
    if (b.directory_known) {
      QXFLPN(sig(b.directory), sig(b.cmf_name), full, c.st);
    } else {
      fassign(full, b.cmf_name);
    }
    c.after();
    if (!c.error_seen) {
      QXTO1(R"(\n (Inputs have been taken from the Command file\b '%t'))", sig(full), 0, c.st);
      c.after();
    }
    if (!c.error_seen) return;
  }
  QXTOWE('t', 0, 'x', "");
  QXTOWE('t', 0, 'x', "Inputs have been taken from the Command file");
  QXTOWE('t', 0, 'x', sig(b.cmf_name));
}

// The auxiliary files, CWK, RDT, the assertion failures, DWK.
void close_first_files(Closing& c, int32_t rdt_unit, bool rdt_open) {
  c.close(kAxsFile, "keep");
  c.close(kAxtFile, "keep");
  c.close_direct(kCwkFile, "delete");
  if (rdt_open) {
    CLSEQ(rdt_unit, "delete", c.st);
    c.after();
    rdti().open = false;
  }
  KVBAS1& b = kvbas1();
  c.close(b.assert_open, b.assert_unit, b.assert_failures > 0 ? "keep" : "delete");
  c.close_direct(kDwkFile, "delete");
}

// The Equations file.
void close_equations(Closing& c, bool existing_equations_and_bcv) {
  if (!run_file_open(kEquationsFile)) return;
  const int32_t unit = run_file_unit(kEquationsFile);
  if (existing_equations_and_bcv) {
    c.close(kEquationsFile, "keep");
  } else if (kvlg1().keep_equations) {
    if (debg(9) == 0) {
      c.echo(unit, "New Equations file is");
      c.close(kEquationsFile, "keep");
    } else if (debg(9) > 0) {
      c.echo(unit, "Deleted new Equations file");
      c.close(kEquationsFile, "delete");
    } else {
      run_file_open(kEquationsFile) = false;
    }
  } else {
    c.inconsistent("E-EQS should be kept");
    c.close(kEquationsFile, "delete");
    QXTOWE('t', 0, 'x', "(Incomplete new Equations file has been deleted.)");
  }
}

// The existing SLC file read as base coefficient values.
void close_base_values(Closing& c, bool existing_equations_and_bcv) {
  if (!run_file_open(kBcvFile)) return;
  if (existing_equations_and_bcv) {
    c.close(kBcvFile, "keep");
  } else {
    run_file_open(kBcvFile) = false;
    c.inconsistent("E-BCVOP should not be true if USOEBC is false");
  }
}

// The Solution file, kept with its settings on the report file.
void close_solution(Closing& c, bool discard_solution, const SolutionSettings& settings) {
  const int32_t unit = run_file_unit(kSolutionFile);
  if (discard_solution) {
    c.close(kSolutionFile, "delete");
  } else if (kvlg1().keep_solution) {
    c.echo(unit, "Solution file is");
    c.report("Solution file", unit);
    report_settings(c, settings);
    if (fequal(qxbas1().solution_write_type, "ha")) {
      // The header listing of a kept file needs a status of its own once
      // an error has been seen.
      Status mine;
      CLNWHF(unit, "keep", c.st.failed() ? mine : c.st);
      run_file_open(kSolutionFile) = false;
      c.after();
    } else {
      c.close(kSolutionFile, "keep");
    }
  } else if (c.error_seen) {
    c.close(kSolutionFile, "delete");
  } else {
    c.inconsistent("E-SLN should be kept");
  }
}

// The extrapolation accuracy file.
void close_extrapolation_accuracy(Closing& c, bool discard_solution) {
  if (!run_file_open(kXacFile)) return;
  const int32_t unit = run_file_unit(kXacFile);
  if (kvlg1().keep_xac) {
    c.echo(unit, "Extrapolation accuracy file is");
    c.report("XAC file", unit);
    c.close(kXacFile, "keep");
  } else {
    if (!discard_solution) c.inconsistent("E-SLX should be kept");
    c.close(kXacFile, "delete");
  }
}

// The SLC (or CVL) file.
void close_slc(Closing& c) {
  KVSLC1& slc = kvslc1();
  if (!slc.open) return;
  if (slc.complete && !kvslc2().discard) {
    c.echo(slc.unit, "SLC file is");
    c.report("SLC file", slc.unit);
    c.close(slc.open, slc.unit, "keep");
  } else {
    c.close(slc.open, slc.unit, c.work_action);
  }
}

// The Display file (display_opened stays: one has been opened in this run).
// A Display file whose writing failed (a full disk shows at the latest
// here, when the last lines go out), or one of a run that failed, is kept
// but said to be possibly incomplete, as the data files are.
void close_display(Closing& c) {
  if (!run_file_open(kDisplayFile)) return;
  const int32_t unit = run_file_unit(kDisplayFile);
  c.echo(unit, "Display file is");
  std::string name;
  const bool known = io::full_name(unit, name);
  const bool write_failed = known && io::flush(unit) != 0;
  // A Display file no longer at its name is not said to be kept: the end
  // of the run names it as removed or replaced.
  const io::MadeName state = known ? io::made_file_at(name) : io::MadeName::not_made;
  const bool at_its_name = state == io::MadeName::in_place || state == io::MadeName::not_made;
  const bool cut = known && at_its_name && (write_failed || c.error_seen);
  c.close(kDisplayFile, "keep");
  if (write_failed) {
    if (!c.st.failed()) c.st.set("E-Cannot write Display file");
    c.error_seen = true;
  }
  if (cut) {
    QXTOWE('t', 0, 'x', "(" + std::string(kRetainedIncomplete));
    QXTOWE('t', 0, 'x', "'" + name + "'.)");
  }
}

// IWK, EWK, Update Work, E2K, SBT, PNS, ENS, Environment.
void close_work_files(Closing& c) {
  c.close(kIwkFile, c.work_action);
  c.close(kEwkFile, "delete");
  c.close(kUpdateWorkFile, c.work_action);
  c.close(e2wk().open, e2wk().unit, "delete");
  c.close(kSbtFile, c.work_action);
  c.close(kPnsFile, "delete");
  c.close(kEnsFile, c.work_action);
  c.close(kEnvironmentFile, "keep");
}

// A saved LU file is complete only when the run ended well.
void close_saved_lu(Closing& c) {
  if (!run_file_open(kSavedLuFile)) return;
  if (c.error_seen) {
    c.close(kSavedLuFile, "delete");
    QXTOWE('t', 0, 'x', "(Incomplete new LU file has been deleted.)");
  } else {
    c.inconsistent("E-SAVELU should be false");
  }
}

// The CDK work file removed.  Only a file that is there is opened, so
// that a CDK file never written leaves no explanation of a failed open.
void remove_cdk(Closing& c, KVMEMWF& m) {
  bool exists = false;
  QXFLEXST(sig(m.CDK_name), exists, c.st);
  c.after();
  if (!exists || c.error_seen) return;
  int32_t unit = 0;
  std::string desc = "CNDWKU";
  QXUNI2("new", unit, desc, c.st);
  c.after();
  if (c.error_seen) return;
  bool opened = false;
  OPFLPN(unit, sig(m.CDK_name), "old", "unformatted", opened, c.st);
  c.after();
  if (opened) {
    c.close(opened, unit, "delete");
    m.CDK_on = false;
  }
  QXUNIT("end", unit, c.st);
  c.after();
}

// The memory-sharing files and the CDK work file.
void close_memory_files(Closing& c) {
  KVMEMWF& m = kvmemwf();
  for (WorkFileRecord* r : {&m.FGA, &m.MV, &m.SOL1, &m.MSTSOL}) {
    if (r->on) c.close(r->open, r->unit, c.work_action);
  }
  if (m.CDK_on && !c.error_seen && c.work_action == "delete") remove_cdk(c, m);
  if (m.SIMWK.on) c.close(m.SIMWK.open, m.SIMWK.unit, c.work_action);
}

// A master removes the folders of its servants.
void remove_servant_folders(Closing& c) {
  const MSLAVE& servants = mslave();
  if (!servants.master || c.error_seen || debg(124) != 0) return;
  for (int32_t k = 1; k <= 3; ++k) {
    if (!servants.calculation_given[static_cast<std::size_t>(k - 1)]) continue;
    Status mine;
    MSLAVE_MASTERDELETESLAVEWORKFILES(k, mine);
    if (!mine.failed()) continue;
    if (!c.st.failed()) c.st = mine;
    c.error_seen = true;
  }
}

}  // namespace

void KVCMF(bool existing_equations_and_bcv, bool doing_simulation, bool doing_updates,
           bool discard_solution, bool command_file, std::string_view method, int32_t rdt_unit,
           bool rdt_open, bool levels_results, int32_t subtotals, int32_t subintervals,
           int32_t calculations, std::span<const int32_t> steps, int32_t complementarities,
           bool automatic_accuracy, Status& st) {
  Closing c{st, st.failed(), debg(124) != 0 ? "keep" : "delete"};
  close_first_files(c, rdt_unit, rdt_open);
  close_equations(c, existing_equations_and_bcv);
  close_base_values(c, existing_equations_and_bcv);
  if (run_file_open(kSolutionFile) && (doing_simulation || doing_updates)) {
    close_solution(c, discard_solution,
                   {subtotals, levels_results, subintervals, calculations, steps, method,
                    automatic_accuracy, complementarities});
  }
  // SWK, PWK, EXS.
  c.close(kSwkFile, c.work_action);
  c.close(kPwkFile, c.work_action);
  c.close(kExsFile, "delete");
  close_extrapolation_accuracy(c, discard_solution);
  close_slc(c);
  close_display(c);
  close_work_files(c);
  close_saved_lu(c);
  close_memory_files(c);
  remove_servant_folders(c);
  // The Command file.
  if (command_file) command_file_line(c);
}

}  // namespace morvick
