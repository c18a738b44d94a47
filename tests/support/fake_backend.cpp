/*
 * Plays a scripted console without real waiting. Type and TypeText add to the end of one queue,
 * and PollKey takes one key a call from its front. Sleeping moves the fake clock, and each sound
 * is stamped with that clock, so a test can check when it was made.
 */
#include "tests/support/fake_backend.hpp"

#include <algorithm>

namespace halvoren::testing {

void FakeBackend::Type(std::initializer_list<KeyEvent> keys) {
  keys_.insert(keys_.end(), keys.begin(), keys.end());
}

void FakeBackend::Type(const std::vector<KeyEvent>& keys) {
  keys_.insert(keys_.end(), keys.begin(), keys.end());
}

void FakeBackend::TypeText(std::string_view characters) {
  for (char c : characters) keys_.push_back(CharacterKey(static_cast<std::uint8_t>(c)));
}

std::optional<KeyEvent> FakeBackend::PollKey() {
  if (keys_.empty()) return std::nullopt;
  KeyEvent key = keys_.front();
  keys_.pop_front();
  return key;
}

void FakeBackend::Show(const Snapshot& snapshot) {
  lastShown_ = snapshot;
  ++snapshotsShown_;
}

void FakeBackend::Repaint(const Snapshot& snapshot) {
  Show(snapshot);
  ++repaints_;
}

void FakeBackend::SleepUntilInput(std::optional<TimePoint> deadline) {
  ++waits_;
  if (!keys_.empty()) return;
  // Nothing could end this wait, so it throws; the wait has been counted by then.
  if (!deadline) throw OutOfKeys{};
  // A deadline already past leaves the clock where it is, so it does not go back.
  now_ = std::max(now_, *deadline);
}

void FakeBackend::SleepUntil(TimePoint until) {
  now_ = std::max(now_, until);
}

void FakeBackend::Bell() {
  sounds_.push_back({Sound::Kind::Bell, 0, {}, now_});
}

void FakeBackend::StartTone(int frequency, std::chrono::microseconds length) {
  sounds_.push_back({Sound::Kind::Tone, frequency, length, now_});
}

void FakeBackend::StopTone() {
  sounds_.push_back({Sound::Kind::Stop, 0, {}, now_});
}

}  // namespace halvoren::testing
