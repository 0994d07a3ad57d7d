// Starting lengths of the sparse-LU nonzero arrays from the Command file.
#include "tables/sparse_start_sizes.h"

#include <algorithm>
#include <cstdlib>

#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/run_control.h"
#include "runenv/text_helpers.h"
#include "tables/run_sizes.h"
#include "tables/solution_arrays.h"

namespace morvick {

namespace {

// "start with <keyword> = <integer> ;": found, and value when found.
bool take_start_value(std::string_view keyword, QXCM& cm, bool& found, int32_t& value,
                      Status& st) {
  // The lookup needs a place for a value of each kind, but only the integer is used afterwards.
  std::string word(256, ' ');
  int32_t integer = -1;
  float real = -1.0f;
  // The value is word 5: "start", "with", the name, "=", the value.
  statement_lookups().cmpsc(keyword, 'i', 5, found, word, integer, real, cm, st);
  if (trace_failed(st, "KVSNZ")) return false;
  // Without the statement value keeps what the caller put there, the -1 of KVSNZ. The function's
  // own answer is false only for a failed lookup, so a missing statement is told by found.
  if (found) value = integer;
  return true;
}

}  // namespace

void KVSNZ(std::string_view caller, bool use_ma48, int32_t& mmnz, int32_t& mmnz1, int32_t& mmnz2,
           QXCM& cm, Status& st) {
  const bool pl = fequal(caller, "pl");
  if (!pl && !fequal(caller, "kv") && !fequal(caller, "zx"))
    return fail_internal("E-Unexpected CALLER: " + std::string(caller), "KVSNZ", st);
  // -1 means "not given". It is set before the Command file is asked for, so a run without one
  // returns with all three at -1.
  mmnz = -1;
  mmnz1 = -1;
  mmnz2 = -1;
  bool command_file = false;
  QXCMDF(command_file, st);
  if (trace_failed(st, "KVSNZ") || !command_file) return;

  bool found2 = false, found1 = false, found = false;
  // For "pl" MMNZ2 is not looked up, so such a statement is left for the check at the end.
  if (!pl && !take_start_value("start with MMNZ2 =", cm, found2, mmnz2, st)) return;
  if (!take_start_value("start with MMNZ1 =", cm, found1, mmnz1, st)) return;
  if (!take_start_value("start with MMNZ =", cm, found, mmnz, st)) return;
  // MMNZ is also a lower limit for MMNZ1: 500 and 200 give MMNZ1 = 500.
  if (found) mmnz1 = std::max(mmnz1, mmnz);

  if (found || found1 || found2) {
    // The default is taken before the lengths are levelled below. With MA48 and only MMNZ1 = 400
    // given, MMNZ2 becomes -1 here, while MMNZ and MMNZ1 both end at 400.
    if (!found2) mmnz2 = use_ma48 ? mmnz : mmnz1;
    if (kv48or().use_original) {
      if (found2) {
        QXTO1(R"(\n(Ignoring "start with mmnz2" statement since %t.))",
              "are using original MA48 routines", 0, st);
        if (trace_failed(st, "KVSNZ")) return;
      }
      // With the original routines MMNZ2 follows the larger of the other two, whether or not it
      // was given.
      mmnz2 = std::max(mmnz1, mmnz);
    }
    if (use_ma48) {
      // MA48 gets equal MMNZ and MMNZ1; the other branch makes MMNZ1 and MMNZ2 equal and leaves
      // MMNZ alone.
      mmnz = mmnz1 = std::max(mmnz, mmnz1);
    } else {
      mmnz1 = mmnz2 = std::max(mmnz1, mmnz2);
    }

    if (pl) {
      QXTO2I(R"(\n (Starting with MMNZ=%i, MMNZ1=%i.))", R"(\x)", mmnz, mmnz1, st);
    } else {
      // An unset MMNZ2 (-1) is shown with its sign.
      std::string digits(12, ' ');
      int32_t count = 0;
      if (mmnz2 < 0) {
        QXAITC(mmnz2, digits, count, st);
      } else {
        QXPITC(mmnz2, digits, count, st);
      }
      if (trace_failed(st, "KVSNZ")) return;
      QXTOG('t', 0,
            kvmemwf().SHAREMEM ? R"(\n (Will start with MMNZ=%i, MMNZ1=%i, MMNZ2=%t.))"
                               : R"(\n (Starting with MMNZ=%i, MMNZ1=%i, MMNZ2=%t.))",
            R"(\x)", R"(\x)", digits, " ", " ", mmnz, mmnz1, 0.0f, 0.0f, st);
    }
    if (trace_failed(st, "KVSNZ")) return;
  }

  // A "start with" statement that no lookup took.
  int64_t num = 0;
  // This must follow the lookups above, since it reports what they left. A num of 0 means that
  // nothing is left.
  statement_lookups().cmgnck("start with", num, cm, st);
  if (trace_failed(st, "KVSNZ") || num == 0) return;
  // num is a 1-based position in CMST, whose entry is used without its sign. A position beyond the
  // end gives 0, so the call below starts at 1.
  const int64_t start =
      num <= static_cast<int64_t>(cm.CMST.size()) ? std::llabs(cm.CMST[num - 1]) : 0;
  statement_lookups().cmsep("sm", cm, num, start + 1, st);
  if (trace_failed(st, "KVSNZ")) return;
  QXTO(R"(\n Unexpected statement.)", st);
  if (trace_failed(st, "KVSNZ")) return;
  // The lengths are already set at this point, so the caller must look at st before using them.
  fail_traced(R"(E-Unexpected "start with" statement)", "KVSNZ", st);
}

}  // namespace morvick
