// What several bench programs share: a repeatable mixing function for
// making data, and the process's peak resident memory.
#ifndef MORVICK_BENCH_BENCH_SUPPORT_H
#define MORVICK_BENCH_BENCH_SUPPORT_H

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace bench {

// splitmix64's finaliser: the same "random" numbers on every build.
inline uint64_t mix(uint64_t x) {
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

// The peak resident memory of this process so far (VmHWM), -1 when unknown.
inline int64_t peak_resident_bytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atoll(line.c_str() + 6) * 1024;
  }
  return -1;
}

}  // namespace bench

#endif
