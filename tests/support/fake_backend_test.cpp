/*
 * Pins down how the two sleeps treat fake time: a queued key ends a wait without moving the clock,
 * a deadline moves it forward but never back, and a wait with neither key nor deadline throws.
 * Each test has a backend of its own, whose clock starts at TimePoint{}.
 */
#include "tests/support/fake_backend.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace halvoren {
namespace {

using std::chrono::microseconds;
using testing::FakeBackend;
using testing::OutOfKeys;

TEST(FakeBackend, SleepUntilInputReturnsWhileKeysAreQueued) {
  FakeBackend backend;
  backend.TypeText("a");
  // With no deadline, only the queued key lets this return; the key stays unread, so the next wait
  // ends at once too.
  backend.SleepUntilInput(std::nullopt);
  backend.SleepUntilInput(TimePoint{} + microseconds{500});
  EXPECT_EQ(backend.Waits(), 2);
  EXPECT_EQ(backend.Now(), TimePoint{}) << "waiting for a key takes no fake time";
}

TEST(FakeBackend, SleepUntilInputWithADeadlineAndNoKeyMovesTheClockToIt) {
  FakeBackend backend;
  backend.SleepUntilInput(TimePoint{} + microseconds{500});
  EXPECT_EQ(backend.Now(), TimePoint{} + microseconds{500});
  backend.SleepUntilInput(TimePoint{} + microseconds{100});  // a deadline passed: at once
  EXPECT_EQ(backend.Now(), TimePoint{} + microseconds{500});
}

TEST(FakeBackend, SleepUntilNeverGoesBack) {
  FakeBackend backend;
  backend.Advance(microseconds{1000});
  backend.SleepUntil(TimePoint{} + microseconds{10});
  EXPECT_EQ(backend.Now(), TimePoint{} + microseconds{1000});
  backend.SleepUntil(TimePoint{} + microseconds{2000});
  EXPECT_EQ(backend.Now(), TimePoint{} + microseconds{2000});
}

TEST(FakeBackend, OutOfKeysWhenTheScriptHasNoneLeft) {
  FakeBackend backend;
  EXPECT_THROW(backend.SleepUntilInput(std::nullopt), OutOfKeys);
}

}  // namespace
}  // namespace halvoren
