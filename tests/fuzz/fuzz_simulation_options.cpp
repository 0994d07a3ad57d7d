// The simulation options and the opening and closing of the run's files:
// arbitrary Command files read through both passes, arbitrary command-line
// values, with and without a simulation; KVONDF, then KVCMF.
//
// Layout: byte 0 flags (bit 0 simulation, 1 automatic accuracy on the
// command line, 2 debug option 130, 3 a Display file is wanted, 4 the run
// forms equations, 5 the UDC file on the command line, 6 debug option 1,
// 7 skip the accurate complementarity run); byte 1 flags (bit 0 method,
// 1 steps, 2 msc, 3 subintervals, 4 figures, 5 percent, 6 criterion given
// on the command line; 7 the Newton report option); bytes 2 to 5 the
// command-line subintervals, figures, percent (two bytes, tenths) as
// signed and unsigned numbers (bits 1 and 2 of byte 3 also switch on
// the two memory-sharing switches); then four lines: the method, steps, msc
// and criterion words; the rest is the Command file, in which every "/"
// and "\" becomes "_" so that no file is named outside the run's folder.
//
// Every status must be blank or a user's failure: the internal-error flag
// is never set, nothing crashes, and no unit is left open after KVCMF.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "cmdfile/command_file.h"
#include "datafiles/char_arrays.h"
#include "runenv/file_io.h"
#include "runenv/error_reports.h"
#include "runenv/file_open.h"
#include "runenv/fixed_text.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "runenv/text_array.h"
#include "runenv/units.h"
#include "simulation/run_records.h"
#include "solution/run_files.h"
#include "solution/simulation_options.h"
#include "tables/main_records.h"
#include "tables/solution_arrays.h"
#include "tables/stores.h"
#include "tests/fuzz/datafile_fuzzing.h"

namespace {

using namespace morvick;
using fuzzing::check;
namespace fs = std::filesystem;

// The run's folder: made once, the current folder for the whole process.
struct SimulationRunFolder {
  SimulationRunFolder() {
    path = fuzzing::scratch_subfolder("options-");
    fs::current_path(path);
  }
  ~SimulationRunFolder() {
    std::error_code ec;
    fs::current_path("/", ec);
    fs::remove_all(path, ec);
  }
  // Removes every file a run left.
  void empty() {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(path, ec)) fs::remove_all(e.path(), ec);
  }
  fs::path path;
};

// The auxiliary table file, opened on its unit kvun1().axtun.
void open_table_file() {
  Status st;
  const int32_t unit = fuzzing::new_unit("AXTUN ");
  bool opened = false;
  OPFLPN(unit, "model.axt", "new", "header", opened, st);
  check(opened);
  TextArray lines(1, 80);
  lines.assign(0, "set COM (c1-c3);");
  PUTCV(unit, "KRFL", lines, 1, 1, 1, 80, "Lines of the KOVRA Input file", st);
  TextArray stamp(1, 40);
  stamp.assign(0, "at 10:11:12 on 01-FEB-2010");
  PUTCV(unit, "DTXT", stamp, 1, 1, 1, 40, "Creation time of the auxiliary files", st);
  TextArray names(2, 256);
  names.assign(0, "model.wep");
  PUTCV(unit, "TSFN", names, 2, 1, 2, 256, "Files used when KOVRA ran", st);
  CLSEQ(unit, "keep", st);
  OPFLPN(unit, "model.axt", "old", "header", opened, st);
  check(opened && st.blank());
  kvun1().axtun = unit;
  kvlg1().axt_open = true;
}

std::string_view next_line(std::string_view& rest) {
  const std::size_t lf = rest.find('\n');
  if (lf == std::string_view::npos) {
    const std::string_view all = rest;
    rest = {};
    return all;
  }
  const std::string_view line = rest.substr(0, lf);
  rest.remove_prefix(lf + 1);
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static SimulationRunFolder folder;
  if (size < 6) return 0;
  const uint8_t a = data[0];
  const uint8_t b = data[1];
  std::string_view rest(reinterpret_cast<const char*>(data) + 6, size - 6);
  const std::string_view method = next_line(rest);
  const std::string_view steps = next_line(rest);
  const std::string_view msc = next_line(rest);
  const std::string_view criterion = next_line(rest);
  std::string cmf(rest);
  for (char& c : cmf)
    if (c == '/' || c == '\\') c = '_';

  folder.empty();
  fuzzing::fresh_run();
  Status st;
  QXSREC((b & 0x80) == 0);
  QXSEHA("on", st);
  QXSEFO(false);
  QXSECI(false);
  QXSRPT(false, 0);
  QXSTLF(false);
  QXSCLF(false, false);
  QXSFPR(true);
  QXSSIL(false);
  QXSSTI('n', 0, st);
  QXSSIF(false, 0);
  QXSLOG(false, 0, 'n', st);
  QXWRN("st", 0);
  QXSPRN("MORVICK", st);
  QXSSTP(false);
  QXSCMF(true);
  fassign(qxbas1().cmf_name, "run.cmf");
  debg(130) = (a & 0x04) ? 1 : 0;
  debg(1) = (a & 0x40) ? 1 : 0;
  cplog7() = (a & 0x80) != 0;
  ctx().part<NEWTC>().word1 = 'c';
  newti() = {.steps_per_euler = 2, .extra_steps_at_end = 4};
  newtrptlog() = {.at_start = true,
                  .after_each_subinterval = (b & 0x80) != 0,
                  .after_simulation = (b & 0x80) != 0};
  e2wk().wanted = true;
  kvmemwf().SHAREMEM = (data[3] & 2) != 0;
  kvmemwf().CSSHM = (data[3] & 4) != 0;
  kvpf1().subintervals = 1;
  open_table_file();

  // The Command file, read as the main program reads it.
  fuzzing::put_bytes("run.cmf", cmf);
  const int32_t cmf_unit = fuzzing::open_input("run.cmf", false, false);
  QXCM& cm = qxcm();
  QXCM_QXALCM('p', 1, 1, st);
  KVRCMF(cmf_unit, cm, 1, ctx().part<KVDEBG>().DEBG, st);
  if (st.failed()) return 0;
  QXCM_QXALCM('d', cm.NCM, cm.characters_needed, st);
  KVRCMF(cmf_unit, cm, 0, ctx().part<KVDEBG>().DEBG, st);
  check(qxbas1().internal_error == 0);
  if (st.failed()) return 0;

  RunSetup setup;
  setup.doing_simulation = (a & 0x01) != 0;
  setup.display_wanted = (a & 0x08) != 0;
  setup.forms_equations = (a & 0x10) != 0;
  setup.subtotals = data[2] & 1;
  setup.css_wanted = (data[3] & 1) != 0;
  fassign(setup.program, "MORVICK fuzz");
  OptionWords words;
  words.automatic_accuracy = (a & 0x02) != 0;
  words.udc = (a & 0x20) != 0;
  words.method_given = (b & 0x01) != 0;
  fassign(words.method, method);
  words.steps_given = (b & 0x02) != 0;
  fassign(words.steps, steps);
  words.msc_given = (b & 0x04) != 0;
  fassign(words.msc, msc);
  words.subintervals_given = (b & 0x08) != 0;
  words.subintervals = static_cast<int8_t>(data[2]);
  words.figures_given = (b & 0x10) != 0;
  words.figures = static_cast<int8_t>(data[3]);
  words.percent_given = (b & 0x20) != 0;
  words.percent = static_cast<float>(data[4] | (data[5] << 8)) / 10.0f;
  words.criterion_given = (b & 0x40) != 0;
  fassign(words.criterion, criterion);

  KVONDF(setup, words, cm, st);
  check(qxbas1().internal_error == 0);

  // The writers would have completed what they write; the closing then
  // keeps or deletes every file without an internal error.
  if (!st.failed()) {
    kvlg1().keep_equations = true;
    kvlg1().keep_solution = true;
    kvlg1().keep_xac = true;
    kvslc1().complete = true;
  }
  KVCMF(kvpf1().existing_equations_and_bcv, setup.doing_simulation, false, false, true,
        setup.method, rdti().unit, rdti().open, false, setup.subtotals, kvpf1().subintervals,
        kvpf1().calculations, setup.steps, 0, kvrcw1().automatic_accuracy, st);
  check(qxbas1().internal_error == 0);
  // The closing leaves no run file open; the assertion-failure, RDT and
  // work files are gone.
  const KVLG1& f = kvlg1();
  check(!f.axs_open && !f.bcv_open && !f.display_open && !f.dwk_open && !f.equations_open &&
        !f.ewk_open && !f.iwk_open && !f.solution_open && !f.xac_open && !f.swk_open &&
        !f.pwk_open && !f.sbt_open && !f.pns_open && !f.ens_open);
  check(!rdti().open && !kvbas1().assert_open && !kvslc1().open && !e2wk().open);
  check(!fs::exists("run.rdt") && !fs::exists("run-assert-arith-fail.har"));
  return 0;
}
