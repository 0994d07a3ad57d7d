// A 64-bit position, size or count saturated to the 32-bit range.
#include "runenv/positions.h"

#include <gtest/gtest.h>

#include <limits>

namespace morvick {
namespace {

TEST(Positions, Sat32SaturatesAtBothEndsOfTheRange) {
  constexpr int64_t kMost = std::numeric_limits<int32_t>::max();
  constexpr int64_t kLeast = std::numeric_limits<int32_t>::min();
  const struct {
    int64_t in;
    int32_t out;
  } cases[] = {
      {0, 0},
      {-1, -1},
      {kMost, INT32_MAX},
      {kLeast, INT32_MIN},
      {kMost + 1, INT32_MAX},
      {kLeast - 1, INT32_MIN},
      {(int64_t{1} << 32) + 5, INT32_MAX},  // would wrap to 5
      {-(int64_t{1} << 32) + 5, INT32_MIN},  // would wrap to 5
      {std::numeric_limits<int64_t>::max(), INT32_MAX},
      {std::numeric_limits<int64_t>::min(), INT32_MIN},
  };
  for (const auto& c : cases) EXPECT_EQ(sat32(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace morvick
