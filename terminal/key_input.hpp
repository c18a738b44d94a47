#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "console/console_backend.hpp"
#include "terminal/key_decoder.hpp"
#include "terminal/type_ahead.hpp"

namespace halvoren {

// How long the rest of a sequence may take after an Esc before the Esc counts as the key.
// Inside tmux the real Esc arrives only after tmux's own escape-time; keep this above it.
inline constexpr std::chrono::milliseconds kEscapeTimeout{100};
// A pause this long in the input ends a burst of keys: a paste or a key held down comes faster
// than this, however the kernel cuts it into reads.
inline constexpr std::chrono::milliseconds kBurstPause{100};

// A terminal's input on its way to the program: the bytes decoded into keys, the keys typed
// ahead, an Esc that waits for the rest of its sequence until the wait runs out, and the
// terminal's answers to queries taken out from among the keys. Pure: bytes and moments in,
// keys out; the caller reads the bytes and sounds the refusal tone.
class KeyInput {
 public:
  explicit KeyInput(KeyDecoder::Options options) : decoder_(options) {}

  // Bytes that were read at `at`.
  void Feed(std::string_view bytes, TimePoint at);
  // The oldest key typed ahead; else, at `now`, the Esc (or whatever a cut sequence gives)
  // whose wait ran out, or at once when `ended` (no more bytes will come).
  std::optional<KeyEvent> Take(TimePoint now, bool ended);
  // A key is there to take.
  bool Ready() const { return !typeAhead_.Empty(); }
  // When the wait for the rest of a sequence runs out; none when nothing waits.
  std::optional<TimePoint> WaitEnds() const;

  // A tone sounds until then: while it does, a key held down is kept only a few times.
  void ToneUntil(TimePoint end) { toneEnds_ = end; }
  // Whether a burst of keys beyond the type-ahead began since the last call: its one refusal
  // tone is due.
  bool TakeToneDue() { return typeAhead_.TakeToneDue(); }
  // The oldest answer to a mode query that arrived among the keys, if any.
  std::optional<KeyDecoder::ModeReport> TakeModeReport() { return decoder_.TakeModeReport(); }
  // The oldest answer to a setting query that arrived among the keys, if any.
  std::optional<KeyDecoder::SettingReport> TakeSettingReport() {
    return decoder_.TakeSettingReport();
  }

 private:
  // Moves the keys the decoder has into the type-ahead.
  void TakeDecodedKeys(TimePoint now);

  KeyDecoder decoder_;
  TypeAhead typeAhead_;
  TimePoint lastByteAt_{};
  TimePoint toneEnds_{};
};

}  // namespace halvoren
