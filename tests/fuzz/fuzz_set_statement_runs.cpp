// Arbitrary bytes as the statement file of SET and SUBSET statements (KVST,
// KVNISS) and as a Header Array data file (names read at a header, KVRMPE,
// and the set tables of a BCV file: KVNTB1, KVRTB1, KVRTB2), over a small
// fixed set table.
//
// The first byte chooses: bit 0 the caller code ("kv" or "zx"), bit 1 the
// first-pass flag, bit 2 the naming rules for names read, bit 3 whether
// declared maximum sizes are waived; the rest is the file.  Nothing may
// crash; a statement that succeeds leaves a size within its declared
// maximum (unless waived) and a consistent element store; mapping values
// lie in the codomain.
// The statement records are the model compiler's: an inconsistent one is an
// internal error (the corpus replay allows it).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "runenv/file_io.h"
#include "tables/bcv_sets.h"
#include "tables/model_tables.h"
#include "tables/pass_flags.h"
#include "tables/pass_records.h"
#include "tables/run_sizes.h"
#include "tables/set_mappings.h"
#include "tables/set_statements.h"
#include "tables/stores.h"
#include "tests/fuzz/datafile_fuzzing.h"

using namespace morvick;
using fuzzing::check;

MORVICK_FUZZ_INTERNAL_ERRORS_ALLOWED("the statement records are the model compiler's")

namespace {

constexpr int32_t kRunSets = 4;

void coefficient(int32_t, int64_t, std::span<float> reals, int64_t, std::span<int32_t> ints,
                 Status&) {
  for (std::size_t k = 0; k < reals.size(); ++k) reals[k] = static_cast<float>(k % 3);
  for (std::size_t k = 0; k < ints.size(); ++k) ints[k] = 2;
}

void variable(std::string_view, std::string_view, int32_t, bool, int64_t, std::span<float> reals,
              int64_t, int64_t, std::span<int32_t>, int64_t, Status&) {
  for (std::size_t k = 0; k < reals.size(); ++k) reals[k] = static_cast<float>(k % 5);
}

// Sets 1 COM (c1 c2 c3), 2 REG (r1 r2), 3 NEW (not yet sized, at most 6
// names), 4 TAIL (t1 t2, placed after REG); subset 1's map area 1..8.
void fill_tables() {
  ZXINC5& z = zxinc5();
  z.NUMST = kRunSets;
  const char* names[] = {"COM", "REG", "NEW", "TAIL"};
  const int32_t sizes[] = {3, 2, -1, 2};
  const int32_t bounds[] = {3, 2, 6, 2};
  const int32_t elad[] = {1, 4, 0, 6};
  const char* elements[] = {"c1", "c2", "c3", "r1", "r2", "t1", "t2"};
  for (int32_t s = 0; s < kRunSets; ++s) {
    const auto i = static_cast<std::size_t>(s);
    z.STNM.assign(i, names[s]);
    z.SSZ[i] = sizes[s];
    z.SZUB[i] = bounds[s];
    z.ELAD[i] = elad[s];
    z.STELST[i] = 'k';
    z.STTP[i] = 'n';
  }
  for (std::size_t k = 0; k < 7; ++k) zxinc3().STEL.assign(k, elements[k]);
  z.SSMPST = {1, 4, 6, 9};
  auto& ssmp = zxinc6().SSMP;
  for (std::size_t k = 0; k < ssmp.size(); ++k) ssmp[k] = static_cast<int32_t>(k % 2);
  kvtpei().NEL = 7;
  kvtpei().counted = true;
  kvtpsi().counted = true;
  kvprei().wanted = true;
  kvprei().running = true;
  set_statement_services().coefficient_values = &coefficient;
  set_statement_services().variable_values = &variable;
}

void fixed_run_tables() {
  Status st;
  ZXINC5_ALLST('p', kRunSets, st);
  ZXINC5_ALLSS('p', 3, st);
  ZXINC3_ALLEL('p', 16, st);
  ZXINC6_ALLSSM('p', 8, st);
  check(!st.failed());
  fill_tables();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzzing::ScratchFile scratch;
  if (size < 1) return 0;
  fuzzing::fresh_run();
  const uint8_t mode = data[0];
  const std::string caller = (mode & 1) != 0 ? "kv" : "zx";
  const bool first_pass = (mode & 2) != 0;
  const bool serwep = (mode & 4) != 0;
  fuzzing::put_bytes(scratch.path,
                     std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  fixed_run_tables();
  kvtpei().all_counted = (mode & 8) != 0;
  const int32_t statements = fuzzing::open_input(scratch.path, true, false);
  const int32_t rdun = fuzzing::open_input(scratch.path, true, true);
  ZXINC5& z = zxinc5();
  int32_t lfnord = 1;

  // As SET statements, one after another until one fails.
  for (int k = 0; k < 4; ++k) {
    const std::vector<int32_t> bounds = z.SZUB;
    int32_t setno = 0;
    Status st;
    KVST(caller, statements, setno, z.MMNST, z.NUMST, z.SSZ, z.SZUB, z.STIST, z.ELAD, z.STNM,
         z.STELST, z.STTP, 0, TextArrayView(), std::span<char>(), lfnord, 1, rdun, first_pass, 0,
         {}, {}, 0, {}, zxinc6().DSSMP, zxinc6().SSMP, z.MMNSS, z.SSMPST, serwep, st);
    if (st.failed()) break;
    if (setno < 1 || setno > kRunSets) continue;
    const auto i = static_cast<std::size_t>(setno - 1);
    if (!kvtpei().all_counted && z.SSZ[i] >= 0) check(z.SSZ[i] <= bounds[i]);
    if (z.ELAD[i] > 0 && z.SSZ[i] > 0)
      check(int64_t{z.ELAD[i]} + z.SSZ[i] - 1 <= zxinc3().MMEL);
  }

  // As a SUBSET statement.
  {
    check(io::rewind(statements) == 0);
    Status st;
    KVNISS(caller, statements, 1, zxinc6().DSSMP, zxinc6().SSMP, z.MMNST, z.STNM, z.SSZ, z.ELAD,
           zxinc3().MMEL, zxinc3().STEL, 0, TextArrayView(), std::span<char>(), lfnord, 1, rdun,
           first_pass, z.MMNSS, z.SSMPST, st);
  }
  fill_tables();

  // A mapping from COM into REG read at the data file's header "DCOM".
  {
    std::vector<int32_t> values(3, 0);
    const std::array<int32_t, 6> ones{1, 1, 1, 1, 1, 1};
    Status st;
    KVRMPE(1, "DCOM", 3, 2, 3, "MAP         ", "COM", "REG", 3, values, 1, zxinc3().MMEL,
           zxinc3().STEL, 4, 1, 0, ones, "            ", ' ', "            ", zxinc6().DSSMP,
           zxinc6().SSMP, z.MMNSS, z.SSMPST, z.SSIOS, rdun, lfnord, 1, 0, TextArrayView(),
           std::span<char>(), st);
    if (!st.failed())
      for (const int32_t v : values) check(v >= 1 && v <= 2);
  }

  // As a BCV file: the tables are read only when they fit, as the main
  // program grows them first.
  {
    int32_t numstf = 0, numssf = 0, nssmpf = 0;
    Status st;
    KVNTB1(rdun, 2, 1, numstf, numssf, nssmpf, st);
    if (!st.failed() && numstf <= kRunSets && numssf <= 3 && nssmpf <= 8) {
      int32_t numss = 1, known = 0;
      KVRTB1(rdun, kRunSets, numstf, z.SSZ, z.ELAD, z.STELST, z.STIST, z.STNM, z.STTP, 3, numss,
             z.SSIOS, z.SSMPST, z.SSLTSN, z.SSBGSN, zxinc6().DSSMP, nssmpf, zxinc6().SSMP, true,
             known, st);
      if (!st.failed()) {
        check(numss >= 1 && numss <= 3);
        int32_t numst = 2;
        KVSZUB('e', kRunSets, numst, numstf, z.SSZ, z.SZUB, z.ELAD, st);
        if (!st.failed())
          KVRTB2(rdun, kRunSets, numst, z.SSZ, z.ELAD, z.STELST, zxinc3().MMEL, zxinc3().STEL, true,
                 st);
      }
    }
  }
  fuzzing::close_input(rdun);
  fuzzing::close_input(statements);
  return 0;
}
