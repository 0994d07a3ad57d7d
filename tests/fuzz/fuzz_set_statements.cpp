// Arbitrary bytes as the records of SET and SUBSET statements and as an
// auxiliary table file, over a small fixed set table.
//
// The first byte chooses: bit 0 the caller code ("kv" or "zx"), bit 1 the
// unit's Header Array flag, bit 2 minimal expression stacks, bit 3 the
// first-pass flag; the rest is the file.  As a statement file it goes to
// KVRSTI, KVISS and KVSSC (each from the file's start); as a table file to
// KVRDSETEXPINFO, and every expression it loads is then evaluated by
// KVSTEXP, with names and sizes only.  Nothing may crash, the work array
// is freed on every way out, a map is written only in its place, and a
// loaded expression lies inside the arrays.
// The statement records and tables are the model compiler's: an inconsistent
// one is an internal error (the corpus replay allows it).
#include <cstdint>
#include <string>
#include <vector>

#include "runenv/file_io.h"
#include "tables/model_tables.h"
#include "tables/pass_flags.h"
#include "tables/set_expressions.h"
#include "tables/set_statement_helpers.h"
#include "tables/stores.h"
#include "tables/subsets.h"
#include "tests/fuzz/datafile_fuzzing.h"

using namespace morvick;
using fuzzing::check;

MORVICK_FUZZ_INTERNAL_ERRORS_ALLOWED("the statement records and tables are the model compiler's")

namespace {

constexpr int32_t kStatementSets = 4;
constexpr int32_t kSpare = 64;  // room in STEL after the sets' names
constexpr int32_t kMapRoom = 12;
constexpr int32_t kUntouchedSet = -777;

// Sets 1 COM (a b c d), 2 SUB (B d), 3 ONE (c), 4 NEW (its names after
// theirs); declarations 1 SUB in COM (map 2 4), 2 ONE in COM (3), 3 NEW in
// COM (map at 5..8, to be built).
void fixed_set_tables() {
  Status st;
  ZXINC5_ALLST('p', kStatementSets, st);
  ZXINC5_ALLSS('p', 3, st);
  ZXINC3_ALLEL('p', 7 + kSpare, st);
  ZXINC6_ALLSSM('p', kMapRoom, st);
  check(!st.failed());
  ZXINC5& z = zxinc5();
  z.NUMST = kStatementSets;
  z.NUMSS = 3;
  const char* names[] = {"COM", "SUB", "ONE", "NEW"};
  const std::vector<std::vector<const char*>> elements = {
      {"a", "b", "c", "d"}, {"B", "d"}, {"c"}, {}};
  int32_t at = 1;
  for (int32_t s = 0; s < kStatementSets; ++s) {
    z.STNM.assign(static_cast<std::size_t>(s), names[s]);
    z.SSZ[static_cast<std::size_t>(s)] = static_cast<int32_t>(elements[static_cast<std::size_t>(s)].size());
    z.ELAD[static_cast<std::size_t>(s)] = at;
    z.STIST[static_cast<std::size_t>(s)] = s;
    for (const char* e : elements[static_cast<std::size_t>(s)])
      zxinc3().STEL.assign(static_cast<std::size_t>(at++ - 1), e);
  }
  z.SSZ[3] = 2;  // NEW: the complement of SUB in COM
  z.SSLTSN = {2, 3, 4};
  z.SSBGSN = {1, 1, 1};
  z.SSMPST = {1, 3, 5, 9};
  auto& ssmp = zxinc6().SSMP;
  for (int32_t& v : ssmp) v = kUntouchedSet;
  ssmp[0] = 2;
  ssmp[1] = 4;
  ssmp[2] = 3;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzzing::ScratchFile scratch;
  if (size < 1) return 0;
  fuzzing::fresh_run();
  const uint8_t mode = data[0];
  const std::string caller = (mode & 1) != 0 ? "kv" : "zx";
  const bool header_array = (mode & 2) != 0;
  const bool minimal = (mode & 4) != 0;
  const bool first_pass = (mode & 8) != 0;
  fuzzing::put_bytes(scratch.path,
                     std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  fixed_set_tables();
  const int32_t unit = fuzzing::open_input(scratch.path, true, header_array);
  ZXINC5& z = zxinc5();

  // As statement records.
  {
    int32_t n1 = 0, szcn = 0, iscn = 0, iecn = 0;
    Status st;
    KVRSTI(caller, unit, n1, szcn, iscn, iecn, st);
  }
  {
    check(io::rewind(unit) == 0);
    Status st;
    KVISS(caller, unit, 2, z.SSIOS, z.SSZ, z.STIST, z.ELAD, zxinc3().MMEL, zxinc3().STEL,
          first_pass, st);
  }
  {
    check(io::rewind(unit) == 0);
    Status st;
    KVSSC(caller, unit, first_pass, 3, z.SSMPST, 4, z.SSZ, zxinc6().DSSMP, "DSSMP",
          zxinc6().SSMP, st);
    check(!qxiwk().allocated);
    const auto& ssmp = zxinc6().SSMP;
    for (std::size_t k = 8; k < ssmp.size(); ++k) check(ssmp[k] == kUntouchedSet);
    if (!st.failed() && first_pass)
      for (std::size_t k = 4; k < 8; ++k) check(ssmp[k] == kUntouchedSet || (ssmp[k] >= 1 && ssmp[k] <= 4));
  }

  // As a table file.
  {
    check(io::rewind(unit) == 0);
    Status st;
    KVBAS1_KVANTERMNSING(kStatementSets, st);
    KVBAS1_KVRDSETEXPINFO(kStatementSets, unit, st);
    if (!st.failed()) {
      const KVBAS1& b = kvbas1();
      int64_t terms = 0, names = 0;
      for (int32_t s = 0; s < kStatementSets; ++s) {
        check(b.NTermsSetExp[static_cast<std::size_t>(s)] >= 0);
        check(b.NumSetSingleton[static_cast<std::size_t>(s)] >= 0);
        terms += b.NTermsSetExp[static_cast<std::size_t>(s)];
        names += b.NumSetSingleton[static_cast<std::size_t>(s)];
      }
      check(terms <= b.DimSetExpArray && names <= b.DimSetSingletonArray);
      Status stacks;
      KVBAS1_KVASETEXPSTACK(minimal, stacks);
      check(!stacks.failed());
      z.ELAD[3] = 8;  // NEW's names go into the spare room
      for (int32_t s = 1; s <= kStatementSets; ++s) {
        if (b.NTermsSetExp[static_cast<std::size_t>(s - 1)] == 0) continue;
        for (const bool just_size : {false, true}) {
          bool done = false;
          std::string error_type(20, ' ');
          int32_t result = 0;
          Status ev;
          KVSTEXP("kv", s, z.MMNST, z.NUMST, z.SSZ, z.ELAD, z.STNM, 0, !just_size, just_size, 0,
                  {}, done, error_type, result, ev);
          if (done && !just_size) check(result >= 0 && result <= b.DimSetExpEltStack);
        }
      }
    }
  }
  fuzzing::close_input(unit);
  return 0;
}
