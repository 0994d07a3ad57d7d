// Arbitrary bytes given as a file to the readers of model descriptions.
// The first byte chooses the reader (its value % 5: RMODEL, RDVARS,
// RDNEQSL, RDNEQ, RDEN4) and, for the first four, the read type
// ((value / 5) % 3: "ha", "4b", or the file's own XXWT); the second byte
// whether the unit is flagged as a Header Array file.  RDEN4 echoes the
// model identity when (value / 15) is odd.  The rest is the
// file.  Only statuses result: the arrays' guards are never touched, and
// nothing is sized beyond what the file holds (the sanitizers' allocation
// limit catches that).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "solution/description_readers.h"
#include "solution/environment_file.h"
#include "tests/fuzz/datafile_fuzzing.h"

namespace {

using namespace morvick;
using fuzzing::check;

using fuzzing::kGuard;
using fuzzing::kGuardValue;
constexpr int32_t kDim = 6;

std::vector<int32_t> guarded() { return std::vector<int32_t>(kDim + kGuard, kGuardValue); }
void check_guard(const std::vector<int32_t>& v) {
  for (std::size_t i = kDim; i < v.size(); ++i) check(v[i] == kGuardValue);
}
std::span<int32_t> dim_of(std::vector<int32_t>& v) { return std::span<int32_t>(v).first(kDim); }

void read(int which, int type_choice, bool echo, int32_t unit) {
  const bool known = type_choice != 2;
  const std::string_view type = type_choice == 0 ? "ha" : "4b";
  Status st;
  switch (which) {
    case 0: {
      std::string name(8, ' '), id(60, ' ');
      int32_t version = 0;
      RMODEL(unit, known, type, name, version, id, st);
      check(name.size() == 8 && id.size() == 60);
      break;
    }
    case 1: {
      TextArray names(kDim + kGuard, 15);
      std::vector<int32_t> counts = guarded();
      int32_t largest = 0, n = -1;
      RDVARS(unit, known, type, kDim, "MMNVC", largest, n, TextArraySpan(names.entry(0), kDim, 15),
             dim_of(counts), st);
      check_guard(counts);
      for (std::size_t i = kDim; i < names.size(); ++i) check(sig(names[i]) == " ");
      if (!st.failed()) check(n >= 0 && n <= kDim);
      break;
    }
    case 2: {
      ModelSizes sizes;
      RDNEQSL(unit, known, type, sizes, st);
      break;
    }
    case 3: {
      ModelSizes sizes;
      EquationSizes eq;
      RDNEQ(unit, known, type, sizes, eq, st);
      break;
    }
    default: {
      std::string name(8, ' '), id(60, ' ');
      int32_t version = 0, nvars = -1, nexo = -1, nendo = -1;
      TextArray names(kDim, 15);
      std::vector<int32_t> counts = guarded(), exo = guarded(), endo = guarded(),
                           exo_pos = guarded(), endo_pos = guarded();
      RDEN4(unit, name, version, id,
            {.dim_vars = kDim, .dim_vars_name = "MMNVC", .largest_allowed = 8, .names = names,
             .counts = dim_of(counts), .exo_counts = dim_of(exo), .endo_counts = dim_of(endo),
             .dim_lists = kDim, .dim_lists_name = "MMLIST", .exo_positions = dim_of(exo_pos),
             .endo_positions = dim_of(endo_pos)},
            nvars, nexo, nendo, echo, st);
      for (const auto* v : {&counts, &exo, &endo, &exo_pos, &endo_pos}) check_guard(*v);
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzzing::ScratchFile scratch;
  if (size < 2) return 0;
  fuzzing::fresh_run();
  fuzzing::put_bytes(scratch.path, std::string_view(reinterpret_cast<const char*>(data) + 2, size - 2));
  const int32_t unit = fuzzing::open_input(scratch.path, true, (data[1] & 1) != 0);
  read(data[0] % 5, (data[0] / 5) % 3, (data[0] / 15) % 2 != 0, unit);
  fuzzing::close_input(unit);
  fuzzing::reset_after_input();
  return 0;
}
