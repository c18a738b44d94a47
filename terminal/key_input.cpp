/*
 * Bytes pass through the decoder into the type-ahead and keys leave only from there, so Feed and a
 * timeout in Take both finish by draining the decoder.
 */
#include "terminal/key_input.hpp"

namespace halvoren {

void KeyInput::Feed(std::string_view bytes, TimePoint at) {
  if (bytes.empty()) return;
  // Compared before lastByteAt_ moves on; a gap of exactly 100 ms already ends the burst.
  if (at - lastByteAt_ >= kBurstPause) typeAhead_.EndBurst();
  decoder_.Feed(bytes);
  lastByteAt_ = at;
  TakeDecodedKeys(at);
}

std::optional<KeyEvent> KeyInput::Take(TimePoint now, bool ended) {
  if (auto key = typeAhead_.Take()) return key;
  if (!decoder_.Waiting() || (!ended && now - lastByteAt_ < kEscapeTimeout)) return std::nullopt;
  decoder_.Timeout();
  TakeDecodedKeys(now);
  return typeAhead_.Take();
}

std::optional<TimePoint> KeyInput::WaitEnds() const {
  if (!decoder_.Waiting()) return std::nullopt;
  return lastByteAt_ + kEscapeTimeout;
}

void KeyInput::TakeDecodedKeys(TimePoint now) {
  const bool refusing = now < toneEnds_;
  while (const auto key = decoder_.Next()) typeAhead_.Add(*key, refusing);
}

}  // namespace halvoren
