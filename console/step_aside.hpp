#pragma once

namespace halvoren {

// Something outside the program that may make the operator's answer needless, asked at each
// wait for a key until the first key comes: from then on the operator has the last word.
class StepAsideWatch {
 public:
  virtual ~StepAsideWatch() = default;
  // Whether the form should step aside now; looks without waiting.
  virtual bool Due() = 0;
  // The first key came: the watch is over for good.
  virtual void Stop() = 0;
};

// Thrown by a wait for a key when the watch says the form should step aside.
struct SteppedAside {};

}  // namespace halvoren
