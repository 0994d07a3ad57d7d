// Arbitrary bytes as the stored statement the arithmetic-error report
// reads.  The first byte chooses the case:
//   bits 0-3  the error code (2 3 4 11 12 13 14 21 22 23 24 31 32 33 34 35)
//   bit 4     the rest is the whole file (raw bytes); otherwise it is the
//             token records of one chunk record (blank lead, KREC 1,
//             TOTAL N, N), as the model compiler stores a formula
//   bits 5-6  the statement type: fm ud sm as
//   bit 7     two active indices, else none
// Whatever the bytes, the report answers with a status (an "E-" one
// always), VESK stays within ten times the records, and nothing is
// allocated for a count the file cannot hold.  The run's header count
// stands at 9999, so no values are written.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formulas/arithmetic_error_record.h"
#include "formulas/arithmetic_error_report.h"
#include "formulas/evaluator_stacks.h"
#include "runenv/fixed_text.h"
#include "runenv/status.h"
#include "tables/model_tables.h"
#include "tables/set_expressions.h"
#include "tests/fuzz/datafile_fuzzing.h"

using namespace morvick;
using morvick::fuzzing::check;

namespace {

constexpr std::size_t kMostBytes = 16384;

void put_int(std::string& out, int32_t value) {
  const auto u = static_cast<uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((u >> shift) & 0xFF));
}

// One record framed by its 4-byte length before and after.
void put_record(std::string& out, const std::string& payload) {
  put_int(out, static_cast<int32_t>(payload.size()));
  out += payload;
  put_int(out, static_cast<int32_t>(payload.size()));
}

// Coefficients X, A(COM), MAP(COM) and K (integer); variables p, q,
// w(COM); sets COM (3 elements) and MAR (fixed, 2); indices i and j.
void load_model() {
  ZXINC1& z1 = zxinc1();
  z1.MMNCS = z1.NUMCS = 4;
  z1.CSNIND = {0, 1, 1, 0};
  z1.CSTP = {'r', 'r', 'r', 'i'};
  z1.CSNAM = TextArray(4, 12);
  const char* cs[] = {"X", "A", "MAP", "K"};
  for (std::size_t k = 0; k < 4; ++k) z1.CSNAM.assign(k, cs[k]);
  z1.MMNVC = z1.NUMVC = 3;
  z1.VCNIND = {0, 0, 1};
  z1.VCNAM = TextArray(3, 15);
  const char* vc[] = {"p", "q", "w"};
  for (std::size_t k = 0; k < 3; ++k) z1.VCNAM.assign(k, vc[k]);
  ZXINC5& z5 = zxinc5();
  z5.MMNST = z5.NUMST = 2;
  z5.STELST = {'k', 'f'};
  z5.SSZ = {3, 2};
  z5.ELAD = {1, 4};
  z5.STNM = TextArray(2, 12);
  z5.STNM.assign(0, "COM");
  z5.STNM.assign(1, "MAR");
  z5.INNAM = TextArray(2, 12);
  z5.INNAM.assign(0, "i");
  z5.INNAM.assign(1, "j");
  zxinc3().STEL = TextArray(5, 12);
  const char* el[] = {"AGRIC", "MANUF", "SERV", "ROAD", "RAIL"};
  for (std::size_t k = 0; k < 5; ++k) zxinc3().STEL.assign(k, el[k]);
  KVBAS1& b = kvbas1();
  b.generated_program = true;
  b.interpreting_solver = false;
  b.assert_failures = 9999;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1 || size > kMostBytes) return 0;
  static const fuzzing::ScratchFile scratch;
  fuzzing::fresh_run();
  load_model();
  const uint8_t how = data[0];
  const int32_t codes[] = {2, 3, 4, 11, 12, 13, 14, 21, 22, 23, 24, 31, 32, 33, 34, 35};
  const char* types[] = {"fm", "ud", "sm", "as"};
  ARITHERROR& a = aritherror();
  fassign(a.currentIGTP, types[(how >> 5) & 3]);
  fassign(a.CurrentAction, "formula for \"X\"");
  a.ErrorDivNo = a.ErrorPowerNo = a.ErrorLog10No = a.ErrorLogeNo = a.ErrorSqrtNo =
      a.ErrorLogNormalNo = a.ErrorCumLogNormalNo = 1;
  a.NumActiveInd = (how & 0x80) != 0 ? 2 : 0;
  a.ErrorIndSetNo = {1, 2};
  a.ErrorIndVal = {3, 2};

  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string file;
  const std::size_t records = rest.size() / 4 + 1;
  if ((how & 0x10) != 0) {
    file = rest;
  } else {
    const auto n = static_cast<int32_t>((rest.size() + 3) / 4);
    std::string payload(4, ' ');
    put_int(payload, 1);
    put_int(payload, n);
    put_int(payload, n);
    payload += rest;
    payload.resize(16 + 4 * static_cast<std::size_t>(n), ' ');
    put_record(file, payload);
  }
  fuzzing::put_bytes(scratch.path, file);
  const int32_t unit = fuzzing::open_input(scratch.path, true, false);
  Status st;
  KVIER(codes[how & 15], unit, st);
  check(st.failed());
  const KRSTACK& s = krstack();
  check(s.MMVESK <= 10000 + 64 * static_cast<int64_t>(records));
  fuzzing::close_input(unit);
  return 0;
}
