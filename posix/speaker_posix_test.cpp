#include "posix/speaker_posix.hpp"

#include <gtest/gtest.h>

namespace halvoren {
namespace {

using std::chrono::microseconds;

TEST(ToneArgument, GivesTheKernelTheLengthInMillisecondsAndTheTimersDivisor) {
  const struct {
    int frequency;
    microseconds length;
    unsigned long milliseconds;
    unsigned long divisor;
  } cases[] = {
      {900, microseconds(57'000), 57, 1325},    // the refusal tone: 1193180 / 900
      {800, microseconds(250'000), 250, 1491},  // a quarter of a second
      {1000, microseconds(1'499), 1, 1193},     // rounded to the nearest millisecond
      {1000, microseconds(1'500), 2, 1193},
      {1000, microseconds(0), 1, 1193},               // never 0, which would sound forever
      {1000, microseconds(65'535'000), 65535, 1193},  // the longest that fits
      {1000, microseconds(99'000'000), 65535, 1193},
      {37, microseconds(10'000), 10, 32248},  // the lowest frequency a tone may have
      {15, microseconds(10'000), 10, 65535},  // a divisor beyond 16 bits
      {32767, microseconds(10'000), 10, 36},
      {2'000'000, microseconds(10'000), 10, 1},  // a divisor of 0 would silence it
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToneArgument(c.frequency, c.length), (c.milliseconds << 16) | c.divisor)
        << c.frequency << " Hz for " << c.length.count() << " us";
  }
}

}  // namespace
}  // namespace halvoren
