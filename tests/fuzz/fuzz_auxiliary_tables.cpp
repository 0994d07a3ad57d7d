// Arbitrary bytes as the Auxiliary Table file of a model with fixed small
// counts (the equations model of tests/cmdfile/auxiliary_fixtures.h: 8
// sets, 14 coefficients, 3 variables, 2 equations, 2 complementarities),
// its tables allocated as the main program does.  KVRXT1, then (bit 4 of
// the first byte) KVRXT2, then KVRFE and KVTEM read it.  Bit 0 and 1 of
// the first byte set flags 2 and 5 of the head, bit 2 asks for the
// preliminary pass, bit 3 for minimal expression stacks (debug option
// 211); the rest is the file.  Nothing may crash, no name count may pass
// what the file can hold, the element store is never larger than that,
// and no EL2 scratch file outlives the case.  The seeds are table files
// written by the fixture writer.
#include <cstdint>
#include <filesystem>
#include <string>

#include "cmdfile/auxiliary_tables.h"
#include "runenv/run_records.h"
#include "tables/model_tables.h"
#include "tables/pass_flags.h"
#include "tables/pass_records.h"
#include "tests/cmdfile/auxiliary_fixtures.h"
#include "tests/fuzz/datafile_fuzzing.h"

using namespace morvick;
using fuzzing::check;

namespace {

// The head of the fixture's statement file, read once.
const AuxiliaryHead& fixed_head() {
  static const AuxiliaryHead head = [] {
    const fuzzing::ScratchFile axs, axt;
    const test::AuxiliaryModel m = test::equations_model();
    fuzzing::fresh_run();
    test::RecordFile f;
    test::put_head(f, m.head).save(axs.path);
    fuzzing::put_bytes(axt.path, std::string(4096, ' '));
    const int32_t xs = fuzzing::open_input(axs.path, true, false);
    const int32_t xt = fuzzing::open_input(axt.path, true, false);
    AuxiliaryHead h;
    bool complementarities = true;
    Status st;
    KVRAXS(xs, 62, xt, h, complementarities, st);
    check(!st.failed());
    fuzzing::close_input(xs);
    fuzzing::close_input(xt);
    return h;
  }();
  return head;
}

bool el2_left() {
  for (const auto& e : std::filesystem::directory_iterator("."))
    if (e.path().extension() == ".el2") return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzzing::ScratchFile scratch;
  if (size < 1) return 0;
  AuxiliaryHead head = fixed_head();
  fuzzing::fresh_run();
  const uint8_t mode = data[0];
  head.flags[1] = (mode & 1) != 0;
  head.flags[4] = (mode & 2) != 0;
  kvprei().wanted = (mode & 4) != 0;
  kvtpei().counted = (mode & 4) != 0;
  debg(211) = (mode & 8) != 0 ? 1 : 0;
  const std::string_view file(reinterpret_cast<const char*>(data) + 1, size - 1);
  fuzzing::put_bytes(scratch.path, file);
  check(test::allocate_model_tables(head, 2, 3));
  const int32_t unit = fuzzing::open_input(scratch.path, true, false);

  std::string creation;
  int32_t nucs = 0;
  Status st1;
  KVRXT1(unit, head, creation, nucs, st1);
  fuzzing::note(st1);
  if ((mode & 16) != 0) {
    check(io::rewind(unit) == 0);
    Status st2;
    KVRXT2(unit, head, st2);
    fuzzing::note(st2);
  }

  ZXINC5& z = zxinc5();
  const int64_t most_names = static_cast<int64_t>(file.size()) / 12;
  int32_t el2 = 0;
  Status st3;
  KVRFE(unit, z.MMNST, z.NUMST, z.STELST, z.ELAD, z.SZUB, el2, st3);
  fuzzing::note(st3);
  if (!st3.failed()) {
    check(kvtpei().NEL >= 0 && kvtpei().NEL <= most_names);
    Status st4;
    KVTEM(z.MMNST, z.NUMST, z.STELST, z.ELAD, z.SZUB, el2, st4);
    fuzzing::note(st4);
    const ElementNames& store = zxinc3();
    if (store.allocated) check(store.MMEL <= std::max<int64_t>(most_names, 1));
    if (!st4.failed()) check(!io::connected(el2));
  }
  fuzzing::close_input(unit);
  io::close_all();
  check(!el2_left());
  return 0;
}
