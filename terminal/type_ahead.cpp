/*
 * Queues keys in a ring, first in first out, and makes one tone due for each burst that loses
 * keys.
 */
#include "terminal/type_ahead.hpp"

namespace halvoren {

void TypeAhead::Add(KeyEvent key, bool refusing) {
  const bool repeat = count_ > 0 && keys_[(first_ + count_ - 1) % kMostKeys] == key;
  const std::size_t room = refusing && repeat ? kMostKeysWhileRefusing : kMostKeys;
  if (filled_ || count_ >= room) {
    if (!dropping_) toneDue_ = true;
    dropping_ = true;
    // Once full, the queue takes nothing more until EndBurst, even if Take makes room; a repeat
    // turned away below kMostKeys leaves this unset, so a different key still gets in.
    filled_ = filled_ || count_ >= kMostKeys;
    return;
  }
  keys_[(first_ + count_) % kMostKeys] = key;
  ++count_;
}

void TypeAhead::EndBurst() {
  dropping_ = false;
  filled_ = false;
}

std::optional<KeyEvent> TypeAhead::Take() {
  if (count_ == 0) return std::nullopt;
  const KeyEvent key = keys_[first_];
  first_ = (first_ + 1) % kMostKeys;
  --count_;
  return key;
}

bool TypeAhead::TakeToneDue() {
  // Reading clears it, so each tone is reported once.
  const bool due = toneDue_;
  toneDue_ = false;
  return due;
}

}  // namespace halvoren
