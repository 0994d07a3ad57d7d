// Dumps the distribution functions over dense grids for
// check_distributions.py: one line per value, "<function> <x> <result>",
// both as decimal texts that read back to the same float.
#include <cmath>
#include <cstdio>

#include "formulas/distribution_functions.h"

using namespace morvick;

namespace {

void line(const char* name, float x, float y) {
  std::printf("%s %.9g %.9g\n", name, static_cast<double>(x), static_cast<double>(y));
}

}  // namespace

int main() {
  for (int k = -90000; k <= 90000; k += 3) {
    const float x = static_cast<float>(k) / 10000.0F;
    line("erfc", x, KVERFCC(x));
    line("erf", x, KVERF(x));
    line("cumnormal", x, KVFCMN(x));
    line("normal", x, KVFNOR(x));
  }
  for (int k = -40000; k <= 40000; k += 2) {
    const auto x = static_cast<float>(std::pow(10.0, k / 10000.0));
    line("lognormal", x, KVFLNOR(x));
    line("cumlognormal", x, KVFCMLN(x));
  }
  return 0;
}
