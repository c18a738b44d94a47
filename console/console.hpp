#pragma once

#include <chrono>
#include <optional>

#include "console/console_backend.hpp"
#include "console/screen_model.hpp"
#include "console/step_aside.hpp"
#include "text/text.hpp"

namespace halvoren {

// The text console: the program's only way to the screen, the keyboard and the speaker. The screen
// operations change the model; the backend is shown a snapshot of it only when the console is about
// to wait (for a key, for a tone to end) or when the program ends. The whole screen is drawn again
// for Ctrl+L (which the program never sees), after a bell (a question follows it), after a clear
// (a new screen) and where the program asks, so that nobody is asked about a screen that other
// writers spoilt.
class Console {
 public:
  explicit Console(ConsoleBackend& backend);

  void SetColor(std::optional<int> foreground, std::optional<int> background = std::nullopt);
  void ClearScreen();
  void Locate(std::optional<int> row, std::optional<int> column,
              std::optional<int> visible = std::nullopt,
              std::optional<int> startLine = std::nullopt,
              std::optional<int> stopLine = std::nullopt);
  void PrintText(const Text& text);
  void PrintLine(const Text& text);
  int CursorRow() const;
  int CursorColumn() const;

  // The next key without waiting: "" when none, one character, or code 0 and the scan code of
  // a recognised extended key. Other extended keys are taken and dropped.
  Text ReadKey();
  // Waits for a key and gives one character: 0 alone for a recognised extended key.
  Text WaitKey();
  // Shows the screen, then sleeps until ReadKey may have a key: for the key loops that
  // read with ReadKey.
  void ShowAndSleepUntilInput();
  // From now on a wait for a key that sees no key for this long ends the input: WaitKey and
  // ShowAndSleepUntilInput throw InputEnded (NoKeyInTime). The time counts from the first wait
  // after the last key, so the time the program itself takes is not counted. Without it, waits
  // last as long as they must.
  void LimitKeyWaits(std::chrono::milliseconds limit);
  // Until the first key, each wait for a key asks the watch first and throws SteppedAside when
  // it is due; the first key stops it.
  void StepAsideUntilFirstKey(StepAsideWatch& watch) { stepAside_ = &watch; }

  // Waits for a sounding tone to end, then sounds the bell.
  void Beep();
  // Waits for a sounding tone to end, starts a new one and returns at once. Duration in clock
  // ticks: round(duration * 22) * 1.5 periods of the 1193180/2048 Hz speaker timer.
  void Tone(int frequency, float duration);

  // Shows the screen, then waits for the duration; keys typed meanwhile wait their
  // turn. So that a message is read before a key typed ahead of it could dismiss it.
  void Pause(std::chrono::milliseconds duration);

  // The screen is drawn whole when next shown, whatever the terminal shows now: for the moments
  // the operator must see what the program holds, not what other writers left over it.
  void RepaintAtNextShow();

  // Shows the screen now: at the end of the program.
  void Flush();
  // Hands the console back at the end: the cursor shows with its start-up shape.
  void HandBack();

  const ScreenModel& Screen() const { return screen_; }

 private:
  // Shows the screen, drawn whole when a repaint is due.
  void ShowScreen();
  void RepaintNow();
  void WaitForToneToEnd();
  // Hands a key from the backend on, and starts the count of the next wait afresh.
  std::optional<KeyEvent> PollKey();
  // Whether a tone (or the silence of a frequency-0 tone) still occupies the speaker.
  bool ToneSounding();

  ConsoleBackend& backend_;
  ScreenModel screen_;
  std::optional<TimePoint> toneEnds_;
  std::optional<std::chrono::milliseconds> keyWaitLimit_;
  std::optional<TimePoint> waitingSince_;  // the first wait since the last key
  bool toneAudible_ = false;               // the speaker really sounds (frequency above 0)
  bool repaintDue_ = false;                // the screen is drawn whole when next shown
  StepAsideWatch* stepAside_ = nullptr;    // none once a key came
};

// Whether the console hands an extended key with this scan code to the program.
bool IsRecognisedExtendedKey(int scanCode);

}  // namespace halvoren
