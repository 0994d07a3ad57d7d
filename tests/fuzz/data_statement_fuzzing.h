// The small model of the data-statement fuzz targets: three sets with
// known elements (COM: food mfg svcs, REG: usa eu row, ONE: x), four
// coefficients (1 EXPTS real (COM,REG), 2 SCALAR real, 3 MAP integer (COM)
// into REG, 4 INT3 integer (COM,REG,ONE)) kept in storage of the target's
// own, a statement table of 8 statements, three logical files and two
// READs.
#ifndef MORVICK_TESTS_FUZZ_DATA_STATEMENT_FUZZING_H
#define MORVICK_TESTS_FUZZ_DATA_STATEMENT_FUZZING_H

#include <array>
#include <cstdint>
#include <vector>

#include "cmdfile/run_options.h"
#include "runenv/context.h"
#include "statements/model_storage.h"
#include "tables/model_tables.h"
#include "tables/stores.h"
#include "tests/fuzz/datafile_fuzzing.h"

namespace morvick::fuzzing {

struct FuzzStorage {
  std::array<std::vector<float>, 5> reals;
  std::array<std::vector<int32_t>, 5> integers;
};

inline void storage_views(int32_t csno, RealViews& r, IntegerViews& i, Status&) {
  r = RealViews{};
  i = IntegerViews{};
  FuzzStorage& s = ctx().part<FuzzStorage>();
  const std::array<int64_t, 7> ext{3, 3, 1, 1, 1, 1, 1};
  switch (csno) {
    case 1: r[1] = View7<float>(s.reals[1].data(), 2, ext); break;
    case 2: r[0] = View7<float>(s.reals[2].data(), 1, {1}); break;
    case 3: i[0] = View7<int32_t>(s.integers[3].data(), 1, {3}); break;
    case 4: i[2] = View7<int32_t>(s.integers[4].data(), 3, ext); break;
    default: break;
  }
}

inline void data_statement_model() {
  Status st;
  ZXINC5_ALLST('p', 3, st);
  ZXINC5_ALLSS('p', 1, st);
  ZXINC3_ALLEL('p', 7, st);
  ZXINC5_ALLIG(8, st);
  ZXINC5_ALLFL(3, st);
  ZXINC1_ALLCS(4, st);
  ZXINC1_ALLCSS(6, st);
  ZXINC1_ALLRD(2, st);
  ZXINC6_ALLSSM('p', 4, st);
  check(!st.failed());
  ZXINC5& z = zxinc5();
  z.NUMST = 3;
  z.NUMSS = 1;
  z.NUMIG = 8;
  const char* sets[] = {"COM", "REG", "ONE"};
  const int32_t sizes[] = {3, 3, 1}, elad[] = {1, 4, 7};
  const char* elements[] = {"food", "mfg", "svcs", "usa", "eu", "row", "x"};
  for (std::size_t k = 0; k < 3; ++k) {
    z.STNM.assign(k, sets[k]);
    z.SSZ[k] = sizes[k];
    z.ELAD[k] = elad[k];
    z.STELST[k] = 'k';
    z.STPOSTSIM[k] = 'n';
  }
  for (std::size_t k = 0; k < 7; ++k) zxinc3().STEL.assign(k, elements[k]);
  // Subset declaration 1, ONE in COM, its map built: ONE's element is
  // COM's second.
  z.SSMPST[0] = 1;
  z.SSLTSN[0] = 3;
  z.SSBGSN[0] = 1;
  zxinc6().SSMP[0] = 2;
  for (std::size_t k = 0; k < 8; ++k) {
    z.IGTP.assign(k, k < 2 ? "rd" : "wr");
    z.DOIG[k] = k == 7 ? 'n' : 'y';
  }
  z.FLFM[0] = 'h';
  z.FLFM[1] = 'h';
  z.FLFM[2] = 't';
  ZXINC1& c = zxinc1();
  c.NUMCS = 4;
  c.NUMRD = 2;
  const char* names[] = {"EXPTS", "SCALAR", "MAP", "INT3"};
  const char types[] = {'r', 'r', 'i', 'i'};
  const int32_t nind[] = {2, 0, 1, 3}, first[] = {1, 3, 3, 4};
  for (std::size_t k = 0; k < 4; ++k) {
    c.CSNAM.assign(k, names[k]);
    c.CSTP[k] = types[k];
    c.CSNIND[k] = nind[k];
    c.CSSTNP[k] = first[k];
    c.CSPOSTSIM[k] = 'n';
    c.CSIUFM[k] = 'n';
  }
  const int32_t csstn[] = {1, 2, 1, 1, 2, 3};
  for (std::size_t k = 0; k < 6; ++k) c.CSSTN[k] = csstn[k];
  FuzzStorage& s = ctx().part<FuzzStorage>();
  s.reals[1].assign(9, 0.0f);
  s.reals[2].assign(1, 0.0f);
  s.integers[3].assign(3, 1);
  s.integers[4].assign(9, 0);
  model_storage_services().coefficient = &storage_views;
  kvchel().letter = {'w', 'y', 'n', 'n'};
}

}  // namespace morvick::fuzzing

#endif
