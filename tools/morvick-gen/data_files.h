// The input data of morvick's typical run and the Command file that names
// them:
//
//   detail.har      DRGN, DCMN (names of DREG, DTRAD_COMM), DTRD (DTRADE),
//                   DTAU (DTAU), RE arrays with their sets and elements;
//   indicators.har  IM07, IX07, IM12, IX12: DB07 and DB12 over DREG x
//                   IMPIND and DREG x EXPIND;
//   aggmap.har      AREG, ACOM (names of REG, TRAD_COMM), DCOM, DREG (per
//                   detailed element the name of its aggregate);
//   run.cmf         the logical files and a LOG file.
//
// Either consistent data of any size (write_data: names dreg01.., dcom01..,
// reg1.., com1..; detailed element i maps to ((i-1) R div N) + 1; values
// from splitmix64 streams seeded by the seed), or the hand-made tiny set
// whose results are worked out in docs/MODEL.md (write_tiny).  Each array
// is made a few megabytes at a time as the writer asks for its values, so
// no array is held whole.
//
//   std::string error;
//   if (!gen::write_data(dir, gen::kExamplePreset, gen::kDefaultSeed, error)) ...
#ifndef MORVICK_TOOLS_MORVICK_GEN_DATA_FILES_H
#define MORVICK_TOOLS_MORVICK_GEN_DATA_FILES_H

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "tools/morvick-gen/model.h"

namespace morvick::gen {

// The sizes of the sets read from the data: DREG, DTRAD_COMM, REG,
// TRAD_COMM.
struct DataSizes {
  int32_t dreg = 0;
  int32_t dcomm = 0;
  int32_t reg = 0;
  int32_t comm = 0;
};

inline constexpr DataSizes kExamplePreset{12, 10, 4, 3};
inline constexpr DataSizes kMediumPreset{60, 120, 10, 15};
inline constexpr DataSizes kLargePreset{200, 300, 20, 30};
inline constexpr uint64_t kDefaultSeed = 2013;

inline constexpr std::string_view kCommandFileName = "run.cmf";

// Refuses sizes below 1 and sizes that make a coefficient of the model
// hold more than 2^31 - 1 values; false with problem set.
bool check_data_sizes(const Model& model, const DataSizes& sizes, std::string& problem);

// The generated data set and run.cmf in dir (made when missing).  False
// with error set when anything fails; then none of the files is left.
bool write_data(const std::filesystem::path& dir, const DataSizes& sizes, uint64_t seed,
                std::string& error);

// The tiny set and run.cmf.  With arith_error DTRADE(wheat,rb,rc) is -2
// instead of 3, which makes the run stop in the formula for ATAU.
bool write_tiny(const std::filesystem::path& dir, bool arith_error, std::string& error);

// The bytes of run.cmf.
std::string command_file_text(const Model& model);

}  // namespace morvick::gen

#endif
