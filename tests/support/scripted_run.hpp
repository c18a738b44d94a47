#pragma once

// Whole runs of the program on the in-memory console with scripted keys and a fake clock.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/program.hpp"
#include "app/run_record.hpp"
#include "clock/hardware_clock.hpp"
#include "tests/support/fake_backend.hpp"
#include "tests/support/fake_clock.hpp"
#include "tests/support/fake_hardware_clock.hpp"
#include "tests/support/fake_saved_clock_files.hpp"

namespace halvoren::testing {

// Keys as a script: characters stand for themselves, {Name} for a named key.
std::vector<KeyEvent> Keys(std::string_view script);

// What a shown snapshot is, in a word: the screens and messages a run goes through.
std::string Classify(const Snapshot& snapshot);

// A fake backend that types each scripted key only once the program waits for it, as an
// operator answers what the screen shows, and keeps the story of the screens shown, each
// change of screen once, and of the moments it was drawn whole. The operator may take a while
// over each key: that time passes on the backend's clock and, when one is given, on the
// realtime clock too.
class StoryBackend : public FakeBackend {
 public:
  std::optional<KeyEvent> PollKey() override;
  void SleepUntilInput(std::optional<TimePoint> deadline) override;
  void Show(const Snapshot& snapshot) override;
  void Repaint(const Snapshot& snapshot) override;

  std::vector<std::string> story;
  // For each repaint, how many keys the program had taken before it: when the repaints came.
  std::vector<int> repaintsAfterKeys;
  std::string lastScreen;
  int screenChanges = 0;
  bool keepStory = true;
  std::chrono::seconds thinkTime{0};   // before each key
  ManualRealtime* realtime = nullptr;  // runs on with the backend's clock

 private:
  bool typed_ = false;
  int keysTaken_ = 0;
  std::optional<TimePoint> keyAt_;
};

using Story = std::vector<std::string>;

struct Outcome {
  // "status 0"; "waiting" when the script ran out; "ended at <stage>" when the input ended
  std::string ending;
  std::vector<std::string> sets;
  Story story;
};

// The program with every collaborator a fake: the clock device, the hardware clock and its
// /etc/adjtime, the log; the record says the terminal is /dev/pts/7.
struct ScriptedRun {
  explicit ScriptedRun(const FakeClock::Start& start, const char* timeZone = "UTC",
                       std::optional<std::chrono::seconds> keyWaitLimit = std::nullopt);
  Outcome Play(std::string_view script);

  ScopedTimeZone zone;  // before the clock, which starts at a local time
  StoryBackend backend;
  Console console{backend};
  FakeClock clock;
  FakeRtc rtc;
  FakeAdjtime adjtime;
  HardwareClock hardwareClock{clock.Source(), rtc, adjtime};
  FakeSavedClockFiles savedClockFiles;
  SavedClocks savedClocks{clock.Source(), savedClockFiles};
  RecordingLog log;
  RunRecord record;
  Program program{console, clock, hardwareClock, savedClocks, record};
};

}  // namespace halvoren::testing
