// Small synthetic model tables for the tests of component lists and
// choices: sets COM (c1..c4), REG (r1..r3) and RGR, a subset of REG listed
// in reverse order (r3, r2, r1); variables v(COM,REG), w(REG,COM), x(REG)
// and the scalar s.
#ifndef MORVICK_TESTS_SIMULATION_CHOICE_TABLES_H
#define MORVICK_TESTS_SIMULATION_CHOICE_TABLES_H

#include <string>
#include <vector>

#include "runenv/text_array.h"
#include "simulation/component_lists.h"
#include "tests/simulation/set_columns.h"

namespace morvick::test {

struct ChoiceTables {
  TextArray set_names{3, 12};
  std::vector<int32_t> ssz{4, 3, 3};
  std::vector<int32_t> elad{1, 5, 8};
  TextArray stel{11, 12};
  std::vector<char> stelst{'k', 'k', 'k'};
  std::vector<char> sttp{'n', 'n', 'n'};
  // Declaration 1: RGR (set 3) is a subset of REG (set 2), map 3 2 1.
  std::vector<int32_t> ssltsn{3}, ssbgsn{2}, ssios{0}, ssmpst{1, 4}, ssmp{3, 2, 1};
  TextArray names{4, 15};
  std::vector<int32_t> vncp{12, 12, 3, 1};
  std::vector<int32_t> vcnind{2, 2, 1, 0};
  std::vector<int32_t> vcstn{1, 2, 2, 1, 2};
  ArgumentTables tables;

  ChoiceTables() {
    set_names.assign(0, "COM");
    set_names.assign(1, "REG");
    set_names.assign(2, "RGR");
    const char* el[] = {"c1", "c2", "c3", "c4", "r1", "r2", "r3", "r3", "r2", "r1"};
    for (int i = 0; i < 10; ++i) stel.assign(static_cast<std::size_t>(i), el[i]);
    names.assign(0, "v");
    names.assign(1, "w");
    names.assign(2, "x");
    names.assign(3, "s");
    tables = ArgumentTables{.var_info = true,
                            .vcnind = vcnind,
                            .vcstn = vcstn,
                            .set_info = true,
                            .sets = set_view_of(*this)};
  }
  int32_t nvar() const { return 4; }
};

}  // namespace morvick::test

#endif
