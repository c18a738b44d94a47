#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include "console/console_backend.hpp"
#include "console/refusal_tone.hpp"

namespace halvoren {

// The keys typed ahead of the program, as the PC's keyboard buffer holds them: a few, in order,
// and what comes beyond is dropped with one refusal tone for the whole burst, however much
// arrives (a paste of a megabyte, a key held down). A burst is what arrives without a pause;
// the caller says when one ends. Once a burst has filled the type-ahead, the rest of it is
// dropped even where taking keys makes room: else each key let in would cost a refusal of its
// own, and a paste would sound as long as it is.
//
// A key held down repeats faster than the refusal tones take keys, so while a tone sounds the
// same key is kept only a few times: its refusals end soon after the release, and the next key
// still finds room.
// The one tone for a burst of keys dropped: the editor's refusal tone.
struct DroppedKeysTone {
  int frequency = kRefusalFrequency;
  std::chrono::microseconds length = RefusalToneLength();
};

class TypeAhead {
 public:
  // The PC's buffer holds 15 keys, and the key in hand makes 16.
  static constexpr std::size_t kMostKeys = 16;
  static constexpr std::size_t kMostKeysWhileRefusing = 6;

  // A key typed; dropped when there is no room for it (less for a repeat while `refusing`), or
  // when its burst filled the type-ahead before.
  void Add(KeyEvent key, bool refusing);
  // The input paused: the keys after this are a new burst.
  void EndBurst();
  // The oldest key; none when the type-ahead is empty.
  std::optional<KeyEvent> Take();
  bool Empty() const { return count_ == 0; }
  std::size_t Size() const { return count_; }
  // Whether a burst of dropped keys began since the last call: its one refusal tone is due.
  bool TakeToneDue();

 private:
  std::array<KeyEvent, kMostKeys> keys_{};
  std::size_t first_ = 0;
  std::size_t count_ = 0;
  bool dropping_ = false;  // this burst dropped keys: its tone was asked for already
  bool filled_ = false;    // this burst filled the type-ahead: the rest of it is dropped
  bool toneDue_ = false;
};

}  // namespace halvoren
