// The model's tables in small: the eight sets with chosen sizes, the two
// subsets of set 2, the coefficient table of the fourteen coefficients and
// the statement table, as the auxiliary table file would load them; and a
// record file standing in for the auxiliary statement file.
#ifndef MORVICK_TESTS_MODEL_MODEL_FIXTURE_H
#define MORVICK_TESTS_MODEL_MODEL_FIXTURE_H

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "model/coefficient_storage.h"
#include "model/formulas.h"
#include "runenv/file_io.h"
#include "runenv/fixed_text.h"
#include "runenv/run_control.h"
#include "tables/model_tables.h"
#include "tables/stores.h"
#include "tests/support/morvick_test.h"
#include "tools/records/statement_records.h"

namespace morvick::test {

// The next of a stream of well-mixed 64-bit numbers from state (a splitmix
// generator): test data that is the same on every run.
inline uint64_t next_random(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// The argument sets of coefficients 1 to 14.
inline const std::array<std::vector<int32_t>, 14> kArgumentSets{{
    {6}, {5}, {6, 5, 5}, {1, 6, 5, 5}, {5, 2}, {5, 2}, {5}, {5}, {8, 7, 7}, {1, 8, 7, 7},
    {7, 4}, {7, 4}, {7, 3}, {7, 3}}};
inline const std::array<std::string, 14> kCoefficientNames{
    "COM",   "REGD",  "VDTRADE", "TAXES",    "SHRX",     "SHRY",     "EXPTS",
    "IMPTS", "CVIWS", "ATAU",    "AEXPDB07", "AEXPDB12", "AIMPDB07", "AIMPDB12"};
inline const std::array<std::string, 8> kSetNames{"TAXT", "COMM", "SUBA", "SUBB",
                                                  "DREG", "DTRAD_COMM", "REG", "TRAD_COMM"};

// The statement table (50 statements, all done: "y") and the coefficient
// table of the fourteen coefficients.
inline void load_model_tables() {
  Status st;
  ZXINC5_ALLIG(50, st);
  ZXINC1_ALLCS(14, st);
  ZXINC1_ALLCSS(40, st);
  ASSERT_FALSE(st.failed()) << st;
  zxinc5().NUMIG = 50;
  for (char& c : zxinc5().DOIG) c = 'y';
  ZXINC1& c = zxinc1();
  c.NUMCS = 14;
  int32_t next = 1;
  for (int k = 0; k < 14; ++k) {
    c.CSNAM.assign(k, kCoefficientNames[k]);
    c.CSTP[k] = k < 2 ? 'i' : 'r';
    c.CSNIND[k] = static_cast<int32_t>(kArgumentSets[k].size());
    c.CSSTNP[k] = next;
    c.CSPOSTSIM[k] = 'n';
    for (int32_t set : kArgumentSets[k]) c.CSSTN[static_cast<std::size_t>(next++ - 1)] = set;
  }
}

inline std::string ints(std::initializer_list<int32_t> values) {
  std::string out;
  for (int32_t v : values) put_int(out, v);
  return out;
}

// The next record's first four characters ("SENT" after the last).
inline std::string next_record(int32_t unit) {
  char lead[4];
  int64_t length = 0;
  if (io::peek_record_length(unit, length) != 0 || length < 4) return "<none>";
  if (io::read_record(unit, {io::bytes_into(lead)}) != 0) return "<none>";
  return std::string(lead, 4);
}

class ModelTest : public MorvickTest {
 protected:
  // Sets 1..8 with these sizes; the coefficient table; the statement table
  // with 50 statements, all "y".
  void make_tables(const std::array<int32_t, 8>& sizes) {
    Status st;
    QXSCMP(st);  // the build's compiler code, which the allocation reports read
    ZXINC5_ALLST('p', 8, st);
    ZXINC5_ALLSS('p', 2, st);
    ASSERT_FALSE(st.failed()) << st;
    ZXINC5& z = zxinc5();
    z.NUMST = 8;
    z.NUMSS = 2;
    for (int s = 0; s < 8; ++s) {
      z.SSZ[s] = sizes[s];
      z.STNM.assign(s, kSetNames[s]);
    }
    for (char& c : z.SSPOSTSIM) c = 'n';
    load_model_tables();
  }
  // The maps of subsets 1 (set 3) and 2 (set 4) into set 2, one after the
  // other in SSMP.
  void place_subsets(const std::vector<int32_t>& set3, const std::vector<int32_t>& set4) {
    Status st;
    ZXINC6_ALLSSM('p', static_cast<int64_t>(set3.size() + set4.size()) + 1, st);
    ASSERT_FALSE(st.failed()) << st;
    std::vector<int32_t> all = set3;
    all.insert(all.end(), set4.begin(), set4.end());
    std::copy(all.begin(), all.end(), zxinc6().SSMP.begin());
    zxinc5().SSMPST[0] = 1;
    zxinc5().SSMPST[1] = static_cast<int32_t>(set3.size()) + 1;
  }

  // Allocates all fourteen coefficients (zeros).
  void allocate_all() {
    Status st;
    MORVICK_C0_SSALAC(14, zxinc1().CSPOSTSIM, 8, zxinc5().SSZ, st);
    ASSERT_FALSE(st.failed()) << st;
  }

  // A record file of `arrays` stored arrays (one record each, empty) and
  // a sentinel record "SENT" after them, opened for reading.
  int32_t stored_arrays(int arrays) {
    RecordFile f;
    for (int k = 0; k < arrays; ++k) f.record(std::string(4, ' ') + ints({1, 0, 0}));
    f.record("SENT");
    std::filesystem::create_directories(temp_dir());  // again after a TearDown within a test
    const std::string path = (temp_dir() / ("axs" + std::to_string(++files_))).string();
    f.save(path);
    return open_records(path);
  }

  FormulaCall call(int32_t axsun, char doig = 'y') const {
    return FormulaCall{.report = zxinc1().pass_report,
                       .sets = {.sizes = zxinc5().SSZ,
                                .map_starts = zxinc5().SSMPST,
                                .maps = {zxinc6().SSMP.data(), zxinc6().SSMP.size()}},
                       .AXSUN = axsun,
                       .DOIG = doig};
  }

 private:
  int files_ = 0;
};

}  // namespace morvick::test

#endif
