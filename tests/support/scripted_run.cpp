/*
 * Plays a key script against the program and reports how the run ended, the clock sets made and
 * the screens passed through. Play queues the parsed keys on the backend and runs the program
 * until an exception ends it. Meanwhile StoryBackend releases a key only after a wait, and
 * Classify reduces each shown snapshot to a word, which joins the story when it differs from the
 * one before.
 */
#include "tests/support/scripted_run.hpp"

#include <map>

#include "console/keys.hpp"
#include "tests/support/screen_text.hpp"
#include "text/failure.hpp"

namespace halvoren::testing {

std::vector<KeyEvent> Keys(std::string_view script) {
  static const std::map<std::string, KeyEvent, std::less<>> named = {
      {"Enter", CharacterKey(kEnter)},    {"Esc", CharacterKey(kEsc)},
      {"CtrlY", CharacterKey(kCtrlY)},    {"Backspace", CharacterKey(kBackspace)},
      {"Left", ExtendedKey(scan::kLeft)}, {"Right", ExtendedKey(scan::kRight)},
      {"Home", ExtendedKey(scan::kHome)}, {"End", ExtendedKey(scan::kEnd)},
      {"Ins", ExtendedKey(scan::kIns)},   {"Del", ExtendedKey(scan::kDel)},
      {"F1", ExtendedKey(scan::kF1)},
  };
  std::vector<KeyEvent> keys;
  for (std::size_t i = 0; i < script.size(); ++i) {
    if (script[i] == '{') {
      const std::size_t close = script.find('}', i);
      // In "{F1}Y" the brace is at 0 and close is 3, so the name is the two characters from 1, and
      // the loop goes on at Y. A name that the table lacks makes at() throw std::out_of_range.
      keys.push_back(named.at(std::string(script.substr(i + 1, close - i - 1))));
      i = close;
    } else {
      keys.push_back(CharacterKey(static_cast<std::uint8_t>(script[i])));
    }
  }
  return keys;
}

std::string Classify(const Snapshot& snapshot) {
  constexpr Attribute kCyanOnBlue = MakeAttribute(3, 1, false);
  // The messages are looked for before the cursor, so a message decides the word even while the
  // cursor is visible in row 6 or 11.
  if (RowText(snapshot, 10, 20, 59) == "Program Error!  Press any key to restart") return "error";
  if (RowText(snapshot, 15, 14, 44) == "Do you want to try again? (Y/N)") return "time refused";
  if (RowText(snapshot, 10, 14, 56) == "Please try again. Press any key to continue") {
    return "date refused";
  }
  if (snapshot.cursorVisible && snapshot.cursorRow == 6) return "date field";
  if (snapshot.cursorVisible && snapshot.cursorRow == 11) return "time field";
  if (AllBlank(snapshot, kCyanOnBlue)) return "cleared";
  return "other";
}

std::optional<KeyEvent> StoryBackend::PollKey() {
  // One wait releases one key: a second poll without another wait in between gets nothing, even
  // when more keys are queued.
  if (!typed_) return std::nullopt;
  typed_ = false;
  std::optional<KeyEvent> key = FakeBackend::PollKey();
  if (key) ++keysTaken_;
  return key;
}

void StoryBackend::SleepUntilInput(std::optional<TimePoint> deadline) {
  const TimePoint before = Now();
  if (KeysLeft() > 0) {
    // The moment is kept across waits that end too early. With a thinkTime of 5 s and waits ending
    // at 2, 4 and 6 s, the key comes in the third wait, at 5 s.
    if (!keyAt_) keyAt_ = Now() + thinkTime;
    if (deadline && *keyAt_ > *deadline) {
      SleepUntil(*deadline);  // still thinking when the wait ends
    } else {
      SleepUntil(*keyAt_);
      keyAt_.reset();
      typed_ = true;
    }
  }
  FakeBackend::SleepUntilInput(deadline);
  if (realtime != nullptr) {
    realtime->Advance(std::chrono::duration_cast<std::chrono::seconds>(Now() - before).count());
  }
}

void StoryBackend::Show(const Snapshot& snapshot) {
  FakeBackend::Show(snapshot);
  const std::string screen = Classify(snapshot);
  // Classify never gives an empty word, so the first screen shown always counts as a change.
  if (screen == lastScreen) return;
  lastScreen = screen;
  ++screenChanges;
  if (keepStory) story.push_back(screen);
}

void StoryBackend::Repaint(const Snapshot& snapshot) {
  FakeBackend::Repaint(snapshot);
  if (keepStory) repaintsAfterKeys.push_back(keysTaken_);
}

ScriptedRun::ScriptedRun(const FakeClock::Start& start, const char* timeZone,
                         std::optional<std::chrono::seconds> keyWaitLimit)
    : zone(timeZone), clock(start), record(log, {keyWaitLimit}) {
  if (keyWaitLimit) console.LimitKeyWaits(*keyWaitLimit);
  record.Started("/dev/pts/7");
}

Outcome ScriptedRun::Play(std::string_view script) {
  backend.Type(Keys(script));
  Outcome outcome;
  // Any other exception passes through to the test.
  try {
    program.Run();
  } catch (const ProgramEnd& end) {
    outcome.ending = "status " + std::to_string(end.status);
  } catch (const OutOfKeys&) {
    outcome.ending = "waiting";
  } catch (const InputEnded&) {
    outcome.ending = std::string("ended at ") + StageName(program.CurrentStage());
  }
  outcome.sets = clock.SetsMade();
  outcome.story = backend.story;
  return outcome;
}

}  // namespace halvoren::testing
