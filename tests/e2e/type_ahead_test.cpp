// The whole program under more keys than it can take: a key held down on a field that refuses
// it, and a paste far larger than any field. The type-ahead holds a few keys and drops the rest
// of the burst with one refusal, so the program is back for the next key at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "terminal/key_input.hpp"
#include "tests/e2e/process_stats.hpp"
#include "tests/e2e/program_under_test.hpp"

namespace halvoren::e2e {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

long BellsIn(const std::string& bytes) {
  return static_cast<long>(std::count(bytes.begin(), bytes.end(), '\x07'));
}

TEST(HeldKey, OnAFullFieldStopsSoonAfterItsRelease) {
  ProgramRun run(Halvoren());
  VtermSession& s = run.Session();
  ASSERT_TRUE(run.WaitForScreen(DateStepScreen(kStartDate)));
  ASSERT_TRUE(s.WaitUntilIdle());
  // 'x' repeating 30 times a second for 2 s; the full field refuses each with a tone that the
  // program waits out (57 ms), slower than the repeat.
  const auto start = Clock::now();
  for (auto next = start; Clock::now() - start < 2s; next += 33ms) {
    std::this_thread::sleep_until(next);
    s.SendKeys("x");
    s.Pump();
  }
  s.Pump();
  const std::size_t atTheRelease = s.RawOutput().size();
  s.SendKeys("\x1b[H");  // Home, right after the release: another key finds room
  ASSERT_TRUE(s.WaitFor([&] { return s.Cursor().column == kFieldColumn; }));
  ASSERT_TRUE(s.WaitUntilIdle());
  // The key in hand, the six the type-ahead keeps while a refusal sounds, and one perhaps on
  // its way out at the release.
  EXPECT_LE(BellsIn(s.RawOutput().substr(atTheRelease)), 8);
  EXPECT_EQ(run.DifferencesFrom(DateStepScreen(kStartDate)), "");
}

TEST(Paste, FarLargerThanTheFieldIsTakenAndDroppedAtOnce) {
  ProgramRun run(Halvoren());
  VtermSession& s = run.Session();
  ASSERT_TRUE(run.WaitForScreen(DateStepScreen(kStartDate)));
  s.SendKeys("\x19");  // an empty field
  ASSERT_TRUE(s.WaitUntilIdle());
  std::string paste;
  while (paste.size() < 200'000) paste += "0123456789";
  const std::size_t before = s.RawOutput().size();
  const std::uint64_t readBefore = ProcessBytesRead(s.Pid()).value_or(0);
  const auto start = Clock::now();
  s.SendKeys(paste);
  // The kernel passes the paste on to the program's terminal a few kilobytes at a time. Each
  // refusal tone the program waits out while pieces still come frees a place that the next
  // piece fills: one key more for each (and for the one under way when the last piece came),
  // however slowly a loaded machine passes them on.
  ASSERT_TRUE(s.WaitFor([&] {
    return ProcessBytesRead(s.Pid()).value_or(0) >= readBefore + paste.size();
  })) << "the paste was not read";
  const auto tonesWhileItCame = (Clock::now() - start) / 50ms + 1;
  ASSERT_TRUE(s.WaitUntilIdle()) << "still busy with the paste";
  // At most sixteen keys kept: ten fill the field, the rest are refused; and one refusal for
  // the whole burst dropped.
  EXPECT_EQ(run.DifferencesFrom(DateStepScreen("0123456789")), "");
  EXPECT_LE(BellsIn(s.RawOutput().substr(before)), 17 + tonesWhileItCame);
  // The next key after a pause acts at once (one sooner would still be part of the burst).
  std::this_thread::sleep_for(kBurstPause);
  s.SendKeys("\x19");
  EXPECT_TRUE(run.WaitForScreen(DateStepScreen(""), 1s));
}

}  // namespace
}  // namespace halvoren::e2e
