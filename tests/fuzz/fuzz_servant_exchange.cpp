// Arbitrary bytes as a servant's exchange file: byte 0 chooses the reader
// (0 to 3: the job file with "psp1", "cmffile", "ksint", "rest"; 4 the set
// file; 5 and 6 the master reading a servant's output file, without and
// with complementarities); the rest is the file.  The readers place values
// only inside the small tables made here, size nothing from a count the
// file cannot hold, and always give back the echo settings and the unit.
#include <cstdint>
#include <string>
#include <string_view>

#include "runenv/fixed_text.h"
#include "runenv/run_control.h"
#include "runenv/units.h"
#include "simulation/servant_exchange.h"
#include "tables/model_tables.h"
#include "tables/solution_arrays.h"
#include "tables/stores.h"
#include "tests/fuzz/datafile_fuzzing.h"

using namespace morvick;
using fuzzing::check;

namespace {

// Two sets, one subset, one read, three result rows with one subtotal.
void small_tables() {
  Status st;
  ZXINC5& z = zxinc5();
  z.NSUBTO = 1;
  z.NMSTSL = 3;
  z.MBNCOL = 3;
  ZXINC5_ALLMNR(3, st);
  ZXINC5_ALL_MSTSOL(3, st);
  ZXINC5_ALLST('p', 2, st);
  ZXINC5_ALLSS('p', 1, st);
  ZXINC1_ALLRD(1, st);
  ZXINC6_ALLSSM('p', 1, st);
  ZXINC3_ALLEL('p', 1, st);
  static_cast<UpdatedValues&>(zxinc7()).DUCMEM = 2;
  check(!st.failed());
  z.NUMST = 2;
  z.NUMSS = 1;
  zxinc1().NUMRD = 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzzing::ScratchFile scratch;
  if (size < 1) return 0;
  fuzzing::fresh_run();
  small_tables();
  fuzzing::put_bytes(scratch.path,
                     std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  MSLAVE& m = mslave();
  m.servant = true;
  m.master = true;
  m.ThisSlaveKMSTSL = 2;
  fassign(m.job_file, scratch.path);
  fassign(m.set_file, scratch.path);
  fassign(m.calculation_files[1].output_file, scratch.path);
  Status set_echo;
  QXSEHA("on", set_echo);
  QXSEFO(true);
  int32_t before = 0;
  std::string desc = "PROBE ";
  QXUNI2("new", before, desc, set_echo);
  QXUNIT("end", before, set_echo);

  Status st;
  static constexpr std::string_view kActions[] = {"psp1", "cmffile", "ksint", "rest"};
  const int choice = data[0] % 7;
  if (choice < 4) {
    ServantJob job;
    KVRJSL(kActions[choice], 3, job, st);
  } else if (choice == 4) {
    KVRSSL(st);
  } else {
    KVRSLO(2, choice - 5, st);
  }
  // The echoes are as they were, and the unit taken is free again.
  std::string word(5, ' ');
  bool files = false;
  Status mine;
  QXEHA(word, mine);
  QXEFO(files, mine);
  check(sig(word) == "on" && files);
  int32_t after = 0;
  QXUNI2("new", after, desc, mine);
  check(after == before);
  return 0;
}
