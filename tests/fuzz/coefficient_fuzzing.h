// The small model of the coefficient-value files' fuzz target: sets COM
// (c1 c2 c3) and REG (r1 r2); coefficients 1 R2(COM,REG) real, 2
// I1(COM) integer, 3 S real, 4 I3(COM,REG,COM) integer, 5 P(COM) real
// post-simulation; one read.  Values in place (caller "zx") from CSWKST,
// 20 apart.
#ifndef MORVICK_TESTS_FUZZ_COEFFICIENT_FUZZING_H
#define MORVICK_TESTS_FUZZ_COEFFICIENT_FUZZING_H

#include <array>
#include <cstdint>

#include "runenv/status.h"
#include "tables/model_tables.h"
#include "tables/stores.h"

namespace morvick::fuzzing {

inline bool small_model() {
  Status st;
  ZXINC5_ALLST('p', 2, st);
  ZXINC5_ALLSS('p', 1, st);
  ZXINC5_ALLIG(1, st);
  ZXINC3_ALLEL('p', 5, st);
  ZXINC1_ALLCS(5, st);
  ZXINC1_ALLCSS(7, st);
  ZXINC1_ALLRD(1, st);
  ZXINC4_ALLRCM('p', 100, st);
  ZXINC4_ALLICM('p', 100, st);
  if (st.failed()) return false;
  ZXINC5& s = zxinc5();
  ZXINC3& e = zxinc3();
  ZXINC1& z = zxinc1();
  s.NUMST = 2;
  s.NUMIG = 1;
  const char* sets[] = {"COM", "REG"};
  const int32_t sizes[] = {3, 2};
  const char* elements[] = {"c1", "c2", "c3", "r1", "r2"};
  for (std::size_t k = 0; k < 2; ++k) {
    s.STNM.assign(k, sets[k]);
    s.SSZ[k] = s.SZUB[k] = sizes[k];
    s.ELAD[k] = k == 0 ? 1 : 4;
    s.STELST[k] = 'k';
    s.STTP[k] = 'n';
    s.STPOSTSIM[k] = 'n';
  }
  for (std::size_t k = 0; k < 5; ++k) e.STEL.assign(k, elements[k]);
  s.IGPOSTSIM[0] = 'n';
  z.NUMCS = 5;
  z.NUMRD = 1;
  z.RDTXOR[0] = 'r';
  z.RDLNM.assign(0, "read");
  const char* names[] = {"R2", "I1", "S", "I3", "P"};
  const char types[] = {'r', 'i', 'r', 'i', 'r'};
  const int32_t nind[] = {2, 1, 0, 3, 1};
  const std::array<int32_t, 7> argsets = {1, 2, 1, 1, 2, 1, 1};
  for (std::size_t k = 0; k < 7; ++k) z.CSSTN[k] = argsets[k];
  int32_t at = 1;
  for (std::size_t c = 0; c < 5; ++c) {
    z.CSNAM.assign(c, names[c]);
    z.CSLB.assign(c, "label");
    z.CSTP[c] = types[c];
    z.CSNIND[c] = nind[c];
    z.CSSTNP[c] = at;
    at += nind[c];
    z.CSWKST[c] = 1 + 20 * static_cast<int64_t>(c);
    z.CSOW[c] = 0;
    z.CSCALC[c] = 'y';
    z.CSPOSTSIM[c] = c == 4 ? 'y' : 'n';
  }
  for (std::size_t k = 0; k < zxinc4().RCMEM.size(); ++k) {
    zxinc4().RCMEM[k] = static_cast<float>(k) * 0.5f;
    zxinc4().ICMEM[k] = static_cast<int32_t>(k) * 7;
  }
  return true;
}

}  // namespace morvick::fuzzing

#endif
