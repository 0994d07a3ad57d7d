// Synthetic model tables for the tests of the complementarity state
// changes (KVCPSC) and its fuzz target.
//
// Sets: 1 COM (c1 c2 c3), 2 REG (r1 r2), 3 SUBR (c3 c1) and 4 SUBO (c1 c3),
// subsets of COM, 5 ONE (o1).
// Coefficients (values from CSWKST in the current, updated and
// extrapolated memories):
//   1 XL(COM) levels of x   2 EL(COM) levels of e   3 LB(COM) ordinary
//   4 BL(COM) levels of b   5 ES(SUBO) levels of es 6 ER(SUBR) ordinary
//   7 X2(COM,REG) levels of x2   8 E2(SUBO,REG) levels of e2
//   9 NEG(COM) with a negative CSDIF   10 X7, 11 E7 over ONE seven times,
//   levels of x7 and e7.
// Variables: 1 x, 2 e, 3 d, 4 b, 5 ld over COM; 6 o(COM) omitted; 7
// x2(COM,REG), 8 e2(SUBO,REG), 9 d2(SUBO,REG); 10 es(SUBO), 11 ds(SUBO); 12
// the scalar z; 13 x7, 14 e7, 15 d7 over ONE seven times.  All but o are
// condensed (condensed numbers 1-5, then 6-14).
// Approximate-run closure: the dummies d, d2, ds, d7 and z exogenous, z
// shocked by 7; everything else endogenous.
// Complementarity 1 by default: "C1", bound type "L" with the constant
// lower bound 0, variable x (XL), expression e (EL), dummy d, lower
// difference variable ld.
#ifndef MORVICK_TESTS_SIMULATION_COMPLEMENTARITY_TABLES_H
#define MORVICK_TESTS_SIMULATION_COMPLEMENTARITY_TABLES_H

#include <array>
#include <numeric>
#include <string>
#include <vector>

#include "runenv/status.h"
#include "runenv/text_array.h"
#include "simulation/complementarity_changes.h"
#include "tables/stores.h"
#include "tests/simulation/set_columns.h"

namespace morvick::test {

struct ComplementarityTablesFixture {
  // ---- sets
  TextArray set_names{5, 12};
  std::vector<int32_t> ssz{3, 2, 2, 2, 1};
  std::vector<int32_t> elad{1, 4, 6, 8, 10};
  TextArray stel{10, 12};
  std::vector<char> stelst{'k', 'k', 'k', 'k', 'k'};
  std::vector<char> sttp{'n', 'n', 'n', 'n', 'n'};
  std::vector<int32_t> ssltsn{3, 4}, ssbgsn{1, 1}, ssios{0, 0}, ssmpst{1, 3, 5}, ssmp{3, 1, 1, 3};
  // ---- coefficients
  TextArray csnam{11, 12};
  std::vector<int32_t> csnind{1, 1, 1, 1, 1, 1, 2, 2, 1, 7, 7};
  std::vector<int32_t> csstn{1, 1, 1, 1, 4, 3, 1, 2, 4, 2, 1, 5, 5, 5, 5, 5, 5, 5,
                             5, 5, 5, 5, 5, 5, 5};
  std::vector<int32_t> csdif{1, 2, 0, 4, 10, 0, 7, 8, -1, 13, 14};
  std::vector<int64_t> cswkst;
  // ---- variables
  TextArray vcnam{15, 15};
  std::string vcstat = "ccccccccccccccc";
  std::vector<int32_t> ncp{3, 3, 3, 3, 3, 3, 6, 4, 4, 2, 2, 1, 1, 1, 1};
  std::vector<int32_t> vclev{1, 2, 0, 4, 0, 0, 7, 8, 0, 5, 0, 0, 10, 11, 0};
  std::string vctp = "ccccccccccccccc";
  std::vector<int32_t> vcnind{1, 1, 1, 1, 1, 1, 2, 2, 2, 1, 1, 0, 7, 7, 7};
  std::vector<int32_t> vcstn;
  // ---- the condensed system and its closure
  std::vector<int32_t> cvcncp{3, 3, 3, 3, 3, 6, 4, 4, 2, 2, 1, 1, 1, 1};
  std::vector<int32_t> before;
  int32_t ncomp_total = 0;
  std::vector<int32_t> excmp{0, 0, 3, 0, 0, 0, 0, 4, 0, 2, 1, 0, 0, 1};
  std::vector<int32_t> endcmp, shcomp{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
  std::vector<int32_t> exlst = std::vector<int32_t>(40, 0), endlst = std::vector<int32_t>(40, 0),
                       shlst = std::vector<int32_t>(40, 0);
  ClosureLists lists;  // over the vectors above, filled by call()
  std::string xflags, shflags;
  std::vector<float> shocks = std::vector<float>(40, 0.0f);
  int32_t nshock = 1;
  // ---- values
  std::vector<float> rcmem, ucmem, levels;
  bool accepted = true;

  ComplementarityTablesFixture() {
    const char* sets[] = {"COM", "REG", "SUBR", "SUBO", "ONE"};
    for (std::size_t i = 0; i < 5; ++i) set_names.assign(i, sets[i]);
    const char* el[] = {"c1", "c2", "c3", "r1", "r2", "c3", "c1", "c1", "c3", "o1"};
    for (std::size_t i = 0; i < 10; ++i) stel.assign(i, el[i]);
    const char* cs[] = {"XL", "EL", "LB", "BL", "ES", "ER", "X2", "E2", "NEG", "X7", "E7"};
    for (std::size_t i = 0; i < 11; ++i) csnam.assign(i, cs[i]);
    const char* vc[] = {"x", "e", "d", "b", "ld", "o", "x2", "e2",
                        "d2", "es", "ds", "z", "x7", "e7", "d7"};
    for (std::size_t i = 0; i < 15; ++i) vcnam.assign(i, vc[i]);
    vcstat[5] = 'o';
    vcstn = {1, 1, 1, 1, 1, 1, 1, 2, 4, 2, 4, 2, 4, 4};
    for (int k = 0; k < 21; ++k) vcstn.push_back(5);
    // Storage of each coefficient, one after another.
    int64_t at = 1, arg = 0;
    for (std::size_t c = 0; c < csnind.size(); ++c) {
      cswkst.push_back(at);
      int64_t size = 1;
      for (int32_t a = 0; a < csnind[c]; ++a)
        size *= ssz[static_cast<std::size_t>(csstn[static_cast<std::size_t>(arg++)] - 1)];
      at += size;
    }
    rcmem.assign(static_cast<std::size_t>(at - 1), 0.0f);
    ucmem = rcmem;
    before.assign(cvcncp.size(), 0);
    for (std::size_t v = 1; v < cvcncp.size(); ++v) before[v] = before[v - 1] + cvcncp[v - 1];
    ncomp_total = std::accumulate(cvcncp.begin(), cvcncp.end(), 0);
    for (std::size_t v = 0; v < cvcncp.size(); ++v) endcmp.push_back(cvcncp[v] - excmp[v]);
    xflags.assign(static_cast<std::size_t>(ncomp_total), '?');
    shflags = xflags;
    shocks[0] = 7.0f;
    // x, e, b, x2, e2, es, x7, e7.
    levels.assign(3 + 3 + 3 + 6 + 4 + 2 + 1 + 1, 0.0f);
  }

  // Coefficient cs's values in a memory (positions from CSWKST).
  void set(std::vector<float>& mem, int32_t cs, std::vector<float> values) {
    std::copy(values.begin(), values.end(),
              mem.begin() + cswkst[static_cast<std::size_t>(cs - 1)] - 1);
  }
  // The extrapolated updated values (unit ZXINC7), the same positions.
  static void extrapolated(std::span<const float> mem) {
    ZXINC7& z = zxinc7();
    z.UCMEMExtrap.assign(mem.begin(), mem.end());
    z.DUCMEMExtrap = static_cast<int64_t>(mem.size());
  }

  // Complementarity i (1-based) of NUMCP: its description and numbers
  // (words 1-4, 7, 5, 6, 9, 11).
  static void complementarity(int32_t i, std::string_view text, std::array<int32_t, 9> words,
                              float tolerance = 2.0E-5f) {
    ZXCOMP& cp = zxcomp();
    const auto o = static_cast<std::size_t>(i - 1);
    cp.CPCHAR.assign(o, text);
    const int w[] = {1, 2, 3, 4, 7, 5, 6, 9, 11};
    for (std::size_t k = 0; k < 9; ++k) cp.CPINT[o * 11 + static_cast<std::size_t>(w[k] - 1)] = words[k];
    cp.CPEACTOL[o] = cp.CPBACTOL[o] = tolerance;
  }
  // A description: bound type and kinds, name, the two constant texts.
  static std::string text(std::string_view kinds, std::string_view name,
                          std::string_view lower = "", std::string_view upper = "") {
    std::string t(63, ' ');
    t.replace(0, kinds.size(), kinds);
    t.replace(3, name.size(), name);
    t.replace(23, lower.size(), lower);
    t.replace(43, upper.size(), upper);
    return t;
  }
  static constexpr std::array<int32_t, 9> kDefaultWords{1, 2, 1, 2, 3, 0, 0, 5, 0};

  // n complementarities, all the default one unless changed after.
  static void complementarities(int32_t n, Status& st) {
    zxcomp() = ZXCOMP{};
    ZXCOMP_KVALCP('p', n, st);
    zxcomp().NUMCP = n;
    for (int32_t i = 1; i <= n; ++i)
      complementarity(i, text("Ls", "C" + std::to_string(i), "0.0"), kDefaultWords);
  }

  ComplementarityCall call(std::string_view action) {
    ComplementarityCall k;
    k.action = action;
    k.accepted = &accepted;
    k.DRCMEM = static_cast<int64_t>(rcmem.size());
    k.rcmem = rcmem;
    k.DUCMEM = static_cast<int64_t>(ucmem.size());
    k.ucmem = ucmem;
    k.csnam = csnam;
    k.ncs = static_cast<int32_t>(csnind.size());
    k.coefficients = ArgumentTables{.var_info = true,
                                    .vcnind = csnind,
                                    .vcstn = csstn,
                                    .set_info = true,
                                    .sets = set_view_of(*this)};
    k.cswkst = cswkst;
    k.csdif = csdif;
    k.ucwkst = cswkst;
    k.numvc = static_cast<int32_t>(ncp.size());
    k.vcstat = vcstat;
    k.ncp = ncp;
    k.vclev = vclev;
    k.vcnam = vcnam;
    k.vctp = vctp;
    k.vcnind = vcnind;
    k.vcstn = vcstn;
    k.before = before;
    lists = {.ncvc = static_cast<int32_t>(cvcncp.size()),
             .cvcncp = cvcncp,
             .mmlist = 40,
             .excmp = excmp,
             .endcmp = endcmp,
             .shcomp = shcomp,
             .exlst = exlst,
             .endlst = endlst,
             .shlst = shlst};
    k.lists = &lists;
    k.xflags = &xflags;
    k.shflags = &shflags;
    k.ncomp_total = ncomp_total;
    k.mmshk = static_cast<int32_t>(shocks.size());
    k.nshock = &nshock;
    k.shocks = shocks;
    k.mmcomp = 60;
    k.levels = levels;
    return k;
  }
};

}  // namespace morvick::test

#endif
