// BCV files for tests: what a BCV file holds of the set tables, written
// with our own Header Array writers (VRNO, the set headers, the subset
// headers and the element names as the set tables keep them).
//
//   BcvFile f = typical_bcv();
//   write_bcv_file(unit, f, st);   // unit: a new Header Array file
#ifndef MORVICK_TESTS_TABLES_BCV_FILES_H
#define MORVICK_TESTS_TABLES_BCV_FILES_H

#include <algorithm>
#include <string>
#include <vector>

#include "datafiles/char_arrays.h"
#include "datafiles/matrices.h"
#include "datafiles/set_tables.h"
#include "runenv/status.h"
#include "runenv/text_array.h"
#include "tests/datafiles/record_files.h"

namespace morvick::test {

struct FileSet {
  std::string name;
  int32_t size, bound, first;
  char type, known;
  std::vector<std::string> names;
};

struct BcvFile {
  int32_t version = 6;  // 0: no VRNO header
  std::vector<FileSet> sets;
  std::vector<int32_t> ssio, ssls, ssbs, ssms, ssmp;
  bool elements = true;
};

// Three sets (A known, T intertemporal known, U unknown) and two subsets:
// U in A (map 1 3) and T in A (map 2 2).
inline BcvFile typical_bcv() {
  BcvFile f;
  f.sets = {{"A", 3, 5, 0, 'n', 'k', {"a1", "a2", "a3"}},
            {"T", 2, 2, 4, 'i', 'k', {"t[4]", "t[5]"}},
            {"U", 2, 4, 0, 'n', 'u', {}}};
  f.ssio = {0, 3};
  f.ssls = {3, 2};
  f.ssbs = {1, 1};
  f.ssms = {1, 3, 5};
  f.ssmp = {1, 3, 2, 2};
  return f;
}

inline void write_bcv_file(int32_t unit, const BcvFile& f, Status& st) {
  const auto ints = [&](const std::string& header, const std::vector<int32_t>& v) {
    if (v.empty()) return;
    const auto n = static_cast<int32_t>(v.size());
    PUTIV(unit, header, v, n, 1, n, 1, pad(header, 70), st);
  };
  if (f.version != 0) ints("VRNO", {f.version});
  std::vector<int32_t> ssz, szub, sist, elad;
  std::string sttp, stelst;
  const auto nsets = static_cast<int32_t>(f.sets.size());
  TextArray stnm(std::max<std::size_t>(f.sets.size(), 1), 12);
  TextArray stel(16, 12);
  int32_t at = 1;
  for (std::size_t k = 0; k < f.sets.size(); ++k) {
    const FileSet& s = f.sets[k];
    ssz.push_back(s.size);
    szub.push_back(s.bound);
    sist.push_back(s.first);
    sttp += s.type;
    stelst += s.known;
    stnm.assign(k, s.name);
    elad.push_back(s.known == 'k' ? at : 0);
    for (const std::string& n : s.names) stel.assign(static_cast<std::size_t>(at++ - 1), n);
  }
  ints("SSZ", ssz);
  ints("SZUB", szub);
  ints("SIST", sist);
  PUTCV(unit, "STNM", stnm, nsets, 1, nsets, 12, pad("Set names", 70), st);
  TextArray types(static_cast<std::size_t>(nsets), 1);
  for (std::size_t k = 0; k < sttp.size(); ++k) types.assign(k, std::string(1, sttp[k]));
  PUTCV(unit, "STTP", types, nsets, 1, nsets, 1, pad("Set types", 70), st);
  ints("SSIO", f.ssio);
  ints("SSLS", f.ssls);
  ints("SSBS", f.ssbs);
  ints("SSMS", f.ssms);
  ints("SSMP", f.ssmp);
  if (f.elements) {
    WRSTEL(unit, "ha", nsets, nsets, ssz, stelst, 16, stel, false, false, 0, "", true, elad, st);
  } else {
    TextArray codes(static_cast<std::size_t>(nsets), 1);
    for (std::size_t k = 0; k < stelst.size(); ++k) codes.assign(k, std::string(1, stelst[k]));
    PUTCV(unit, "ELST", codes, nsets, 1, nsets, 1, pad("Known", 70), st);
  }
}

}  // namespace morvick::test

#endif
