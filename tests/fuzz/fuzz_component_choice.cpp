// Arbitrary bytes as the choices of components a user makes: the first
// byte chooses the kind, the second its settings.
//   even  the rest is a Command file, read through both passes; CMCHSS then
//         takes the statements of one keyword ("cumulatively-retained
//         endogenous", "XAC-retained" or "subtotal") with one default kind;
//   odd   the rest is a Stored-input file answering CHSS (and the list
//         dialogue CHSSL) in non-recovery mode, with one set of choice
//         letters and prompts in full or brief form; the process exit is
//         replaced.
// The tables are small and synthetic: sets COM (4), REG (3) and RGR (REG
// in reverse order); variables v(COM,REG), w(REG,COM), x(REG) and s.  The
// user's mistakes end with a status, never with an internal error; an
// accepted choice is a sound pointer list.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cmdfile/command_file.h"
#include "runenv/answers.h"
#include "runenv/fixed_text.h"
#include "runenv/process_exit.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "simulation/command_file_choice.h"
#include "simulation/terminal_choice.h"
#include "tables/stores.h"
#include "tests/fuzz/datafile_fuzzing.h"
#include "tests/fuzz/text_fuzzing.h"
#include "tests/simulation/choice_tables.h"

namespace {

using namespace morvick;
using fuzzing::check;

using fuzzing::Exited;
using fuzzing::throw_exit;

// The pointer list's rule: counts within their variables, entries strictly
// increasing within their variable.
void check_pointer_list(const std::vector<int32_t>& vncp, const PointerList& p, int32_t total) {
  int64_t sum = 0, q = 0;
  for (std::size_t v = 0; v < vncp.size(); ++v) {
    const int32_t k = p.counts[v], n = vncp[v];
    check(k >= 0 && k <= n);
    sum += k;
    if (k == 0 || k == n) continue;
    for (int32_t j = 0; j < k; ++j) {
      const int32_t c = p.list[static_cast<std::size_t>(q + j)];
      check(c >= 1 && c <= n);
      if (j > 0) check(c > p.list[static_cast<std::size_t>(q + j - 1)]);
    }
    q += k;
  }
  check(q == p.nlist && sum == total);
}

void command_file_choice(uint8_t settings, const std::string& path) {
  QXSCMF(true);
  if (!fuzzing::read_command_file(fuzzing::open_input(path, false, false))) return;
  Status st;
  QXCM& cm = qxcm();

  test::ChoiceTables m;
  const std::string_view keywords[] = {"cumulatively-retained endogenous", "XAC-retained",
                                       "subtotal"};
  const std::string_view keyword = keywords[settings % 3];
  const char deflt = "and?"[(settings / 3) % 4];
  std::vector<int32_t> cand_counts{5, 0, 3, 1}, cand_list{1, 2, 3, 5, 9};
  std::vector<int32_t> counts(4, -1), list(30, -1), comp(30, 0);
  PointerList candidates{.counts = cand_counts, .list = cand_list, .nlist = 5};
  PointerList result{.counts = counts, .list = list, .nlist = -1};
  std::string cand_flags(28, ' '), chosen(28, ' '), description(40, ' ');
  TextArray levels(4, 15);
  levels.assign(0, "lev_v");
  int32_t total = -1;
  CMCHSS(keyword == "XAC-retained" ? "all" : "endogenous", keyword, deflt, 4, m.names, m.vncp,
         "MMLIST", candidates, candidates, result, total, cand_flags, chosen, "MMCOMP", comp,
         m.tables, cm, description, true, levels, st);
  check(qxbas1().internal_error == 0);
  if (!st.failed()) check_pointer_list(m.vncp, result, total);
}

void terminal_choice(uint8_t settings, const std::string& path) {
  QXSFPR((settings & 8) == 0);
  Status st;
  int32_t unit = fuzzing::new_unit("STIFUZ");
  io::OpenRequest how;
  how.action = io::Action::read;
  how.buffer_bytes = 4096;
  check(io::open(unit, path, how) == 0);
  QXSSTI('u', unit, st);
  test::ChoiceTables m;
  const std::string_view letters[] = {"am1fsLw", "L", "s", "f", "1", "amn1fsLw", "an", "Lw"};
  std::vector<int32_t> cand_counts{5, 0, 3, 1}, cand_list{1, 2, 3, 5, 9};
  std::vector<int32_t> counts(4, -1), list(40, -1), dvord(4, 0);
  std::string cand_flags(28, ' '), chosen(28, ' ');
  PointerList result{.counts = counts, .list = list, .nlist = -1};
  OrderList order{.record = true, .dvord = dvord, .length = 0};
  const TerminalChoice c{.type = "endogenous",
                         .description = "cumulatively-retained endogenous",
                         .nvar = 4,
                         .names = m.names,
                         .vncp = m.vncp,
                         .mmlist_name = "MMLIST",
                         .candidates = {.counts = cand_counts, .list = cand_list, .nlist = 5},
                         .result = &result,
                         .width = 80,
                         .cand_flags = &cand_flags,
                         .chosen_flags = &chosen,
                         .tables = &m.tables,
                         .order = &order};
  int32_t total = -1;
  bool exited = false;
  try {
    CHSS(c, letters[settings % 8], total, st);
  } catch (const Exited&) {
    exited = true;
  }
  check(qxbas1().internal_error == 0);
  if (!exited && !st.failed()) {
    check_pointer_list(m.vncp, result, total);
    check(order.length >= 0 && order.length <= 4);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzzing::ScratchFile scratch;
  if (size < 2) return 0;
  fuzzing::fresh_run();
  set_exit_hook(&throw_exit);
  QXSREC(false);
  Status st;
  QXSSTI('n', 0, st);
  QXSSIF(false, 0);
  QXSLOG(false, 0, 'n', st);
  fuzzing::put_bytes(scratch.path,
                     std::string_view(reinterpret_cast<const char*>(data) + 2, size - 2));
  if (data[0] % 2 == 0) {
    command_file_choice(data[1], scratch.path);
  } else {
    terminal_choice(data[1], scratch.path);
  }
  fuzzing::reset_after_input();
  return 0;
}
