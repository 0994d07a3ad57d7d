// The shock work file of a simulation, made from the closure and shock
// statements of the Command file once the preliminary pass has sized the
// sets and the storage planning the variables and the equation system:
// the condensed variables listed, and the closure and shocks written on
// the SWK unit, rewound for its readers, with the U parameter in its word
// of the run driver.
#include <string>
#include <vector>

#include "cmdfile/run_options.h"
#include "includes/run_loops.h"
#include "runenv/error_reports.h"
#include "runenv/file_open.h"
#include "runenv/fixed_text.h"
#include "runenv/positions.h"
#include "simulation/closure_shocks.h"
#include "solution/closure_statements.h"
#include "statements/logical_files.h"
#include "tables/main_records.h"
#include "tables/model_set_view.h"
#include "tables/model_tables.h"
#include "tables/run_file_records.h"
#include "tables/stores.h"

namespace morvick {

namespace {

// The argument counts and argument sets of the condensed variables, in
// their order, from the variable table.
struct CondensedArguments {
  std::vector<int32_t> nind, sets;
};

bool condensed_arguments(const ZXINC1& z1, CondensedArguments& a, Status& st) {
  for (int32_t v = 1; v <= z1.NUMVC; ++v) {
    if (z1.VCSTAT[at(v)] != 'c') continue;
    const int32_t n = z1.VCNIND[at(v)];
    const int64_t first = z1.VCSTNP[at(v)];
    if (n < 0 || n > 7 || (n > 0 && (first < 1 || first + n - 1 > dim_of(z1.VCSTN.size())))) {
      fail_internal("E-Argument sets of a variable out of range", "prepare_shock_work_file", st);
      return false;
    }
    a.nind.push_back(n);
    for (int32_t k = 0; k < n; ++k) a.sets.push_back(z1.VCSTN[at(first + k)]);
  }
  return true;
}

// The model's logical files that have an actual name in this run.
std::vector<NamedDataFile> named_data_files(const ZXINC5& z5) {
  std::vector<NamedDataFile> files;
  for (int32_t f = 1; f <= z5.NUMFL; ++f) {
    const std::string_view actual = sig(afn(z5, f, 1));
    if (all_blank(actual)) continue;
    files.push_back({std::string(sig(z5.FLLNAM[at(f)])), std::string(actual)});
  }
  return files;
}

}  // namespace

bool prepare_shock_work_file(int32_t rows, Next& way) {
  Status& st = errmes();
  ZXINC1& z1 = zxinc1();
  KVCVC('c', z1.NUMVC, z1.VCNAM, z1.NCP, z1.VCSTAT, z1.NUMCVC, z1.CVCNAM, z1.CVCNCP, st);
  if (failed(way)) return false;

  CondensedArguments args;
  condensed_arguments(z1, args, st);
  if (failed(way)) return false;
  const std::vector<NamedDataFile> files = named_data_files(zxinc5());
  const auto ncvc = count_of(z1.NUMCVC);
  if (z1.CVCNAM.size() < ncvc || z1.CVCNCP.size() < ncvc) {
    fail_internal("E-Storage smaller than its declared size", "prepare_shock_work_file", st);
    return !failed(way);
  }
  const ClosureVariables condensed{
      .names = TextArrayView(z1.CVCNAM.entry(0), ncvc, 15),
      .ncp = std::span<const int32_t>(z1.CVCNCP.data(), ncvc),
      .arguments = {.var_info = true,
                    .vcnind = args.nind,
                    .vcstn = args.sets,
                    .set_info = true,
                    .sets = model_set_view()},
      .equations = rows};
  // The U parameter written goes where its readers take it from.
  float u_parameter = 0.0f;
  write_closure_and_shocks(kvun1().swkun, condensed,
                           {.files = files,
                            .none_exogenous_ok = ctx().part<SH0X>().word1,
                            .check_on_read = kvchel().letter},
                           qxcm(), u_parameter, st);
  if (!st.failed()) {
    kvpf1().u_parameter = u_parameter;
    QXREW(kvun1().swkun, st);
  }
  return !failed(way);
}

}  // namespace morvick
