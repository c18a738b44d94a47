/*
 * Stands in for a terminal with a queue of typed keys and a clock that sleeps and waits push
 * forward, so a test spends no real time. Keys join at the back and PollKey takes them from the
 * front. Each sound is stored with the clock's reading at that moment.
 */
#include "tests/support/fake_terminal.hpp"

#include <algorithm>

namespace halvoren::testing {

void FakeTerminal::Type(std::initializer_list<KeyEvent> keys) {
  keys_.insert(keys_.end(), keys.begin(), keys.end());
}

void FakeTerminal::Type(const std::vector<KeyEvent>& keys) {
  keys_.insert(keys_.end(), keys.begin(), keys.end());
}

void FakeTerminal::TypeText(std::string_view characters) {
  for (char c : characters) keys_.push_back(CharacterKey(static_cast<std::uint8_t>(c)));
}

std::optional<KeyEvent> FakeTerminal::PollKey() {
  if (keys_.empty()) return std::nullopt;
  KeyEvent key = keys_.front();
  keys_.pop_front();
  return key;
}

void FakeTerminal::Show(const Frame& frame) {
  lastShown_ = frame;
  ++framesShown_;
}

void FakeTerminal::Repaint(const Frame& frame) {
  Show(frame);
  ++repaints_;
}

void FakeTerminal::WaitForInput(std::optional<TimePoint> deadline) {
  ++waits_;
  if (!keys_.empty()) return;
  // With no key queued and no deadline nothing could end this wait, so the test's keys have run
  // out.
  if (!deadline) throw OutOfKeys{};
  now_ = std::max(now_, *deadline);
}

void FakeTerminal::SleepUntil(TimePoint until) {
  now_ = std::max(now_, until);
}

void FakeTerminal::Bell() {
  sounds_.push_back({Sound::Kind::Bell, 0, {}, now_});
}

void FakeTerminal::StartTone(int frequency, std::chrono::microseconds length) {
  sounds_.push_back({Sound::Kind::Tone, frequency, length, now_});
}

void FakeTerminal::StopTone() {
  sounds_.push_back({Sound::Kind::Stop, 0, {}, now_});
}

}  // namespace halvoren::testing
