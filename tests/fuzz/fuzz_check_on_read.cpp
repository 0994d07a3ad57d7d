// Arbitrary bytes as a Header Array file read at header "EXPT" through
// KVGR7C, the array expected to be EXPTS over COM x REG of the small model
// of tests/fuzz/data_statement_fuzzing.h.  The first byte chooses the
// check-on-read letters ("ffny", "wwwy", "nnnn" or the defaults "wynn");
// the rest is the file.  Nothing may crash; the status is blank, the
// warning or a failure (the fatal check-on-read status among them).
#include <cstdint>
#include <string>

#include "statements/check_on_read.h"
#include "tables/model_set_view.h"
#include "tests/fuzz/data_statement_fuzzing.h"

using namespace morvick;
using fuzzing::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzzing::ScratchFile scratch;
  if (size < 1) return 0;
  fuzzing::fresh_run();
  fuzzing::data_statement_model();
  static const char* const letters[] = {"ffny", "wwwy", "nnnn", "wynn"};
  const std::string_view chosen = letters[data[0] % 4];
  fuzzing::put_bytes(scratch.path,
                     std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  const int32_t unit = fuzzing::open_input(scratch.path, true, true);
  std::vector<float> values(9, -1.0f);
  ArrayRead read;
  read.array = values;
  read.d = {3, 3, 1, 1, 1, 1, 1};
  read.n = read.d;
  const SetTableView model = model_set_view();
  ExpectedArray expected{.name = "EXPTS       ", .nargs = 2};
  expected.sets = {1, 2, 0, 0, 0, 0, 0};
  TextArray rdstel(6, 12);
  std::string long_name(70, ' ');
  Status st;
  KVGR7C(unit, "EXPT", read, chosen, expected, model, rdstel, long_name, st);
  check(st.blank() || st == "W-Check-on-read warning" || st.first() == 'E');
  if (st.first() == 'W') check(chosen != "nnnn");
  check(long_name.size() == 70);
  model_storage_services() = ModelStorageServices{};
  fuzzing::close_input(unit);
  return 0;
}
