// A small model for name texts of components: sets COM (food, agri, manu,
// serv) and REG (r1, r2, r3); variables xp over COM, xp2 a scalar and y over
// COM and REG.
#ifndef MORVICK_TESTS_SIMULATION_COM_REG_MODEL_H
#define MORVICK_TESTS_SIMULATION_COM_REG_MODEL_H

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tables/model_tables.h"
#include "tables/set_expressions.h"

namespace morvick::test {

// The sets, their elements and the three variables; the tables of other
// objects stay unallocated.
inline void com_reg_variables() {
  Status st;
  ZXINC5_ALLST('p', 2, st);
  ZXINC3_ALLEL('p', 7, st);
  ZXINC1_ALLVC(3, st);
  ZXINC1_ALLVCS(3, st);
  ASSERT_TRUE(st.blank()) << st;
  ZXINC5& z5 = zxinc5();
  z5.SSZ = {4, 3};
  z5.STNM.assign(0, "COM");
  z5.STNM.assign(1, "REG");
  z5.ELAD = {1, 5};
  z5.STELST = {'k', 'k'};
  const char* elements[] = {"food", "agri", "manu", "serv", "r1", "r2", "r3"};
  for (std::size_t i = 0; i < 7; ++i) zxinc3().STEL.assign(i, elements[i]);
  ZXINC1& z = zxinc1();
  z.VCNAM.assign(0, "xp");
  z.VCNAM.assign(1, "xp2");
  z.VCNAM.assign(2, "y");
  std::copy_n(std::vector<int32_t>{1, 0, 2}.begin(), 3, z.VCNIND.begin());
  std::copy_n(std::vector<int32_t>{1, 2, 2}.begin(), 3, z.VCSTNP.begin());
  z.VCSTN = {1, 1, 2};
}

}  // namespace morvick::test

#endif
