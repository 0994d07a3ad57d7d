// Arbitrary bytes as the closure and shock statements of a Command file,
// turned into a shock work file over a small model: sets COM (4), REG (3)
// and RGR (REG in reverse order); condensed variables v(COM,REG) and
// w(REG,COM) of 12 components, x(REG) of 3 and the scalar s.  The first
// byte gives the number of equations (its value modulo 29) and, above
// that, whether a selection with no exogenous component may be shocked; the
// rest is the Command file, read through both passes of its reader.  The
// logical file SHK names a Header Array file with arrays of v's sizes
// ("VSHK", 4 x 3), of x's ("XSHK", 3), of v's values transposed ("VTRN",
// 3 x 4) and in a column ("VCOL", 12 x 1).
//
// Every input either ends with a status (never an internal error, and the
// shock work file left empty) or writes a shock work file that the
// simulation's reader takes without a fault: each component exogenous or
// endogenous, never both, every listed component inside its variable, the
// shocked ones exogenous, and a U parameter above 0 and at most 1.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "datafiles/matrices.h"
#include "runenv/process_exit.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "simulation/closure_shocks.h"
#include "solution/closure_statements.h"
#include "tables/model_tables.h"
#include "tables/stores.h"
#include "tests/fuzz/datafile_fuzzing.h"
#include "tests/fuzz/text_fuzzing.h"
#include "tests/simulation/choice_tables.h"

namespace {

using namespace morvick;
using fuzzing::check;

// The arrays the shocks may select, written once per process.
void write_closure_shock_arrays(const std::string& path) {
  const int32_t unit = fuzzing::open_output(path, /*binary=*/true);
  std::vector<float> v(12);
  for (std::size_t k = 0; k < v.size(); ++k) v[k] = 0.5f * static_cast<float>(k + 1);
  Status st;
  PUTRM(unit, "VSHK", v, 4, 3, 4, 3, "Shocks to v", st);
  PUTRM(unit, "XSHK", v, 3, 1, 3, 1, "Shocks to x", st);
  PUTRM(unit, "VTRN", v, 3, 4, 3, 4, "Shocks to v, transposed", st);
  PUTRM(unit, "VCOL", v, 12, 1, 12, 1, "Shocks to v in a column", st);
  check(!st.failed());
  fuzzing::close_input(unit);
}

// A pointer list as the reader took it: counts within their variables,
// entries of the partly listed variables strictly increasing within them,
// all of the list used; the components listed marked in flags (as mark).
void mark_pointer_list(const std::vector<int32_t>& vncp, const std::vector<int32_t>& counts,
                       const std::vector<int32_t>& list, int32_t nlist, char mark,
                       std::string& flags) {
  int32_t q = 0, offset = 0;
  for (std::size_t v = 0; v < vncp.size(); ++v) {
    const int32_t k = counts[v], n = vncp[v];
    check(k >= 0 && k <= n);
    for (int32_t j = 0; j < k; ++j) {
      const int32_t c = k == n ? j + 1 : list[static_cast<std::size_t>(q + j)];
      check(c >= 1 && c <= n);
      if (k < n && j > 0) check(c > list[static_cast<std::size_t>(q + j - 1)]);
      char& f = flags[static_cast<std::size_t>(offset + c - 1)];
      check(f == '.');
      f = mark;
    }
    if (k < n) q += k;
    offset += n;
  }
  check(q == nlist);
}

// The shock work file at path read back as a simulation reads it.
void check_shock_work_file(const std::string& path, const std::vector<int32_t>& vncp) {
  constexpr int32_t kComponents = 28;
  Status st;
  ZXINC1_ALLCVC(4, st);
  ZXINC5_ALLMLI(kComponents + 1, st);
  ZXINC5_ALLSH(kComponents + 1, st);
  check(!st.failed());
  ZXINC1& z1 = zxinc1();
  const ZXINC5& z5 = zxinc5();
  z1.NUMCVC = 4;
  std::copy(vncp.begin(), vncp.end(), z1.CVCNCP.begin());
  const int32_t unit = fuzzing::open_input(path, true, true);
  float u = 0.0f;
  KVRESL(unit, u, st);
  fuzzing::close_input(unit);
  check(st.blank());
  check(u > 0.0f && u <= 1.0f);
  const ClosureCounts& n = closure_counts();
  const auto counts = [](const std::vector<int32_t>& all) {
    return std::vector<int32_t>(all.begin(), all.begin() + 4);
  };
  std::string closure(kComponents, '.'), shocked(kComponents, '.');
  mark_pointer_list(vncp, counts(z1.EXCMP), z5.EXLST, n.nexlst, 'x', closure);
  mark_pointer_list(vncp, counts(z1.ENDCMP), z5.ENDLST, n.nendlst, 'n', closure);
  check(closure.find('.') == std::string::npos);
  mark_pointer_list(vncp, counts(z1.SHCOMP), z5.SHLST, n.nshlst, 's', shocked);
  for (std::size_t p = 0; p < shocked.size(); ++p)
    if (shocked[p] == 's') check(closure[p] == 'x');
  check(n.TSHOCK >= 0 && n.TSHOCK <= kComponents);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzzing::ScratchFile command_file;
  static const fuzzing::ScratchFile shock_arrays;
  static const fuzzing::ScratchFile shock_work;
  static bool arrays_written = false;
  if (size < 1) return 0;
  fuzzing::fresh_run();
  set_exit_hook(&fuzzing::throw_exit);
  if (!arrays_written) {
    write_closure_shock_arrays(shock_arrays.path);
    arrays_written = true;
  }
  fuzzing::put_bytes(command_file.path,
                     std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  try {
    QXSCMF(true);
    if (fuzzing::read_command_file(fuzzing::open_input(command_file.path, false, false))) {
      // The simulation reads its statements in non-recovery mode.
      QXSREC(false);
      const test::ChoiceTables m;
      const std::vector<NamedDataFile> files{{"SHK", shock_arrays.path}};
      const ClosureVariables vars{
          .names = m.names, .ncp = m.vncp, .arguments = m.tables, .equations = data[0] % 29};
      const int32_t unit = fuzzing::open_output(shock_work.path, /*binary=*/true);
      Status st;
      float u = 0.0f;
      write_closure_and_shocks(unit, vars, {.files = files, .none_exogenous_ok = data[0] >= 29},
                               qxcm(), u, st);
      fuzzing::close_input(unit);
      fuzzing::no_internal_error();
      if (st.failed())
        check(std::filesystem::file_size(shock_work.path) == 0);
      else
        check_shock_work_file(shock_work.path, m.vncp);
    }
  } catch (const fuzzing::Exited&) {
  }
  fuzzing::reset_after_input();
  return 0;
}
