// KVONDF's last files: the extrapolation-accuracy, Display, RDT,
// assertion-failure and work files, and the last checks between the
// options and these files.
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cmdfile/derived_names.h"
#include "cmdfile/statement_lookups.h"
#include "datafiles/creation_info.h"
#include "help/manual_refs.h"
#include "runenv/answers.h"
#include "runenv/error_reports.h"
#include "runenv/file_names.h"
#include "runenv/file_open.h"
#include "runenv/file_roles.h"
#include "runenv/fixed_text.h"
#include "runenv/log_file.h"
#include "runenv/messages.h"
#include "runenv/positions.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "runenv/staged_outputs.h"
#include "runenv/temporary_names.h"
#include "runenv/text_helpers.h"
#include "runenv/units.h"
#include "solution/run_file_opening.h"
#include "solution/run_files.h"
#include "tables/main_records.h"
#include "tables/servant_records.h"
#include "tables/solution_arrays.h"

namespace morvick::run_file_opening {

namespace {

// The servant's work files as its master named them (MSLAVE's list).
enum class ServantFile { swk = 0, pwk = 1, sbt = 2, bcv = 3, iwk = 4, ens = 5, pns = 6 };

std::string_view servant_file(ServantFile f) {
  return mslave().work_files[static_cast<std::size_t>(f)];
}

bool automatic_accuracy() { return kvrcw1().automatic_accuracy; }

// Opens name on unit; not opened: the status text.  A name too long for a
// file name is not opened.
bool open_or_fail(int32_t unit, std::string_view name, std::string_view status_word,
                  std::string_view type_word, bool& opened, std::string_view failure,
                  bool internal, Status& st) {
  opened = false;
  if (KRSLL(name) <= 512) {
    OPFLPN(unit, sig(name), status_word, type_word, opened, st);
    if (failed(st)) return true;
  }
  if (opened) return false;
  return internal ? fail_inside(failure, st) : fail(failure, st);
}

// The same for a run file, on its unit and setting its open flag.
bool open_or_fail(RunFileSlot file, std::string_view name, std::string_view status_word,
                  std::string_view type_word, std::string_view failure, bool internal,
                  Status& st) {
  return open_or_fail(run_file_unit(file), name, status_word, type_word, run_file_open(file),
                      failure, internal, st);
}

// A work file of the simulation: the name its master prepared for a
// servant ("wro"), else the Solution stem with suffix ("new").
bool open_work_file(Opening& o, RunFileSlot file, ServantFile from_master,
                    std::string_view suffix, std::string_view type_word, RunFileName& name,
                    std::string_view failure, Status& st) {
  const bool servant = o.servant();
  fassign(name.name, servant ? servant_file(from_master) : std::string_view(o.stem_with(suffix)));
  name.length = KRSLL(name.name);
  return open_or_fail(file, name.name, servant ? "wro" : "new", type_word, failure, false, st);
}

// ---- The files of a simulation ----------------------------------------------

bool write_accuracy_file_head(Opening& o, int32_t unit, Status& st) {
  const RunSetup& s = o.s;
  const int32_t n = kvpf1().calculations;
  std::string digits(11, ' ');
  int32_t length = 0;
  const auto count = [&](int32_t i) {
    QXPITC(s.steps[static_cast<std::size_t>(i - 1)], digits, length, st);
    return std::string(digits, 0, static_cast<std::size_t>(length));
  };
  if (s.extrapolating) {
    QXTOW('f', unit, 'a', "  Results shown in the extrapolation part of this file are", st);
    if (failed(st)) return true;
    std::string line = "   ";
    for (int32_t i = 1; i <= n; ++i) {
      if (i > 1) line += ",  ";
      line += count(i);
      if (failed(st)) return true;
      line += "-step";
    }
    line += "  and extrapolated results.";
    QXTOW('f', unit, 'a', line, st);
    if (failed(st)) return true;
  }
  if (debg(1) != 0) {
    if (s.extrapolating) {
      QXTOW('f', unit, 'a', " (Partial results from each step are also shown here.)", st);
    } else {
      std::string line = " (Partial results from each of the ";
      line += count(1);
      if (failed(st)) return true;
      line += " steps are shown here.)";
      QXTOW('f', unit, 'a', line, st);
    }
    if (failed(st)) return true;
  }
  QXIEFN(unit, unit, "This Extrapolation Accuracy file is", st);
  if (failed(st)) return true;
  WRCREF(unit, s.program, "print", st);
  return failed(st);
}

bool accuracy_file(Opening& o, Status& st) {
  if (!(kvpf1().calculations > 1 || debg(1) != 0)) return false;
  char answer = 'n';
  if (o.command_file) {
    bool found = false;
    CMPSOC("extrapolation accuracy file =", 5, "yn", found, answer, o.cm, st);
    if (failed(st)) return true;
    if (!found) answer = 'n';
  } else {
    if (say(R"(\n Do you want an Extrapolation Accuracy file?  [y/N]  )", st)) return true;
    std::string typed(1, ' ');
    ANSCK(typed, " yn", st);
    if (failed(st)) return true;
    answer = typed[0] == 'y' || typed[0] == 'Y' ? 'y' : 'n';
  }
  if (answer != 'y') return false;
  const int32_t unit = run_file_unit(kXacFile);
  const std::string name = o.stem_with(o.xac_suffix);
  OPFLPN(unit, name, "new", "formatted", run_file_open(kXacFile), st);
  if (failed(st)) return true;
  if (!run_file_open(kXacFile)) {
    if (o.command_file) return fail("E-Could not open XAC file", st);
    return say(R"( (Not creating an Extrapolation Accuracy file))", st);
  }
  if (write_accuracy_file_head(o, unit, st)) return true;
  QXIEFN(0, unit, "Extrapolation Accuracy file is", st);
  return failed(st);
}

bool simulation_files(Opening& o, Status& st) {
  RunSetup& s = o.s;
  if (!s.doing_simulation) return false;
  fassign(s.ewk.name, o.stem_with(o.ewk_suffix));
  s.ewk.length = KRSLL(s.ewk.name);
  fassign(s.uwk.name, o.stem_with(o.uwk_suffix));
  s.uwk.length = KRSLL(s.uwk.name);
  run_file_open(kXacFile) = false;
  if (accuracy_file(o, st)) return true;

  QXSEFO(false);
  fassign(s.swk.name, o.stem_with(o.swk_suffix));
  s.swk.length = KRSLL(s.swk.name);
  if (open_or_fail(kSwkFile, s.swk.name, o.servant() ? "old" : "new", "unformatted",
                   "E-Unable to open SWK file", false, st))
    return true;
  if (open_work_file(o, kPwkFile, ServantFile::pwk, o.pwk_suffix, "unformatted", s.pwk,
                     "E-Unable to open PWK file", st))
    return true;
  QXSEFO(true);
  return false;
}

// ---- The Display file -------------------------------------------------------

// The Display file given the very name of a data file, made under a staging
// name until the data files are named (its progress lines waiting for its
// own name); false when no staging name can be made.
bool staged_display_file(int32_t unit, std::string_view own, Status& st) {
  StagingRefusal why;
  if (!stage_output({.unit = unit,
                     .name = own,
                     .role = "Display file",
                     .group = FileGroup::display,
                     .noted = false,
                     .then_echo = {"Display file is"}},
                    why, st))
    return false;
  run_file_open(kDisplayFile) = true;
  return true;
}

bool display_file(Opening& o, Status& st) {
  RunSetup& s = o.s;
  if (!s.display_wanted || kvpf1().existing_equations_and_bcv || o.servant()) return false;
  const int32_t unit = run_file_unit(kDisplayFile);
  bool opened = false;
  if (o.command_file) {
    bool found = false;
    std::string name;
    if (value_word(o, "display file =", 4, found, name, st)) return true;
    if (found) {
      QXREPS("cmf", o.root_found, o.root.substr(0, static_cast<std::size_t>(o.root_length)), name,
             st);
      if (failed(st)) return true;
    } else if (o.root_found) {
      fassign(name, std::string(o.root, 0, static_cast<std::size_t>(o.root_length)) + ".dis");
    } else {
      QXTOG('t', 0, R"(\n \%\% Display file name has not been specified.)",
            R"(\n (Put a statement of the form)", R"(\n  "display file = <file_name> ;"\n%s)",
            " in your Command file.)", " ", " ", 0, 0, 0.0f, 0.0f, st);
      if (failed(st)) return true;
      QXTO2(R"((Alternatively, change Command file name suffix to ".CMF".)",
            R"(\n Then Display file will be given same root name as %s.))", "the Command file",
            "", 0, 0, st);
      if (failed(st)) return true;
      return fail("E-Display file name not specified", st);
    }
    fassign(s.display.name, name);
    s.display.length = KRSLL(s.display.name);
    // Made new, the Display file may replace no file of the run.  One
    // given the very name of a data file is refused once the data files
    // are named, where their names are compared with it (KVNTDS); until
    // then it is written under a staging name, so that no data file is
    // touched.  The same file by another path or a link is refused here.
    const std::string_view own = sig(s.display.name);
    const bool like_data = clashing_run_file(own, FileUse::output, FileGroup::display,
                                             /*also_skipped=*/FileGroup::data) == nullptr &&
                           noted_by_name(own, FileGroup::data);
    // Where no staging name can be made it is refused here instead, by
    // the check of its name against the data file's.
    const bool staged = like_data && staged_display_file(unit, own, st);
    if (failed(st)) return true;
    if (!staged) {
      if (!run_file_is_free("Display file", s.display.name, FileUse::output, FileGroup::display,
                            "KVONDF", st))
        return true;
      int32_t width_used = 0;
      OPSFPN(unit, own, "new", "formatted", s.display_width, width_used, opened, st);
      if (failed(st)) return true;
      if (!opened) return fail("E-Display file not opened", st);
      run_file_open(kDisplayFile) = true;
      QXIEFN(0, unit, "Display file is", st);
      if (failed(st)) return true;
    }
  } else {
    if (say1(R"( Name of the Display file \n%s)", " ------------------------", 0, st))
      return true;
    int32_t width_used = 0;
    OPSFL(unit, false, "", "new", "formatted", false, "", false, "", 0, width_used,
          s.display.name, s.display.length, false, opened, st);
    if (failed(st)) return true;
    if (!opened) return fail("E-Display file not opened", st);
    run_file_open(kDisplayFile) = true;
  }
  kvlg1().display_opened = true;
  QXIEFN(unit, unit, "This Display file is", st);
  if (failed(st)) return true;
  WRCREF(unit, s.program, "print", st);
  if (failed(st)) return true;
  std::string digits(11, ' ');
  int32_t length = 0;
  QXPITC(s.display_width < 0 ? 0 : s.display_width, digits, length, st);
  if (failed(st)) return true;
  int32_t u = unit;
  QXUNIT('w' + digits.substr(0, static_cast<std::size_t>(length)), u, st);
  if (failed(st)) return true;
  QXFNRP("display file", unit, st);
  if (failed(st)) return true;
  ++niouf();
  return false;
}

// ---- The RDT and assertion-failure files ------------------------------------

// What the assertion-failure file's name adds to the RDT file's stem (a
// servant's adds its calculation before the suffix).
constexpr std::string_view kAssertTail = "-assert-arith-fail";
constexpr std::string_view kAssertSuffix = ".har";
constexpr std::string_view kRdtFailure = "E-Unable to open RDT file";
constexpr std::string_view kAssertFailure = "E-Unable to open Assert Fail file";

// What the assertion-failure file's name puts after the RDT file's stem:
// the tail, a servant's calculation and ".har".
bool assertion_tail(const Opening& o, std::string& tail, Status& st) {
  tail = kAssertTail;
  if (o.servant()) {
    // A servant may carry calculation 1 too (debug option 145).
    const int32_t k = mslave().ThisSlaveKMSTSL;
    if (k < 1 || k > 3) return fail_inside("E-Unexpected ThisSlaveKMSTSL value", st);
    tail += "-ms";
    tail += static_cast<char>('0' + k);
  }
  tail += kAssertSuffix;
  return false;
}

// The assertion-failure file's name after the RDT file's: its stem (the
// name without ".rdt") and the tail, the stem cut when the whole would not
// fit.
bool assertion_name(const Opening& o, std::string_view rdt_name, std::string& name,
                    Status& st) {
  const KVBAS1& b = kvbas1();
  std::string stem(rdt_name);
  QXOMSF(stem, ".rdt", st);
  if (failed(st)) return true;
  std::string tail;
  if (assertion_tail(o, tail, st)) return true;
  name = sig(stem);
  if (name.size() + tail.size() > b.assert_name.size())
    name.resize(b.assert_name.size() - tail.size());
  name += tail;
  return false;
}

// Without a Command file, the RDT file and the assertion-failure file are
// made at one temporary stem after another until both are: each try makes
// the RDT file, then the assertion-failure file, both only where nothing
// is; where the second is not made the first is removed again, so that the
// stem is passed over whole and nothing another program has at those
// names is ever deleted.
class TemporaryRdtPair {
 public:
  explicit TemporaryRdtPair(const Opening& o) : o_(o) {}
  // The try at one stem (candidate: the RDT file's name there).
  NameTry try_stem(const std::string& candidate, Status& st);
  // The status of the file the last try did not make.
  std::string_view failure() const { return failure_; }

 private:
  NameTry make_rdt(const std::string& candidate, Status& st);
  NameTry make_assertion(const std::string& candidate, Status& st);
  // The RDT file made at a stem passed over removed again.
  static void remove_rdt();

  const Opening& o_;
  std::string_view failure_ = kRdtFailure;
};

NameTry TemporaryRdtPair::try_stem(const std::string& candidate, Status& st) {
  failure_ = kRdtFailure;
  const NameTry rdt = make_rdt(candidate, st);
  if (rdt != NameTry::made) return rdt;
  failure_ = kAssertFailure;
  return make_assertion(candidate, st);
}

NameTry TemporaryRdtPair::make_rdt(const std::string& candidate, Status& st) {
  bool taken = false;
  make_file_where_free(rdti().unit, sig(candidate), "header", rdti().open, taken, st);
  if (st.failed() || !rdti().open) return taken ? NameTry::taken : NameTry::refused;
  return NameTry::made;
}

NameTry TemporaryRdtPair::make_assertion(const std::string& candidate, Status& st) {
  KVBAS1& b = kvbas1();
  std::string name;
  bool taken = false;
  if (!assertion_name(o_, sig(candidate), name, st))
    make_file_where_free(b.assert_unit, name, "header", b.assert_open, taken, st);
  if (b.assert_open) {
    fassign(b.assert_name, name);
    return NameTry::made;
  }
  remove_rdt();
  return !st.failed() && taken ? NameTry::taken : NameTry::refused;
}

void TemporaryRdtPair::remove_rdt() {
  Status mine;
  CLSEQ(rdti().unit, "delete", mine);
  rdti().open = false;
}

bool temporary_rdt_and_assertion_files(Opening& o, Status& st) {
  KVBAS1& b = kvbas1();
  if (new_unit("ASFLUN", b.assert_unit, st)) return true;
  std::string tail;
  if (assertion_tail(o, tail, st)) return true;
  // Both names are the run's from the choice of a stem; a stem passed over
  // is no longer.
  const StemName derived[] = {{tail, "Assert Fail file"}};
  TemporaryRdtPair pair(o);
  const auto try_stem = [&pair, &st](const std::string& candidate) {
    return pair.try_stem(candidate, st);
  };
  if (make_at_temporary_stem({".rdt", "RDT scratch file", derived, "KVONDF"}, o.rdt_name,
                             try_stem, st))
    return false;
  if (failed(st)) return true;
  return fail(pair.failure(), st);
}

bool rdt_file(Opening& o, Status& st) {
  std::string& name = o.rdt_name;
  if (o.s.doing_simulation) {
    fassign(name, o.stem_with(".rdt"));
  } else if (o.root_found) {
    fassign(name, std::string(o.root, 0, static_cast<std::size_t>(o.root_length)) + ".rdt");
  } else {
    return temporary_rdt_and_assertion_files(o, st);
  }
  if (!run_file_is_free("RDT scratch file", name, FileUse::output, FileGroup::scratch, "KVONDF",
                        st))
    return true;
  bool opened = false;
  OPFLPN(rdti().unit, sig(name), "new", "header", opened, st);
  if (failed(st)) return true;
  if (!opened) return fail("E-Unable to open RDT file", st);
  rdti().open = true;
  return false;
}

bool assertion_file(Opening& o, Status& st) {
  KVBAS1& b = kvbas1();
  // Made with the RDT file at a temporary stem.
  if (b.assert_open) return false;
  if (new_unit("ASFLUN", b.assert_unit, st)) return true;
  std::string name;
  if (assertion_name(o, o.rdt_name, name, st)) return true;
  fassign(b.assert_name, name);
  if (!run_file_is_free("Assert Fail file", name, FileUse::output, FileGroup::scratch, "KVONDF",
                        st))
    return true;
  if (open_or_fail(b.assert_unit, name, "new", "header", b.assert_open,
                   "E-Unable to open Assert Fail file", false, st))
    return true;
  return false;
}

// ---- DWK, IWK, EWK and E2K --------------------------------------------------

// The E2K file: the Command file's root with ".e2k", or a temporary stem's
// name made only where nothing is.
bool e2k_file(Opening& o, Status& st) {
  std::string name(512, ' ');
  if (o.root_found) {
    fassign(name, std::string(o.root, 0, static_cast<std::size_t>(o.root_length)) + ".e2k");
    return open_or_fail(e2wk().unit, name, "new", "unformatted", e2wk().open,
                        "E-E2K file not opened", true, st);
  }
  const auto make = [&](const std::string& candidate) {
    bool taken = false;
    make_file_where_free(e2wk().unit, sig(candidate), "unformatted", e2wk().open, taken, st);
    return name_try(e2wk().open, taken);
  };
  if (make_at_temporary_stem({".e2k", "E2K scratch file", {}, "KVONDF"}, name, make, st))
    return false;
  return failed(st) || fail_inside("E-E2K file not opened", st);
}

bool equation_work_files(Opening& o, Status& st) {
  RunSetup& s = o.s;
  if (fequal(s.method, "gragg") || fequal(s.method, "midpt")) {
    fassign(s.dwk.name, o.stem_with(o.dwk_suffix));
    s.dwk.length = KRSLL(s.dwk.name);
    OPDPFN(run_file_unit(kDwkFile), sig(s.dwk.name), "new", "unformatted", 0, 0, s.MMRDR,
           run_file_open(kDwkFile), st);
    if (failed(st)) return true;
    if (!run_file_open(kDwkFile)) return fail("E-Unable to open DWK file", st);
  }
  if (s.doing_simulation &&
      (kvpf1().subintervals >= 2 || automatic_accuracy() || newtrptlog().after_simulation)) {
    if (open_work_file(o, kIwkFile, ServantFile::iwk, o.iwk_suffix, "header", s.iwk,
                       "E-Unable to open IWK file", st))
      return true;
  }
  if (s.forms_equations &&
      (s.equations_on_disk || (automatic_accuracy() && debg(74) == 0))) {
    if (open_or_fail(kEwkFile, s.ewk.name, "new", "unformatted", "E-EWK file not opened", true,
                     st))
      return true;
  }
  if (s.forms_equations && e2wk().wanted) return e2k_file(o, st);
  return false;
}

// ---- Settings, the subtotal, AAL and memory-sharing files, last checks ------

bool settings_and_checks(Opening& o, Status& st) {
  RunSetup& s = o.s;
  kvlg1().keep_equations = kvpf1().existing_equations_and_bcv;
  if (!s.extrapolating && o.method_letter != 'p') kvpf1().subintervals = 1;
  if (kvpf1().existing_equations_and_bcv && s.WRSVI) {
    if (say1(R"(\n \%\% Writing SVI file is not allowed when %s.)",
             "using existing Equations/BCV files", 0, st))
      return true;
    return fail("E-WRSVI,USOEBC incompatible", st);
  }
  return false;
}

bool subtotal_files(Opening& o, Status& st) {
  RunSetup& s = o.s;
  if (s.subtotals <= 0) return false;
  if (automatic_accuracy() || kvpf1().subintervals >= 2) {
    if (open_work_file(o, kPnsFile, ServantFile::pns, ".pn0", "unformatted", s.pns,
                       "E-Unable to open PNS work file", st))
      return true;
    if (open_work_file(o, kEnsFile, ServantFile::ens, ".en0", "unformatted", s.ens,
                       "E-Unable to open ENS work file", st))
      return true;
  }
  if (o.servant() &&
      open_or_fail(kSbtFile, servant_file(ServantFile::sbt), "old", "unformatted",
                   "E-Unable to open SBT file", false, st))
    return true;
  return false;
}

// The AAL file: created empty and closed at once, so that it exists.
bool aal_file(Opening& o, Status& st) {
  kvaal2().exists = false;
  fassign(kvaal1().name, "");
  if (!automatic_accuracy() || !o.s.doing_simulation) return false;
  kvaal2().exists = true;
  std::string name = o.s.solution.name;
  QXOMSF(name, o.sln_suffix, st);
  if (failed(st)) return true;
  fassign(kvaal1().name, std::string(sig(name)) + ".aal");
  int32_t unit = 0;
  if (new_unit("AA1UN ", unit, st)) return true;
  bool opened = false;
  if (open_or_fail(unit, kvaal1().name, "new", "formatted", opened, "E-Could not open AAL file",
                   false, st))
    return true;
  CLSEQ(unit, "keep", st);
  if (failed(st)) return true;
  QXUNIT("end", unit, st);
  return failed(st);
}

bool complementarity_check(Opening& o, Status& st) {
  const RunSetup& s = o.s;
  if (!cplog7() || !s.doing_simulation) return false;
  if (kvpf1().calculations == 1 && fequal(s.method, "euler") && kvpf1().subintervals == 1 &&
      !automatic_accuracy())
    return false;
  QXTOG('t', 0, R"(\n "complementarity do_acc_run = no ;" is only allowed\n%t)",
        R"(\n  subinterval without automatic accuracy. Since this\n%t)", R"(\x)",
        "  if are doing single multi-step Euler solve over one",
        "  not the case here, will not continue.", " ", 0, 0, 0.0f, 0.0f, st);
  if (failed(st)) return true;
  QXMANREF_MANREFTT("qxd3.16.5.6", "[See section 16.5.6 of QXD-3.]", st);
  if (failed(st)) return true;
  return fail("E-Problem setting up not to do accurate run", st);
}

bool memory_sharing(Opening& o, Status& st) {
  const RunSetup& s = o.s;
  KVMEMWF& m = kvmemwf();
  const bool sim = s.doing_simulation;
  if (!s.save_equations && !sim && (m.CSSHM || m.SHAREMEM)) {
    if (say1(R"(\n [Memory sharing not relevant since not doing %t.])",
             "simulation or saving Equations file", 0, st))
      return true;
    m.CSSHM = false;
    m.SHAREMEM = false;
  }
  if (m.SHAREMEM && sim && s.save_equations) {
    QXTO2(R"(\n \%\% When sharing memory, cannot save an %t)",
          R"(\n  and do a simulation on the same run. \n %t.)", "Equations file",
          "Please choose one or the other", 0, 0, st);
    if (failed(st)) return true;
    return fail("E-Sharing memory. Do sim or save Eq file (not both)", st);
  }
  if ((m.CSSHM || m.SHAREMEM) && kvpf1().existing_equations_and_bcv) {
    if (say1(R"(\n \%\% Cannot share memory when use %t.)", "existing Eq and BCV files", 0, st))
      return true;
    return fail("E-Sharing memory not compatible with old EQ,BCV files", st);
  }
  struct Swap {
    WorkFileRecord* record;
    const char* description;
    const char* suffix;
    const char* failure;
  };
  const Swap swaps[] = {
      {&m.FGA, "FGAWUN", ".fak", "E-Unable to open FGA work file"},
      {&m.MV, "MVWKUN", ".mvk", "E-Unable to open MV work file"},
      {&m.SOL1, "SL1WKU", ".s1k", "E-Unable to open SOL1 work file"},
      {&m.MSTSOL, "MSTSLK", ".msk", "E-Unable to open MSTSOL work file"},
      {&m.SIMWK, "SIMWK ", ".smk", "E-Unable to open Simulation work file"},
  };
  for (const Swap& w : swaps) w.record->on = m.SHAREMEM && sim;
  m.UCSHM = m.SHAREMEM;
  m.SRSHM = m.SHAREMEM;
  if (!automatic_accuracy() && kvpf1().subintervals <= 1) m.FGA.on = m.MV.on = false;
  for (const Swap& w : swaps) {
    WorkFileRecord& r = *w.record;
    r.open = false;
    if (!r.on) continue;
    if (new_unit(w.description, r.unit, st)) return true;
    fassign(r.name, o.stem_with(w.suffix));
    if (open_or_fail(r.unit, r.name, "new", "unformatted", r.open, w.failure, false, st))
      return true;
  }
  fassign(m.CDK_name, sim ? o.stem_with(".cdk") : std::string());
  return false;
}

bool subtotals_file(Opening& o, Status& st) {
  RunSetup& s = o.s;
  s.css_open = false;
  s.css_unit = 0;
  if (!s.css_wanted || !s.doing_simulation) return false;
  if (new_unit("CSTSUN", s.css_unit, st)) return true;
  return open_or_fail(s.css_unit, o.stem_with(".css"), "new", "unformatted", s.css_open,
                      "E-Unable to open Current Step Subtotals work file", false, st);
}

}  // namespace

bool open_work_files(Opening& o, Status& st) {
  if (simulation_files(o, st)) return true;
  if (display_file(o, st)) return true;
  QXSEFO(false);
  if (rdt_file(o, st)) return true;
  if (assertion_file(o, st)) return true;
  if (equation_work_files(o, st)) return true;
  QXSEFO(true);
  if (settings_and_checks(o, st)) return true;
  if (subtotal_files(o, st)) return true;
  if (aal_file(o, st)) return true;
  if (complementarity_check(o, st)) return true;
  if (memory_sharing(o, st)) return true;
  return subtotals_file(o, st);
}

}  // namespace morvick::run_file_opening
