// Small set tables for the tests of set expressions, subsets and set
// statements: sets with their element names in the element store, set
// expressions in the tables of KVBAS1, subset declarations.
#ifndef MORVICK_TESTS_TABLES_SET_FIXTURES_H
#define MORVICK_TESTS_TABLES_SET_FIXTURES_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runenv/status.h"
#include "tables/model_tables.h"
#include "tables/set_expressions.h"
#include "tables/stores.h"

namespace morvick::test {

struct SetSpec {
  std::string name;
  std::vector<std::string> elements;
};

// Term codes of set expressions.
inline constexpr int32_t kOpen = -1, kClose = -2, kUnion = -3, kIntersect = -4, kDisjoint = -5,
                         kComplement = -6, kRelative = -7;
// The s-th singleton of an expression as the writers store it.
inline constexpr int32_t singleton(int32_t s) { return -(20 + s); }

// The sets 1..n with their names one after another in STEL from position 1,
// room for `spare` more names after them, NUMST = n, all names known.
inline void load_sets(const std::vector<SetSpec>& sets, int32_t spare = 0) {
  Status st;
  const auto n = static_cast<int32_t>(sets.size());
  ZXINC5_ALLST('p', n, st);
  int32_t total = 0;
  for (const SetSpec& s : sets) total += static_cast<int32_t>(s.elements.size());
  ZXINC3_ALLEL('p', total + spare, st);
  ASSERT_FALSE(st.failed()) << st;
  ZXINC5& z = zxinc5();
  ZXINC3& e = zxinc3();
  z.NUMST = n;
  int32_t at = 1;
  for (int32_t k = 0; k < n; ++k) {
    const SetSpec& s = sets[static_cast<std::size_t>(k)];
    z.SSZ[static_cast<std::size_t>(k)] = static_cast<int32_t>(s.elements.size());
    z.SZUB[static_cast<std::size_t>(k)] = static_cast<int32_t>(s.elements.size());
    z.ELAD[static_cast<std::size_t>(k)] = at;
    z.STNM.assign(static_cast<std::size_t>(k), s.name);
    z.STELST[static_cast<std::size_t>(k)] = 'k';
    z.STTP[static_cast<std::size_t>(k)] = 'n';
    for (const std::string& el : s.elements) e.STEL.assign(static_cast<std::size_t>(at++ - 1), el);
  }
}

// The names of set s as they stand in STEL, trailing blanks cut.
inline std::vector<std::string> names_of(int32_t s) {
  const ZXINC5& z = zxinc5();
  const ZXINC3& e = zxinc3();
  std::vector<std::string> out;
  const int32_t first = z.ELAD[static_cast<std::size_t>(s - 1)];
  for (int32_t k = 0; k < z.SSZ[static_cast<std::size_t>(s - 1)]; ++k) {
    std::string name(e.STEL[static_cast<std::size_t>(first - 1 + k)]);
    name.erase(name.find_last_not_of(' ') + 1);
    out.push_back(name);
  }
  return out;
}

// The expression tables: terms[k] and singleton names[k] of set k+1 (sets
// beyond the lists have none).
inline void load_expressions(int32_t dim, const std::vector<std::vector<int32_t>>& terms,
                             const std::vector<std::vector<std::string>>& names = {}) {
  Status st;
  KVBAS1_KVANTERMNSING(dim, st);
  int32_t nterms = 0, nnames = 0;
  for (const auto& t : terms) nterms += static_cast<int32_t>(t.size());
  for (const auto& s : names) nnames += static_cast<int32_t>(s.size());
  KVBAS1_KVASETEXPARRAY(std::max(nterms, 1), st);
  KVBAS1_KVASETSINGLETONARRAY(std::max(nnames, 1), st);
  ASSERT_FALSE(st.failed()) << st;
  KVBAS1& b = kvbas1();
  std::size_t at = 0;
  for (std::size_t k = 0; k < terms.size(); ++k) {
    b.NTermsSetExp[k] = static_cast<int32_t>(terms[k].size());
    for (int32_t t : terms[k]) b.SetExpArray[at++] = t;
  }
  at = 0;
  for (std::size_t k = 0; k < names.size(); ++k) {
    b.NumSetSingleton[k] = static_cast<int32_t>(names[k].size());
    for (const std::string& s : names[k]) b.SetSingletonArray.assign(at++, s);
  }
}

}  // namespace morvick::test

#endif
