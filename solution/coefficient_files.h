// The coefficient-value files: the model's coefficient values written
// out of a run and read back in.
//
//   KVWACV  the set, subset, read and coefficient tables and the values of
//           every calculated coefficient, to the SLC file (or the CVL file
//           of a run without a simulation), the UDC file, a temporary UDC
//           file, or the top of the AVC file;
//   KVWAVC  the averages of the pre- and post-simulation values (SLC and
//           UDC files reopened) to the AVC file, which it then closes;
//   KVRWCV  all values to and from the Update Work file, the base-value
//           source (an old or the current SLC file) or the Interval Work
//           file.
//
// The model's tables (ZXINC1, ZXINC5, ZXINC3, ZXINC6) and the run's
// records (KVSLC1, KVSLC2, KVPOSTSIM1, PSIMMOD1, CPLOG1, KVLG1) are read
// from the context; the calls carry only the values that vary per call.
// Each coefficient's values go under the header of its number with four
// digits ("0001"), so every file of one run shares its header names.
//
//   CoefficientWrite w{.caller = "kv", .selection = "all", .action = "slc",
//                      .NUCS = zxinc1().NUMCS, .cvl_wanted = true};
//   KVWACV(w, st);
#ifndef MORVICK_SOLUTION_COEFFICIENT_FILES_H
#define MORVICK_SOLUTION_COEFFICIENT_FILES_H

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "runenv/status.h"

namespace morvick {

// The header of coefficient c: its number with four digits and leading
// zeros, or with `lettered` (the updated values that post-simulation pass
// 1 puts on the SLC file) a letter for c / 1000 followed by c modulo 1000
// with three digits.  False when no header can be formed (c of 10000 or
// more unlettered, of 25000 or more lettered); header is then unchanged.
bool coefficient_header(int32_t c, bool lettered, std::string& header);

// One call of KVWACV.
struct CoefficientWrite {
  std::string_view caller = "kv";      // passed on to KVWCVV
  std::string_view selection = "all";  // "all", "notstss", "juststss", "none"
  std::string_view action = "slc";     // "slc", "udc", "avc", "udctmp", "top"
  int32_t udc_unit = 0;
  std::string_view udc_name = {};  // with its suffix ".udc"
  int32_t avc_unit = 0;
  int32_t calculation = 1;  // the current multi-step calculation, 1 to 3
  int32_t NUCS = 0;         // user coefficients of the auxiliary table file
  bool all_coefficients = true;
  bool presim_pass = false;  // the coefficients hold their pre-simulation values
  bool report_pass = false;  // the pass's work is announced
  int32_t complementarities = 0;
  bool cvl_wanted = false;
};

void KVWACV(const CoefficientWrite& w, Status& st);

// The SLC and UDC files' names (both closed and kept), the AVC file's unit
// (its top written by KVWACV "avc"), the number of user coefficients.
void KVWAVC(std::string_view slc_name, std::string_view udc_name, int32_t avc_unit,
            int32_t NUCS, Status& st);

// One call of KVRWCV.
struct CoefficientTransfer {
  std::string_view caller = "kv";  // "kv" through the model's storage, "zx" in place
  char action = 'w';               // 'w' write, 'r' read
  char kind = 'u';                 // 'u' Update Work file, 'b' base values
  int32_t unit = 0;
  std::string_view name = {};  // of the file on unit
  int32_t subinterval = 1;
  int32_t interval_unit = 0;  // the Interval Work file's unit
  bool report_pass = false;
  // With select, only the coefficients whose flag is "y" (and, for the
  // base values, the set mappings) are moved; flags has NUMCS entries.
  bool select = false;
  std::span<const char> flags = {};
};

void KVRWCV(const CoefficientTransfer& t, Status& st);

}  // namespace morvick

#endif
