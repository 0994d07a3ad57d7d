// A closure at size for the benchmarks of the simulation driver, and the
// opening of an unformatted file on a new unit.
//
// Of nvars variables of ncomps components each: every tenth variable is
// exogenous and shocked whole, the one after it exogenous in its odd
// components and endogenous in its even ones, the rest endogenous.
#ifndef MORVICK_BENCH_CLOSURE_AT_SIZE_H
#define MORVICK_BENCH_CLOSURE_AT_SIZE_H

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "datafiles/header_records.h"
#include "runenv/file_io.h"
#include "runenv/file_open.h"
#include "runenv/units.h"

namespace bench {

struct ClosureAtSize {
  std::vector<int32_t> ncp, exo, exlst, endo, endlst, shocked, shlst;

  ClosureAtSize(int32_t nvars, int32_t ncomps) : ncp(static_cast<std::size_t>(nvars), ncomps) {
    std::vector<int32_t> odd, even;
    for (int32_t c = 1; c <= ncomps; ++c) (c % 2 == 1 ? odd : even).push_back(c);
    for (int32_t v = 0; v < nvars; ++v) {
      const int kind = v % 10;
      exo.push_back(kind == 0 ? ncomps : kind == 1 ? ncomps / 2 : 0);
      if (kind == 1) exlst.insert(exlst.end(), odd.begin(), odd.end());
      endo.push_back(kind == 0 ? 0 : kind == 1 ? ncomps / 2 : ncomps);
      if (kind == 1) endlst.insert(endlst.end(), even.begin(), even.end());
      shocked.push_back(kind == 0 ? ncomps : 0);
    }
  }
};

// The file at path opened unformatted on a new unit (a Header Array file
// when header_array); aborts when it cannot be.
inline int32_t open_unit(const std::string& path, morvick::io::OpenStatus status,
                         bool header_array) {
  morvick::Status st;
  int32_t unit = 0;
  morvick::QXUNIT("new", unit, st);
  morvick::io::OpenRequest how;
  how.status = status;
  how.form = morvick::io::Form::unformatted;
  if (morvick::io::open(unit, path, how) != 0) std::abort();
  morvick::QXBAS1_SETQXISHAFILE(unit, header_array, st);
  return unit;
}

}  // namespace bench

#endif
