#pragma once

#include <chrono>
#include <deque>
#include <exception>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

#include "console/console_backend.hpp"

namespace halvoren::testing {

// Thrown when the program waits for a key and the script has none left: ends a scripted run.
struct OutOfKeys : std::exception {
  const char* what() const noexcept override { return "the key script ran out"; }
};

// An in-memory console backend: scripted keys, a fake monotonic clock that moves only when the
// program waits, and a record of the snapshots shown and the sounds made.
class FakeBackend : public ConsoleBackend {
 public:
  struct Sound {
    enum class Kind { Bell, Tone, Stop };
    Kind kind;
    int frequency = 0;
    std::chrono::microseconds length{0};
    TimePoint at;
  };

  // Queues keys for the keyboard, in order.
  void Type(std::initializer_list<KeyEvent> keys);
  void Type(const std::vector<KeyEvent>& keys);
  // Queues ordinary characters.
  void TypeText(std::string_view characters);
  std::size_t KeysLeft() const { return keys_.size(); }

  // Moves the fake clock on.
  void Advance(std::chrono::microseconds by) { now_ += by; }

  std::optional<KeyEvent> PollKey() override;
  void Show(const Snapshot& snapshot) override;
  void Repaint(const Snapshot& snapshot) override;
  // Returns at once while keys are queued. With none left, a wait with a deadline moves the
  // clock to it and returns; one without has run out of script.
  void SleepUntilInput(std::optional<TimePoint> deadline) override;
  void SleepUntil(TimePoint until) override;
  TimePoint Now() override { return now_; }
  void Bell() override;
  void StartTone(int frequency, std::chrono::microseconds length) override;
  void StopTone() override;

  const std::vector<Sound>& Sounds() const { return sounds_; }
  // Snapshots shown, whole or not.
  int SnapshotsShown() const { return snapshotsShown_; }
  // Of those, the ones drawn whole.
  int Repaints() const { return repaints_; }
  // The last snapshot shown; a default one before any.
  const Snapshot& LastShown() const { return lastShown_; }
  int Waits() const { return waits_; }

 private:
  std::deque<KeyEvent> keys_;
  std::vector<Sound> sounds_;
  TimePoint now_{};
  Snapshot lastShown_{};
  int snapshotsShown_ = 0;
  int repaints_ = 0;
  int waits_ = 0;
};

}  // namespace halvoren::testing
