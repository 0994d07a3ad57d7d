// The options of a run: arbitrary answers to the options menu from a
// Stored-input file (KVCOP in batch mode), then arbitrary bytes as a
// Command file read through both passes and applied: the debug statement
// (CMDBOP), the option statements (KVOPCF), the closure and shock
// statements with head flag 5 set (KVCLOS) and the subtotals (KVCSBT).
//
// Layout: byte 0 flags (bit 0 the run is a servant with its own LOG,
// bit 1 servants named on the command line, bit 2 debug option 81, bit 3
// the interpreting solver's caller code without memory sharing offered);
// bytes 1 and 2 the length n of the Stored-input file (little-endian);
// the next n bytes are the Stored-input file; the rest is the Command
// file.  In both, every "/" and "\" becomes "_", so that no file is named
// outside the run's folder, which is emptied before every run.
//
// Whatever the input: nothing crashes, user input never sets the
// internal-error flag, and KVCLOS and KVCSBT leave the store's used marks
// as they found them.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "cmdfile/command_file.h"
#include "cmdfile/option_statements.h"
#include "cmdfile/options_menu.h"
#include "cmdfile/run_options.h"
#include "cmdfile/startup_decisions.h"
#include "runenv/answers.h"
#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/fixed_text.h"
#include "runenv/log_file.h"
#include "runenv/process_exit.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "runenv/units.h"
#include "tables/servant_records.h"
#include "tables/stores.h"
#include "tests/fuzz/datafile_fuzzing.h"

namespace {

using namespace morvick;
using fuzzing::check;
namespace fs = std::filesystem;

using fuzzing::Exited;
using fuzzing::throw_exit;

// The run's folder: made once, the current folder for the whole process.
struct OptionsRunFolder {
  OptionsRunFolder() {
    path = fuzzing::scratch_subfolder("menu-");
    fs::current_path(path);
  }
  ~OptionsRunFolder() {
    std::error_code ec;
    fs::current_path("/", ec);
    fs::remove_all(path, ec);
  }
  void empty() {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(path, ec)) fs::remove_all(e.path(), ec);
  }
  fs::path path;
};

std::string inside_folder(std::string_view bytes) {
  std::string s(bytes);
  for (char& c : s)
    if (c == '/' || c == '\\') c = '_';
  return s;
}

// The state start-up leaves in batch mode with a Stored-input file: the
// temporary LOG in place, the answers on unit 0.
void start_run(const std::string& sti) {
  fuzzing::fresh_run();
  Status st;
  QXSSTP(false);
  QXWRN("st", 0);
  QXSLOG(false, 0, 'n', st);
  QXSREC(false);
  QXSFPR(true);
  QXSSIL(false);
  QXSSIF(false, 0);
  QXSEFO(false);
  QXSECI(false);
  QXSRPT(false, 0);
  QXSPRN("MORVICK", st);
  char c = ' ';
  int32_t line = 0, position = 0, count = 0;
  QXSTIL("b", 'n', c, line, position, count, st);
  fuzzing::put_bytes("menu.sti", sti);
  const int32_t unit = fuzzing::open_input("menu.sti", false, false);
  QXSSTI('u', unit, st);
  qxbas1().sti_given = true;
  fassign(qxbas1().sti_name, "menu.sti");
  QXTLOG("MORVICK", st);
  check(st.blank());
}

void run(uint8_t flags, const std::string& sti, const std::string& cmf) {
  start_run(sti);
  MSLAVE& ms = ctx().part<MSLAVE>();
  ms.servant = (flags & 1) != 0;
  fassign(ms.log_file, "servant.log");
  debg(81) = (flags & 4) ? 1 : 0;
  const bool solver = (flags & 8) != 0;
  RunOptions& options = run_options();
  options.offer_csshm = !solver;

  Status st;
  bool command_file = false, cleared = false;
  int32_t cmf_unit = 0;
  KVCOP(solver ? "zx" : "kv", "MORVICK", true, options, command_file, cmf_unit, cleared, st);
  check(qxbas1().internal_error == 0);

  // The Command file, read as the main program reads it.
  st = Status();
  QXSREC(false);
  fuzzing::put_bytes("run.cmf", cmf);
  fassign(qxbas1().cmf_name, "run.cmf");
  const int32_t unit = fuzzing::open_input("run.cmf", false, false);
  QXCM& cm = qxcm();
  QXCM_QXALCM('p', 1, 1, st);
  KVRCMF(unit, cm, 1, ctx().part<KVDEBG>().DEBG, st);
  if (st.failed()) return;
  QXCM_QXALCM('d', cm.NCM, cm.characters_needed, st);
  KVRCMF(unit, cm, 0, ctx().part<KVDEBG>().DEBG, st);
  check(qxbas1().internal_error == 0);
  if (st.failed()) return;

  CMDBOP(cm, 400, ctx().part<KVDEBG>().DEBG, st);
  check(qxbas1().internal_error == 0);
  st = Status();
  OptionInputs in{"MORVICK", (flags & 2) != 0, 2};
  // Without a temporary LOG (the menu's LOG took its place) the option
  // statements see the switch as the menu left it.
  KVOPCF(solver ? "zx" : "kv", in, options, cm, st);
  // Only the interpreting solver's own inconsistency may raise the flag:
  // the flags asked for it (its caller code without memory sharing
  // offered, which the solver never does), so it is this input's expected
  // end and not an internal error to report.
  check(qxbas1().internal_error == 0 || st == "E-OFFER_CSSHM problem in ZANTEX");
  if (qxbas1().internal_error != 0) {
    reset_context();
    return;
  }

  // Closure, shocks and subtotals leave the store as they found it.
  const std::vector<int64_t> before = cm.CMST;
  bool closure = false, shock = false, data_shock = false;
  Status cst;
  KVCLOS(closure, shock, data_shock, cm, cst);
  check(cst.blank());
  check(cm.CMST == before);
  check(!data_shock || closure);
  int32_t subtotals = -1;
  KVCSBT(true, true, cm, subtotals, cst);
  check(cst.blank() && subtotals >= 0 && subtotals <= cm.NCM);
  check(cm.CMST == before);
  check(qxbas1().internal_error == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static OptionsRunFolder folder;
  static bool ready = [] {
    set_exit_hook(&throw_exit);
    return true;
  }();
  (void)ready;
  if (size < 3) return 0;
  const std::size_t n = std::min<std::size_t>(size - 3, data[1] | (std::size_t{data[2]} << 8));
  const std::string_view all(reinterpret_cast<const char*>(data) + 3, size - 3);
  const std::string sti = inside_folder(all.substr(0, n));
  const std::string cmf = inside_folder(all.substr(n));

  folder.empty();
  try {
    run(data[0], sti, cmf);
  } catch (const Exited&) {
    // The program would have ended here; it must not have been for an
    // internal error.
    check(qxbas1().internal_error == 0);
  }
  io::close_all();
  fuzzing::reset_after_input();
  return 0;
}
