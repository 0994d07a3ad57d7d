// Fixture of the tests of the value writers and copies: model tables filled
// by hand (sets, subsets with their maps, coefficients and variables) and a
// small fake coefficient store behind the model's storage hooks.
//
// Sets: 1 COM (agr man ser), 2 REG (usa eu jpn row), 3 SUBC (agr ser) in
// COM, 4 SUBSUB (ser) in SUBC, 5 EMPTY, 6 A (a1 a2), 7 B (b1 b2 b3), 8 TIME
// (t1..t4, intertemporal), 9 TLATE (t2 t3, intertemporal, offset 1 in
// TIME).  Coefficients: 1 EXPTS(COM,REG), 2 MAPC(COM) integer, 3 SCAL, 4
// INT2(COM,REG) integer, 5 AB(A,B), 6 UPD(COM) with updated values, 7
// EMP(EMPTY), 8 INT3(A,B,A) integer, 9 PSIM(COM) post-simulation, 10
// TV(TIME).  Variables: 1 xv(COM) condensed, 2 om(COM) omitted.
#ifndef MORVICK_TESTS_STATEMENTS_VALUE_FIXTURE_H
#define MORVICK_TESTS_STATEMENTS_VALUE_FIXTURE_H

#include <map>
#include <numeric>
#include <vector>

#include "runenv/context.h"
#include "statements/model_storage.h"
#include "tables/model_tables.h"
#include "tables/stores.h"
#include "tests/statements/display_fixture.h"
#include "tests/tables/set_fixtures.h"

namespace morvick::test {

// The values of the fake store, by object number.
struct FakeStore {
  // A number with no entry leaves its views empty, while an entry holding an empty vector still
  // gets a view.
  std::map<int32_t, std::vector<float>> reals;
  std::map<int32_t, std::vector<int32_t>> ints;
  std::map<int32_t, std::vector<float>> updated;
  // Keyed by variable number, so key 1 here is xv and key 1 in reals is EXPTS.
  std::map<int32_t, std::vector<float>> variables;
};
inline FakeStore& fake_store() { return ctx().part<FakeStore>(); }

// Unused dimensions keep extent 1, so a scalar has rank 0 and seven extents of 1.
struct ObjectShape {
  int rank = 0;
  std::array<int64_t, 7> extents{1, 1, 1, 1, 1, 1, 1};
};
// The set list start is one-based, hence the - 1 in both look-ups. INT2 has rank 2 and start 4, so
// it reads CSSTN[3] and CSSTN[4], sets 1 and 2, and gets extents 3 and 4.
inline ObjectShape shape_of(bool coefficient, int32_t number) {
  const ZXINC1& z = zxinc1();
  const ZXINC5& s = zxinc5();
  const std::size_t o = static_cast<std::size_t>(number - 1);
  ObjectShape sh;
  sh.rank = coefficient ? z.CSNIND[o] : z.VCNIND[o];
  for (int k = 0; k < sh.rank; ++k) {
    const int32_t set = coefficient ? z.CSSTN[static_cast<std::size_t>(z.CSSTNP[o] + k - 1)]
                                    : z.VCSTN[static_cast<std::size_t>(z.VCSTNP[o] + k - 1)];
    sh.extents[static_cast<std::size_t>(k)] = s.SSZ[static_cast<std::size_t>(set - 1)];
  }
  return sh;
}

// The slot in views is the rank less one; a scalar is stored as a rank 1 view of one element, in
// slot 0. Only the data pointer is passed, not the vector's length, so the vector must hold as
// many values as the product of the extents.
template <class T>
void set_view(std::array<View7<T>, 7>& views, const ObjectShape& sh, std::vector<T>& data) {
  views[static_cast<std::size_t>(std::max(sh.rank, 1) - 1)] =
      View7<T>(data.data(), std::max(sh.rank, 1), sh.extents);
}

inline void fake_coefficient(int32_t n, RealViews& R, IntegerViews& I, Status& st) {
  R = RealViews{};
  I = IntegerViews{};
  // Checked before shape_of, which indexes the tables with n - 1. Both view arrays are already
  // cleared, so a failing call hands back no views from an earlier one.
  if (n < 1 || n > zxinc1().NUMCS) return st.set("E-Unexpected CSNO");
  FakeStore& f = fake_store();
  const ObjectShape sh = shape_of(true, n);
  if (auto r = f.reals.find(n); r != f.reals.end()) set_view(R, sh, r->second);
  if (auto i = f.ints.find(n); i != f.ints.end()) set_view(I, sh, i->second);
}
// Updated values take the shape of the coefficient itself. A coefficient without them gives empty
// views and no error.
inline void fake_updated(int32_t n, RealViews& R, Status&) {
  R = RealViews{};
  FakeStore& f = fake_store();
  if (auto r = f.updated.find(n); r != f.updated.end()) set_view(R, shape_of(true, n), r->second);
}
// The omitted variable om has no stored values, so asking for it gives empty views and leaves the
// status alone.
inline void fake_variable(int32_t n, RealViews& R, Status&) {
  R = RealViews{};
  FakeStore& f = fake_store();
  if (auto r = f.variables.find(n); r != f.variables.end()) {
    set_view(R, shape_of(false, n), r->second);
  }
}

// The sets are set numbers in argument order; a set may occur twice, as in INT3(A,B,A).
struct CoefficientSpec {
  const char* name;
  char type;
  std::vector<int32_t> sets;
  char updated = 'n';
  char postsim = 'n';
};

class ValueTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    load_sets({{"COM", {"agr", "man", "ser"}},
               {"REG", {"usa", "eu", "jpn", "row"}},
               {"SUBC", {"agr", "ser"}},
               {"SUBSUB", {"ser"}},
               {"EMPTY", {}},
               {"A", {"a1", "a2"}},
               {"B", {"b1", "b2", "b3"}},
               {"TIME", {"t1", "t2", "t3", "t4"}},
               {"TLATE", {"t2", "t3"}}});
    ZXINC5& s = zxinc5();
    s.STTP[7] = s.STTP[8] = 'i';
    Status st;
    ZXINC5_ALLSS('p', 3, st);
    ZXINC6_ALLSSM('p', 4, st);
    ASSERT_FALSE(st.failed()) << st;
    s.NUMSS = 3;
    // Entry k of these lists describes subset k + 1: the smaller set, the larger set, the
    // one-based start of its map in SSMP and its offset.
    s.SSLTSN = {3, 4, 9};
    s.SSBGSN = {1, 3, 8};
    s.SSMPST = {1, 3, 4, 0};
    s.SSIOS = {0, 0, 1};
    // SUBC uses the entries (1, 3): agr and ser are elements 1 and 3 of COM. SUBSUB starts at
    // entry 3, which holds 2, as ser is element 2 of SUBC; following both maps takes it to 3 in
    // COM. TLATE goes by its offset instead: t2 is element 1 + 1 = 2 of TIME.
    const int32_t maps[] = {1, 3, 2, 0};
    for (std::size_t k = 0; k < 4; ++k) zxinc6().SSMP[k] = maps[k];
    // The place in this list becomes the coefficient number, so a change of order must be carried
    // over to the keys of the fake store below.
    load_coefficients({{"EXPTS", 'r', {1, 2}},
                       {"MAPC", 'i', {1}},
                       {"SCAL", 'r', {}},
                       {"INT2", 'i', {1, 2}},
                       {"AB", 'r', {6, 7}},
                       {"UPD", 'r', {1}, 'y'},
                       {"EMP", 'r', {5}},
                       {"INT3", 'i', {6, 7, 6}},
                       {"PSIM", 'r', {1}, 'n', 'y'},
                       {"TV", 'r', {8}}});
    ZXINC1_ALLVC(2, st);
    ZXINC1_ALLVCS(2, st);
    ASSERT_FALSE(st.failed()) << st;
    ZXINC1& z = zxinc1();
    z.NUMVC = 2;
    const char* vn[] = {"xv", "om"};
    for (std::size_t v = 0; v < 2; ++v) {
      z.VCNAM.assign(v, vn[v]);
      z.VCNIND[v] = 1;
      z.VCSTNP[v] = static_cast<int32_t>(v) + 1;
      z.VCSTN[v] = 1;
      // Starts 1 and 4, as each variable runs over the three elements of COM.
      z.VCWKST[v] = 1 + 3 * static_cast<int64_t>(v);
    }
    z.VCSTAT[0] = 'c';
    z.VCSTAT[1] = 'o';
    z.VCLB.assign(0, "export volume");
    // The hooks look up the tables and the store at each call, so the values can be filled in
    // afterwards and a test can change them.
    model_storage_services() = {.coefficient = &fake_coefficient,
                                .updated = &fake_updated,
                                .variable = &fake_variable};
    // Values: EXPTS(i, j) = 10 i + j, MAPC = (3, 1, 2), SCAL = 2.5, INT2(i,
    // j) = 10 i + j, AB(i, j) = i + 0.5 j, UPD = (1, 2, 3) with updated
    // (10, 20, 30), INT3 = 1..12, PSIM = (7, 8, 9), TV = (1, 2, 3, 4), xv
    // = (0.5, 1.5, 2.5).
    FakeStore& f = fake_store();
    f.reals[1] = grid(3, 4, [](int i, int j) { return static_cast<float>(10 * i + j); });
    f.ints[2] = {3, 1, 2};
    f.reals[3] = {2.5f};
    std::vector<float> i2 = grid(3, 4, [](int i, int j) { return static_cast<float>(10 * i + j); });
    f.ints[4] = std::vector<int32_t>(i2.begin(), i2.end());
    f.reals[5] = grid(2, 3, [](int i, int j) { return static_cast<float>(i) + 0.5f * static_cast<float>(j); });
    f.reals[6] = {1, 2, 3};
    f.updated[6] = {10, 20, 30};
    // Present but empty: EMP gets a view whose first extent is 0.
    f.reals[7] = {};
    // 2 x 3 x 2 = 12 values.
    f.ints[8] = std::vector<int32_t>(12);
    std::iota(f.ints[8].begin(), f.ints[8].end(), 1);
    f.reals[9] = {7, 8, 9};
    f.reals[10] = {1, 2, 3, 4};
    f.variables[1] = {0.5f, 1.5f, 2.5f};
  }

  // Lays values out with the first index running fastest, the position formula taking one-based i
  // and j. In a 3 x 4 grid element (2, 3) is at 1 + 3 * 2 = 7.
  template <class F>
  static std::vector<float> grid(int rows, int columns, F value) {
    std::vector<float> v(static_cast<std::size_t>(rows * columns));
    for (int j = 1; j <= columns; ++j) {
      for (int i = 1; i <= rows; ++i) v[static_cast<std::size_t>((i - 1) + rows * (j - 1))] = value(i, j);
    }
    return v;
  }

  static void load_coefficients(const std::vector<CoefficientSpec>& specs) {
    Status st;
    const auto n = static_cast<int32_t>(specs.size());
    int32_t args = 0;
    for (const CoefficientSpec& c : specs) args += static_cast<int32_t>(c.sets.size());
    ZXINC1_ALLCS(n, st);
    // Asks for at least one entry, even when all the coefficients are scalars.
    ZXINC1_ALLCSS(std::max(args, 1), st);
    ASSERT_FALSE(st.failed()) << st;
    ZXINC1& z = zxinc1();
    z.NUMCS = n;
    int32_t at = 1;
    int64_t start = 1;
    for (std::size_t k = 0; k < specs.size(); ++k) {
      const CoefficientSpec& c = specs[k];
      z.CSNAM.assign(k, c.name);
      z.CSTP[k] = c.type;
      z.CSNIND[k] = static_cast<int32_t>(c.sets.size());
      z.CSSTNP[k] = at;
      // at moves on by one for each argument, so the set lists lie end to end. A scalar adds
      // nothing: SCAL and INT2 both have start 4, which does no harm because SCAL has rank 0.
      for (const int32_t s : c.sets) z.CSSTN[static_cast<std::size_t>(at++ - 1)] = s;
      z.CSWKST[k] = start;
      z.UCWKST[k] = start;
      // Twelve places each give starts 1, 13, 25 and so on, enough for the largest shapes in SetUp
      // (3 x 4 and 2 x 3 x 2). A larger coefficient would run into the next one's range. The fake
      // store does not use these starts.
      start += 12;
      z.CSOW[k] = 0;
      z.CSIUFM[k] = c.updated;
      z.CSPOSTSIM[k] = c.postsim;
    }
  }
};

}  // namespace morvick::test

#endif
