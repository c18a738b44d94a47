#include "console/console.hpp"

#include <chrono>
#include <cmath>
#include <utility>

#include "console/keys.hpp"
#include "console/refusal_tone.hpp"
#include "text/failure.hpp"

namespace halvoren {

namespace {

constexpr double kSpeakerTimerHz = 1193180.0 / 2048.0;  // about 582.6 Hz
constexpr double kPeriodsPerUnit = 1.5;
constexpr int kUnitsPerTick = 22;
constexpr int kLowestFrequency = 37;
constexpr int kMaxDuration = 65535;

std::chrono::microseconds ToneLength(long long units) {
  const double seconds = static_cast<double>(units) * kPeriodsPerUnit / kSpeakerTimerHz;
  return std::chrono::microseconds(std::llround(seconds * 1e6));
}

long long UnitsOf(double ticks) {
  return std::llround(ticks * kUnitsPerTick);
}

}  // namespace

std::chrono::microseconds RefusalToneLength() {
  return ToneLength(UnitsOf(static_cast<double>(kRefusalDuration)));
}

bool IsRecognisedExtendedKey(int scanCode) {
  const auto in = [scanCode](int low, int high) { return scanCode >= low && scanCode <= high; };
  return in(59, 68)                                 // F1 to F10
         || in(84, 113)                             // Shift, Ctrl, Alt + F1 to F10
         || in(133, 140)                            // F11, F12 and with Shift, Ctrl, Alt
         || in(16, 25) || in(30, 38) || in(44, 50)  // Alt + letters
         || in(120, 131)                            // Alt + 1 to 0, -, =
         || scanCode == 71 || scanCode == 72 || scanCode == 73 || scanCode == 75 ||
         scanCode == 77 || in(79, 83)  // cursor keys, Ins, Del
         || scanCode == 15             // Shift+Tab
         || scanCode == 3              // Ctrl+2
         || in(114, 119)               // Ctrl+PrtSc, Ctrl+Left ... Ctrl+Home
         || scanCode == 132;           // Ctrl+PgUp
}

Console::Console(ConsoleBackend& backend) : backend_(backend) {}

void Console::SetColor(std::optional<int> foreground, std::optional<int> background) {
  screen_.SetColor(foreground, background);
}

void Console::ClearScreen() {
  screen_.ClearScreen();
  repaintDue_ = true;
}

void Console::Locate(std::optional<int> row, std::optional<int> column, std::optional<int> visible,
                     std::optional<int> startLine, std::optional<int> stopLine) {
  screen_.Locate(row, column, visible, startLine, stopLine);
}

void Console::PrintText(const Text& text) {
  screen_.PrintText(text);
}
void Console::PrintLine(const Text& text) {
  screen_.PrintLine(text);
}
int Console::CursorRow() const {
  return screen_.CursorRow();
}
int Console::CursorColumn() const {
  return screen_.CursorColumn();
}

namespace {

bool IsCtrlL(const KeyEvent& key) {
  return key.kind == KeyEvent::Kind::Character && key.code == kCtrlL;
}

}  // namespace

void Console::ShowScreen() {
  if (std::exchange(repaintDue_, false)) {
    backend_.Repaint(screen_.View());
  } else {
    backend_.Show(screen_.View());
  }
}

void Console::RepaintNow() {
  repaintDue_ = false;
  backend_.Repaint(screen_.View());
}

std::optional<KeyEvent> Console::PollKey() {
  std::optional<KeyEvent> key = backend_.PollKey();
  // Any key counts as the operator being there, also one the console then drops.
  if (key) waitingSince_.reset();
  if (key && stepAside_ != nullptr) std::exchange(stepAside_, nullptr)->Stop();
  return key;
}

void Console::LimitKeyWaits(std::chrono::milliseconds limit) {
  keyWaitLimit_ = limit;
  waitingSince_.reset();
}

Text Console::ReadKey() {
  const std::optional<KeyEvent> key = PollKey();
  if (!key) return Text{};
  if (IsCtrlL(*key)) {
    RepaintNow();
    return Text{};  // taken, as if no key had come
  }
  if (key->kind == KeyEvent::Kind::Character) return Text(1, static_cast<char>(key->code));
  if (IsRecognisedExtendedKey(key->code)) return ExtendedKeyText(key->code);
  return Text{};  // an extended key the console does not know: taken and dropped
}

Text Console::WaitKey() {
  for (;;) {
    const std::optional<KeyEvent> key = PollKey();
    if (!key) {
      ShowAndSleepUntilInput();
      continue;
    }
    if (IsCtrlL(*key)) {
      RepaintNow();
      continue;
    }
    if (key->kind == KeyEvent::Kind::Character) return Text(1, static_cast<char>(key->code));
    if (IsRecognisedExtendedKey(key->code)) return Text(1, '\0');
    // any other extended key: dropped, the wait goes on
  }
}

void Console::ShowAndSleepUntilInput() {
  if (stepAside_ != nullptr && stepAside_->Due()) {
    stepAside_ = nullptr;
    throw SteppedAside{};
  }
  std::optional<TimePoint> deadline;
  if (keyWaitLimit_) {
    if (!waitingSince_) waitingSince_ = backend_.Now();
    deadline = *waitingSince_ + *keyWaitLimit_;
    // Only once a poll has found no key: a key that came in time is always taken.
    if (backend_.Now() >= *deadline) throw InputEnded{InputEnded::Cause::NoKeyInTime};
  }
  ShowScreen();
  backend_.SleepUntilInput(deadline);
}

bool Console::ToneSounding() {
  if (toneEnds_ && backend_.Now() >= *toneEnds_) {
    toneEnds_.reset();
    toneAudible_ = false;
  }
  return toneEnds_.has_value();
}

void Console::WaitForToneToEnd() {
  if (!ToneSounding()) return;
  ShowScreen();
  backend_.SleepUntil(*toneEnds_);
  toneEnds_.reset();
  toneAudible_ = false;
}

void Console::Beep() {
  WaitForToneToEnd();
  backend_.Bell();
  repaintDue_ = true;  // what follows a bell is a question
}

void Console::Tone(int frequency, float duration) {
  const double ticks = static_cast<double>(duration);
  if (std::isnan(ticks) || ticks < 0) throw Failure(kIllegalFunctionCall);
  if (ticks == 0) {
    if (ToneSounding() && toneAudible_) backend_.StopTone();
    toneEnds_.reset();
    toneAudible_ = false;
    return;
  }
  if (std::round(ticks) > kMaxDuration) throw Failure(kIllegalFunctionCall);
  WaitForToneToEnd();
  if (frequency < 0 || (frequency > 0 && frequency < kLowestFrequency)) {
    throw Failure(kIllegalFunctionCall);
  }
  const long long units = UnitsOf(ticks);
  if (units == 0) return;
  const std::chrono::microseconds length = ToneLength(units);
  if (frequency > 0) backend_.StartTone(frequency, length);
  toneEnds_ = backend_.Now() + length;
  toneAudible_ = frequency > 0;
}

void Console::Pause(std::chrono::milliseconds duration) {
  ShowScreen();
  backend_.SleepUntil(backend_.Now() + duration);
}

void Console::RepaintAtNextShow() {
  repaintDue_ = true;
}

void Console::Flush() {
  ShowScreen();
}

void Console::HandBack() {
  // The cursor is shown with its start-up shape; it started hidden, and a hidden start-up
  // cursor comes back as lines 7 to 7.
  screen_.Locate(std::nullopt, std::nullopt, 1, 7, 7);
  ShowScreen();
}

}  // namespace halvoren
