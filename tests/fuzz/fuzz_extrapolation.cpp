// Arbitrary reals through the figure count, the classification of three
// results and the extrapolation: byte 0 picks the method, the kind and the
// number of calculations, bytes 1-3 the step increments, byte 4 the
// machine's figures (0..20) and byte 5 the required figures; then three
// reals.  No hang, no crash; the count lies in 0..figures and the code in
// 3..18 (or -1 with a failed status).  The double-precision screen agrees
// with the extended form wherever it decides: figure counts and codes for
// the fuzzed figures, results (rounded to single precision, as stored) for
// the machine's 6, one value at a time and four at a time.
#include <cstdint>
#include <cstring>

#include "simulation/extrapolation.h"
#include "tests/fuzz/datafile_fuzzing.h"

using namespace morvick;
using fuzzing::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6 + 3 * sizeof(float)) return 0;
  fuzzing::fresh_run();
  const bool euler = (data[0] & 1) != 0;
  const char kind = (data[0] & 2) != 0 ? 'p' : ' ';
  const int32_t ncalc = 2 + ((data[0] >> 2) & 1);
  StepCounts steps{};
  steps[0] = 1 + data[1];
  steps[1] = steps[0] + 1 + data[2];
  steps[2] = steps[1] + 1 + data[3];
  const int32_t machf = data[4] % 21;
  const int32_t rf = data[5] % (machf + 1);
  float s[3];
  std::memcpy(s, data + 6, sizeof(s));
  const char* method = euler ? "euler " : "gragg ";

  for (int i = 0; i < 3; ++i) {
    int32_t figures = -99;
    Status st;
    KVNFA(s[i], s[(i + 1) % 3], machf, figures, st);
    check(figures >= 0 && figures <= machf);
  }
  int32_t code = 0, a = 0, b = 0;
  Status st;
  KVTDS(3, steps, s[0], s[1], s[2], method, machf, rf, code, a, kind, b, st);
  check(st.failed() ? code == -1 : (code >= 3 && code <= 18));
  double result = 0.0;
  Status sr;
  KVREX1(ncalc, steps, s[0], s[1], s[2], method, rf, result, sr);

  const auto bits = [](float f) {
    uint32_t u = 0;
    std::memcpy(&u, &f, sizeof u);
    return u;
  };
  const ThreePointScreen fuzzed(steps, method, machf, rf);
  for (int i = 0; i < 3; ++i) {
    const int32_t fast = fuzzed.figures(s[i], s[(i + 1) % 3]);
    if (fast < 0) continue;
    int32_t figures = -99;
    Status sf;
    KVNFA(s[i], s[(i + 1) % 3], machf, figures, sf);
    check(fast == figures);
  }
  float value = 0;
  int32_t fast_code = 0;
  if (fuzzed.decide(s[0], s[1], s[2], value, fast_code)) {
    Status sc;
    KVTDS(3, steps, s[0], s[1], s[2], method, machf, rf, code, a, ' ', b, sc);
    check(sc.blank() && fast_code == code);
  }
  const ThreePointScreen machine(steps, method, 6, rf);
  const auto extended = [&](float x1, float x2, float x3) {
    double r = 0.0;
    Status sx;
    KVREX1(3, steps, x1, x2, x3, method, rf, r, sx);
    return bits(static_cast<float>(r));
  };
  if (machine.decide(s[0], s[1], s[2], value, fast_code))
    check(bits(value) == extended(s[0], s[1], s[2]));
  const float s1[4] = {s[0], s[1], s[2], s[0]}, s2[4] = {s[1], s[2], s[0], s[0]},
              s3[4] = {s[2], s[0], s[1], s[1]};
  float four[4] = {};
  uint32_t undecided[4] = {};
  const std::size_t left = machine.decide_run(s1, s2, s3, 4, four, undecided);
  bool open[4] = {};
  for (std::size_t u = 0; u < left; ++u) open[undecided[u]] = true;
  for (int i = 0; i < 4; ++i)
    if (!open[i]) check(bits(four[i]) == extended(s1[i], s2[i], s3[i]));
  return 0;
}
