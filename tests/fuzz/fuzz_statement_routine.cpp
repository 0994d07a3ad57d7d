// Arbitrary bytes as the model's statement records after the marker BCBC,
// run through the statement routine M00001 with its real callees over a
// fixed table set: the eight sets (all sizes known, small), the subset and
// coefficient tables; the same bytes are the Header Array file the set
// mappings are read from.  The first byte chooses the pass: bit 0 the
// preliminary pass, bit 1 the first pass, bit 2 the report flag.
// Nothing may crash; after a pass that succeeds, every allocated
// coefficient has the extents of its sets and the mappings' values lie in
// their codomains.
#include <array>
#include <cstdint>
#include <string>

#include "model/coefficient_storage.h"
#include "model/model_hooks.h"
#include "model/statement_routine.h"
#include "runenv/file_io.h"
#include "tables/model_tables.h"
#include "tables/pass_flags.h"
#include "tables/pass_records.h"
#include "tables/run_sizes.h"
#include "tables/stores.h"
#include "tables/subsets.h"
#include "tests/fuzz/datafile_fuzzing.h"

using namespace morvick;
using fuzzing::check;

namespace {

// Sets 1..8 with these sizes and one-letter element names.
constexpr std::array<int32_t, 8> kSizes{3, 8, 4, 4, 3, 4, 2, 2};
constexpr std::array<std::array<int32_t, 4>, 14> kArgs{{{6}, {5}, {6, 5, 5}, {1, 6, 5, 5},
                                                         {5, 2}, {5, 2}, {5}, {5}, {8, 7, 7},
                                                         {1, 8, 7, 7}, {7, 4}, {7, 4}, {7, 3},
                                                         {7, 3}}};
constexpr std::array<int32_t, 14> kRanks{1, 1, 3, 4, 2, 2, 1, 1, 3, 4, 2, 2, 2, 2};

void fixed_routine_tables() {
  Status st;
  ZXINC5_ALLST('p', 8, st);
  ZXINC5_ALLSS('p', 2, st);
  ZXINC5_ALLIG(50, st);
  ZXINC3_ALLEL('p', 64, st);
  ZXINC6_ALLSSM('p', 1, st);
  ZXINC1_ALLCS(14, st);
  ZXINC1_ALLCSS(40, st);
  SMVLST0_ALL_SMVLST(14, st);
  KVSMVL_ALLSMV('p', 1, st);
  check(!st.failed());
  ZXINC5& z = zxinc5();
  z.NUMST = 8;
  z.NUMSS = 2;
  z.NUMIG = 50;
  const char* names[] = {"TAXT", "COMM", "SUBA", "SUBB", "DREG", "DTRAD_COMM", "REG", "TRAD_COMM"};
  int32_t at = 1;
  for (std::size_t s = 0; s < 8; ++s) {
    z.STNM.assign(s, names[s]);
    z.SSZ[s] = z.SZUB[s] = kSizes[s];
    z.ELAD[s] = at;
    z.STELST[s] = 'k';
    z.STTP[s] = 'n';
    for (int32_t e = 0; e < kSizes[s]; ++e)
      zxinc3().STEL.assign(static_cast<std::size_t>(at++ - 1), std::string(1, static_cast<char>('a' + e)));
  }
  for (char& c : z.SSPOSTSIM) c = 'n';
  for (char& c : z.DOIG) c = 'y';
  kvtpei().NEL = at - 1;
  kvtpei().counted = true;
  kvtpsi().counted = true;
  kvprei().wanted = true;
  ZXINC1& c = zxinc1();
  c.NUMCS = 14;
  int32_t next = 1;
  for (std::size_t k = 0; k < 14; ++k) {
    c.CSNAM.assign(k, "C" + std::to_string(k + 1));
    c.CSTP[k] = k < 2 ? 'i' : 'r';
    c.CSNIND[k] = kRanks[k];
    c.CSSTNP[k] = next;
    c.CSPOSTSIM[k] = 'n';
    for (int32_t r = 0; r < kRanks[k]; ++r)
      c.CSSTN[static_cast<std::size_t>(next++ - 1)] = kArgs[k][static_cast<std::size_t>(r)];
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzzing::ScratchFile scratch;
  if (size < 1) return 0;
  fuzzing::fresh_run();
  install_model_hooks();
  const uint8_t mode = data[0];
  fuzzing::put_bytes(scratch.path,
                     std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  fixed_routine_tables();
  kvprei().running = (mode & 1) != 0;
  zxinc1().pass_report = (mode & 4) != 0;
  const int32_t statements = fuzzing::open_input(scratch.path, true, false);
  const int32_t rdun = fuzzing::open_input(scratch.path, true, true);

  StatementRoutineArgs args;
  args.AXSUN = statements;
  args.run.first_pass = (mode & 2) != 0;
  args.run.read_unit = rdun;
  args.run.read_file = 3;  // the mappings' file is the one open
  args.run.read_kind = 1;
  Status st;
  M00001(args, st);
  if (!st.failed()) {
    const ZXINC5& z = zxinc5();
    for (int32_t csno = 1; csno <= 14; ++csno) {
      if (!coefficient_allocated(csno)) continue;
      const auto k = static_cast<std::size_t>(csno - 1);
      for (int32_t r = 0; r < kRanks[k]; ++r) {
        const int32_t set = kArgs[k][static_cast<std::size_t>(r)];
        const int64_t extent = csno <= 2 ? integer_coefficient(csno).extent(r + 1)
                                         : real_coefficient(csno).extent(r + 1);
        check(extent == z.SSZ[static_cast<std::size_t>(set - 1)]);
      }
    }
    if (kvprei().running || args.run.first_pass) {
      for (int32_t v : integer_coefficient(1).flat()) check(v >= 1 && v <= kSizes[7]);
      for (int32_t v : integer_coefficient(2).flat()) check(v >= 1 && v <= kSizes[6]);
    }
  }
  MORVICK_C6_SSDAAC(st);
  fuzzing::close_input(rdun);
  fuzzing::close_input(statements);
  return 0;
}
