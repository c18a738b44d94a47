#include "console/console.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "console/keys.hpp"
#include "console/refusal_tone.hpp"
#include "tests/support/failure_code.hpp"
#include "tests/support/fake_backend.hpp"
#include "text/failure.hpp"

namespace halvoren {
namespace {

using std::chrono::microseconds;
using testing::FakeBackend;
using testing::OutOfKeys;
using Kind = FakeBackend::Sound::Kind;

// round(1 * 22) * 1.5 periods of the 1193180/2048 Hz timer: 56.64 ms.
constexpr microseconds kRefusalLength{56642};

class ConsoleTest : public ::testing::Test {
 protected:
  // The fake clock starts at TimePoint{}, so the distance from there is the time slept plus
  // whatever the test advanced.
  microseconds Elapsed() {
    return std::chrono::duration_cast<microseconds>(backend.Now() - TimePoint{});
  }
  // Takes the call as a function so that it runs inside FailureCodeOf; comparing the code keeps a
  // failure of another kind from passing.
  void ExpectFailure(const std::function<void()>& call) {
    EXPECT_EQ(testing::FailureCodeOf(call), kIllegalFunctionCall);
  }

  // Declared before the console, which keeps a reference to it: members are built in this order
  // and destroyed in reverse, so the backend outlives its user.
  FakeBackend backend;
  Console console{backend};
};

// ---- Recognised extended keys ---------------------------------------------------------------

TEST(IsRecognisedExtendedKey, MatchesTheKeysTheConsoleHandsOn) {
  // A second statement of the key set, compared code by code over the whole byte range, so that a
  // code added to the function by mistake shows up as much as one left out. Gaps such as 74, 76
  // and 78 stay false because nothing marks them.
  std::array<bool, 256> recognised{};
  const auto mark = [&](int low, int high) {
    for (int code = low; code <= high; ++code) recognised[code] = true;
  };
  mark(59, 68);
  mark(84, 113);
  mark(133, 140);
  mark(16, 25);
  mark(30, 38);
  mark(44, 50);
  mark(120, 131);
  for (int code : {71, 72, 73, 75, 77, 79, 80, 81, 82, 83, 15, 3, 114, 132})
    recognised[code] = true;
  mark(115, 119);
  for (int code = 0; code < 256; ++code) {
    EXPECT_EQ(IsRecognisedExtendedKey(code), recognised[code]) << "scan code " << code;
  }
  // The function takes an int, so the values just outside a byte are tried apart; they would not
  // fit the array.
  EXPECT_FALSE(IsRecognisedExtendedKey(-1));
  EXPECT_FALSE(IsRecognisedExtendedKey(256));
}

// ---- ReadKey --------------------------------------------------------------------------------

struct ReadCase {
  // Also the suffix of the generated test name, so it must be unique in the table and made of
  // letters, digits or underscores.
  const char* name;
  KeyEvent key;
  // "" when ReadKey takes the key and hands nothing on; code 0 and the scan code for a recognised
  // extended key.
  Text fromReadKey;
  Text fromWaitKey;  // "" when WaitKey drops the key and goes on waiting
};

// One table feeds both reads, since they must agree on which keys are dropped, while a recognised
// extended key gives two characters from ReadKey and one from WaitKey.
class KeyFiltering : public ::testing::TestWithParam<ReadCase> {};

TEST_P(KeyFiltering, ReadKey) {
  FakeBackend backend;
  Console console(backend);
  backend.Type({GetParam().key});
  EXPECT_EQ(console.ReadKey(), GetParam().fromReadKey);
  EXPECT_EQ(backend.KeysLeft(), 0u);  // taken from the keyboard in every case
  // A second read finds nothing, so no part of the first key was held back for later.
  EXPECT_EQ(console.ReadKey(), "");
}

TEST_P(KeyFiltering, WaitKey) {
  FakeBackend backend;
  Console console(backend);
  // The 'n' queued behind the key keeps WaitKey from running out: if the key is dropped, the next
  // poll finds 'n' and the wait ends without a sleep.
  backend.Type({GetParam().key, CharacterKey('n')});
  if (GetParam().fromWaitKey.empty()) {
    EXPECT_EQ(console.WaitKey(), "n");  // the key was dropped and the wait went on
  } else {
    EXPECT_EQ(console.WaitKey(), GetParam().fromWaitKey);
    EXPECT_EQ(console.WaitKey(), "n");  // the scan code is not kept
  }
}

// Built from a count and a character, so that its length is 1 although the character is code 0; it
// must stay distinct from the empty text that means no key.
const Text kNul(1, '\0');

// Several rows share a code and differ in kind alone: 3 is Ctrl+C as a character and Ctrl+2 as a
// scan code. A filter that looked at the code before the kind would mix them up. CharacterZero
// shows that WaitKey's result for code 0 is the same as for a recognised extended key.
INSTANTIATE_TEST_SUITE_P(
    Table, KeyFiltering,
    ::testing::Values(
        ReadCase{"LetterA", CharacterKey('a'), "a", "a"},
        ReadCase{"CtrlC", CharacterKey(3), "\x03", "\x03"},
        ReadCase{"Backspace", CharacterKey(8), "\x08", "\x08"},
        ReadCase{"Enter", CharacterKey(13), "\r", "\r"},
        ReadCase{"Esc", CharacterKey(27), "\x1b", "\x1b"},
        ReadCase{"CtrlY", CharacterKey(25), "\x19", "\x19"},
        ReadCase{"Code255", CharacterKey(255), "\xff", "\xff"},
        ReadCase{"CharacterZero", CharacterKey(0), kNul, kNul},
        ReadCase{"CtrlLRepaintsInstead", CharacterKey(kCtrlL), "", ""},
        ReadCase{"Left", ExtendedKey(scan::kLeft), ExtendedKeyText(75), kNul},
        ReadCase{"Right", ExtendedKey(scan::kRight), ExtendedKeyText(77), kNul},
        ReadCase{"Home", ExtendedKey(scan::kHome), ExtendedKeyText(71), kNul},
        ReadCase{"End", ExtendedKey(scan::kEnd), ExtendedKeyText(79), kNul},
        ReadCase{"Ins", ExtendedKey(scan::kIns), ExtendedKeyText(82), kNul},
        ReadCase{"Del", ExtendedKey(scan::kDel), ExtendedKeyText(83), kNul},
        ReadCase{"CtrlLeft", ExtendedKey(scan::kCtrlLeft), ExtendedKeyText(115), kNul},
        ReadCase{"CtrlRight", ExtendedKey(scan::kCtrlRight), ExtendedKeyText(116), kNul},
        ReadCase{"F1", ExtendedKey(scan::kF1), ExtendedKeyText(59), kNul},
        ReadCase{"AltF10", ExtendedKey(113), ExtendedKeyText(113), kNul},
        ReadCase{"F12", ExtendedKey(134), ExtendedKeyText(134), kNul},
        ReadCase{"AltQ", ExtendedKey(16), ExtendedKeyText(16), kNul},
        ReadCase{"AltEquals", ExtendedKey(131), ExtendedKeyText(131), kNul},
        ReadCase{"ShiftTab", ExtendedKey(scan::kShiftTab), ExtendedKeyText(15), kNul},
        ReadCase{"Ctrl2", ExtendedKey(3), ExtendedKeyText(3), kNul},
        ReadCase{"CtrlPgUp", ExtendedKey(132), ExtendedKeyText(132), kNul},
        ReadCase{"KeypadCentre", ExtendedKey(scan::kKeypadCentre), "", ""},
        ReadCase{"CtrlUp", ExtendedKey(scan::kCtrlUp), "", ""},
        ReadCase{"CtrlDown", ExtendedKey(scan::kCtrlDown), "", ""},
        ReadCase{"AltEnter", ExtendedKey(28), "", ""}, ReadCase{"Scan0", ExtendedKey(0), "", ""},
        ReadCase{"Scan255", ExtendedKey(255), "", ""}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

// With no key ReadKey just polls: the sleep belongs to WaitKey and ShowAndSleepUntilInput, so
// neither the display nor the clock is touched.
TEST_F(ConsoleTest, ReadKeyWithNoKeyReturnsEmptyAtOnce) {
  EXPECT_EQ(console.ReadKey(), "");
  EXPECT_EQ(backend.Waits(), 0);
  EXPECT_EQ(backend.SnapshotsShown(), 0);
  EXPECT_EQ(Elapsed(), microseconds{0});
}

TEST_F(ConsoleTest, ReadKeyTakesOneKeyAtATime) {
  backend.Type({ExtendedKey(scan::kKeypadCentre), ExtendedKey(scan::kLeft), CharacterKey('x')});
  EXPECT_EQ(console.ReadKey(), "");  // the centre key, dropped
  // 'K' is code 75, the scan code of the Left key. The length is given because the text begins
  // with code 0.
  EXPECT_EQ(console.ReadKey(), Text("\0K", 2));
  EXPECT_EQ(console.ReadKey(), "x");
  EXPECT_EQ(console.ReadKey(), "");
}

TEST_F(ConsoleTest, ReadKeyNeverShowsNorWaits) {
  backend.TypeText("ab");
  console.PrintText("hello");
  console.ReadKey();
  console.ReadKey();
  // The third read finds no key, and even then "hello" stays unshown. A loop around ReadKey
  // therefore has to call ShowAndSleepUntilInput itself, or the operator sees nothing.
  console.ReadKey();
  EXPECT_EQ(backend.SnapshotsShown(), 0);
  EXPECT_EQ(backend.Waits(), 0);
}

// ---- Repaints: the whole screen again ------------------------------------------------------

TEST_F(ConsoleTest, CtrlLRepaintsWhatTheScreenHoldsNowAndNeverReachesTheProgram) {
  // Printed but never shown, so a repaint that merely repeated the last snapshot would fail the
  // comparison with the model below.
  console.PrintText("not shown yet");
  backend.Type({CharacterKey(kCtrlL), CharacterKey('a')});
  EXPECT_EQ(console.ReadKey(), "");
  EXPECT_EQ(backend.Repaints(), 1);
  EXPECT_EQ(backend.LastShown(), console.Screen().View());
  EXPECT_EQ(console.ReadKey(), "a");

  // While WaitKey waits, Ctrl+L repaints and the wait goes on.
  backend.Type({CharacterKey(kCtrlL), CharacterKey(kCtrlL), CharacterKey('b')});
  EXPECT_EQ(console.WaitKey(), "b");
  // One repaint from ReadKey and two from WaitKey. The snapshot count includes repaints, so equal
  // counts mean that no ordinary show took place.
  EXPECT_EQ(backend.Repaints(), 3);
  EXPECT_EQ(backend.SnapshotsShown(), 3);  // nothing but the repaints
}

// What makes the next snapshot shown one drawn whole: a bell, after which the program asks
// something, a clear, after which it draws a new screen, and the program's asking for it. The
// other operations change the
// snapshot only where they write.
struct RepaintCase {
  const char* name;
  std::function<void(Console&)> operation;
  // Whether the Flush after the operation must go through Repaint instead of Show.
  bool wholeNextSnapshot;
};

// GoogleTest finds this overload by the argument's type and uses it to name the row in its
// messages; without it the struct would be printed as raw bytes.
void PrintTo(const RepaintCase& c, std::ostream* out) {
  *out << c.name;
}

class NextSnapshot : public ::testing::TestWithParam<RepaintCase> {};

TEST_P(NextSnapshot, IsWholeOnlyAfterABellAClearOrARequest) {
  FakeBackend backend;
  Console console(backend);
  console.Flush();
  const int before = backend.Repaints();
  GetParam().operation(console);
  console.Flush();
  EXPECT_EQ(backend.Repaints() - before, GetParam().wholeNextSnapshot ? 1 : 0);
  EXPECT_EQ(backend.LastShown(), console.Screen().View());
  console.Flush();  // and only the next one
  EXPECT_EQ(backend.Repaints() - before, GetParam().wholeNextSnapshot ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, NextSnapshot,
    ::testing::Values(RepaintCase{"Beep", [](Console& c) { c.Beep(); }, true},
                      RepaintCase{"ClearScreen", [](Console& c) { c.ClearScreen(); }, true},
                      RepaintCase{"BeepThenTheQuestion",
                                  [](Console& c) {
                                    c.Beep();
                                    c.Locate(9, 14, 0);
                                    c.PrintLine("Please try again.");
                                  },
                                  true},
                      RepaintCase{"RepaintAtNextShow", [](Console& c) { c.RepaintAtNextShow(); },
                                  true},
                      RepaintCase{"PrintText", [](Console& c) { c.PrintText("x"); }, false},
                      RepaintCase{"PrintLine", [](Console& c) { c.PrintLine("x"); }, false},
                      RepaintCase{"SetColor", [](Console& c) { c.SetColor(14, 4); }, false},
                      RepaintCase{"Locate", [](Console& c) { c.Locate(5, 5, 1, 6, 7); }, false},
                      RepaintCase{"Tone", [](Console& c) { c.Tone(900, 1); }, false},
                      RepaintCase{"ReadKey", [](Console& c) { c.ReadKey(); }, false}),
    [](const ::testing::TestParamInfo<RepaintCase>& info) { return info.param.name; });

TEST_F(ConsoleTest, TheQuestionAfterABellIsDrawnWholeWhereItWaits) {
  console.Beep();
  console.PrintLine("Do you want to try again? (Y/N)");
  backend.TypeText("y");
  EXPECT_EQ(console.WaitKey(), "y");  // a key already there: nothing shown yet
  EXPECT_EQ(backend.Repaints(), 0);
  // The first answer was already queued, so the repaint is still due. This wait finds no key,
  // shows the screen and only then sleeps, where the fake throws; that order is why the repaint
  // can be counted after the exception.
  EXPECT_THROW(console.WaitKey(), OutOfKeys);
  EXPECT_EQ(backend.Repaints(), 1);
  EXPECT_EQ(backend.LastShown(), console.Screen().View());
}

// ---- WaitKey and the snapshots --------------------------------------------------------------

TEST_F(ConsoleTest, TheScreenShowsOnlyAtWaits) {
  console.SetColor(3, 1);
  // A clear marks the next show as a repaint but shows nothing itself, so the count further down
  // is still 0.
  console.ClearScreen();
  for (int row = 1; row <= 10; ++row) {
    console.Locate(row, 1);
    console.PrintText("line");
  }
  console.PrintLine("end");
  EXPECT_EQ(backend.SnapshotsShown(), 0);

  EXPECT_THROW(console.WaitKey(), OutOfKeys);  // no key: shows, then waits
  EXPECT_EQ(backend.SnapshotsShown(), 1);
  EXPECT_EQ(backend.LastShown(), console.Screen().View());
  // The last "line" fills columns 1 to 4 of row 10, and PrintLine goes on from the cursor, so
  // "end" starts in column 5.
  EXPECT_EQ(backend.LastShown().At(10, 1).code, 'l');
  EXPECT_EQ(backend.LastShown().At(10, 5).code, 'e');
}

// WaitKey polls before it shows. Keys typed ahead therefore pass through prompts without drawing
// them, and the text waits in the model for the next show.
TEST_F(ConsoleTest, WaitKeyWithAKeyQueuedShowsNothing) {
  backend.TypeText("y");
  console.PrintText("prompt");
  EXPECT_EQ(console.WaitKey(), "y");
  EXPECT_EQ(backend.SnapshotsShown(), 0);
  EXPECT_EQ(backend.Waits(), 0);
}

TEST_F(ConsoleTest, WaitKeyLeavesTheCursorAlone) {
  // Visible, with an unusual position and shape, so that a wait that moved or hid the cursor would
  // be noticed.
  console.Locate(6, 51, 1, 0, 7);
  backend.Type({ExtendedKey(scan::kLeft)});
  EXPECT_EQ(console.WaitKey(), kNul);
  EXPECT_EQ(console.CursorRow(), 6);
  EXPECT_EQ(console.CursorColumn(), 51);
  EXPECT_TRUE(console.Screen().View().cursorVisible);
}

TEST_F(ConsoleTest, WaitKeyLeftThenTheNextWaitKeyWaitsForANewKey) {
  backend.Type({ExtendedKey(scan::kLeft)});
  EXPECT_EQ(console.WaitKey(), kNul);
  // Had the first call kept the scan code 75 for later, this one would return 'K' instead of
  // running out of keys.
  EXPECT_THROW(console.WaitKey(), OutOfKeys);
}

TEST_F(ConsoleTest, WaitKeyOnlyUnknownKeysGoesOnWaiting) {
  backend.Type({ExtendedKey(scan::kKeypadCentre), ExtendedKey(scan::kCtrlUp)});
  EXPECT_THROW(console.WaitKey(), OutOfKeys);
  EXPECT_EQ(backend.KeysLeft(), 0u);
  // Both keys are dropped by polls in a row; the screen is shown once, when the third poll finds
  // nothing.
  EXPECT_EQ(backend.SnapshotsShown(), 1);
}

TEST_F(ConsoleTest, ShowAndSleepUntilInputShowsThenWaits) {
  console.PrintText("x");
  backend.TypeText("k");
  // This does not poll first: it shows and waits even with a key queued, and the wait then returns
  // at once. That is why a key loop calls ReadKey before it.
  console.ShowAndSleepUntilInput();
  EXPECT_EQ(backend.SnapshotsShown(), 1);
  EXPECT_EQ(backend.Waits(), 1);
  EXPECT_EQ(backend.LastShown().At(1, 1).code, 'x');
  EXPECT_EQ(console.ReadKey(), "k");  // the key is left for ReadKey
}

// ---- The limit on a wait for a key ----------------------------------------------------------

using std::chrono::seconds;

// A backend whose one key is typed at a given moment of its clock; before that, a wait with a
// deadline ends at the deadline.
class KeyLaterBackend : public FakeBackend {
 public:
  KeyLaterBackend(TimePoint at, std::uint8_t key) : at_(at), key_(key) {}
  // Types the key if its moment lies within the deadline, or if there is none: with a deadline of
  // 30 s, a key at 30 s is typed and the clock moves there, while a key at 31 s is not and the
  // base class moves the clock to 30 s. Once typed, the key is queued, so the base call returns
  // without using more time.
  void SleepUntilInput(std::optional<TimePoint> deadline) override {
    if (!typed_ && (!deadline || at_ <= *deadline)) {
      SleepUntil(at_);
      TypeText(std::string(1, static_cast<char>(key_)));
      typed_ = true;
    }
    FakeBackend::SleepUntilInput(deadline);
  }

 private:
  TimePoint at_;
  std::uint8_t key_;
  // Keeps the key from being typed again at a later wait, which would then never run into its
  // limit.
  bool typed_ = false;
};

// When a key comes, and what the wait then gives: the key, or the end for want of one.
TEST(KeyWaitLimit, EndsTheWaitOnlyWhenNoKeyCameInTime) {
  const struct {
    const char* name;
    seconds keyAt;
    bool editorLoop;  // ReadKey and ShowAndSleepUntilInput, as the editor waits, instead of WaitKey
    bool keyTaken;
  } cases[] = {
      {"key just in time", seconds{30}, false, true},
      {"key a second late", seconds{31}, false, false},
      {"no key for an hour", seconds{3600}, false, false},
      {"editor: key in time", seconds{29}, true, true},
      {"editor: key too late", seconds{45}, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new backend and console for each row, so that the clock starts at TimePoint{} and keyAt is
    // also the moment on the clock.
    KeyLaterBackend backend(TimePoint{} + c.keyAt, 'k');
    Console console(backend);
    console.LimitKeyWaits(seconds{30});
    // Both ways of waiting have to keep the limit: WaitKey's own loop, and a loop outside the
    // console that polls with ReadKey and sleeps in between.
    const auto key = [&]() -> Text {
      if (!c.editorLoop) return console.WaitKey();
      for (;;) {
        if (Text k = console.ReadKey(); !k.empty()) return k;
        console.ShowAndSleepUntilInput();
      }
    };
    if (c.keyTaken) {
      EXPECT_EQ(key(), "k");
      // The row at exactly 30 s passes because the loop polls again after the sleep, before the
      // clock is compared with the deadline. Checking the deadline first would lose that key.
      EXPECT_EQ(backend.Now(), TimePoint{} + c.keyAt);
      continue;
    }
    try {
      key();
      ADD_FAILURE() << "a key came after the limit";
    } catch (const InputEnded& ended) {
      EXPECT_EQ(ended.cause, InputEnded::Cause::NoKeyInTime);
      // The sleep stops at the deadline, the next poll finds nothing, and the following check
      // throws with the clock at 30 s, however much later the key would have come.
      EXPECT_EQ(backend.Now(), TimePoint{} + seconds{30}) << "ended at another time";
      EXPECT_GE(backend.SnapshotsShown(), 1) << "the screen was not shown while waiting";
    }
  }
}

// The count begins at the first wait after a key: the time the program takes between keys
// (a tone, a pause) is not the operator's.
TEST(KeyWaitLimit, CountsFromTheFirstWaitAfterTheLastKey) {
  FakeBackend backend;
  Console console(backend);
  console.LimitKeyWaits(seconds{10});
  backend.TypeText("a");
  EXPECT_EQ(console.WaitKey(), "a");
  // Longer than the limit. A count that ran from the key would end the next wait at once; counted
  // from that wait, it ends at 35 s.
  backend.Advance(seconds{25});
  const TimePoint waitStarts = backend.Now();
  EXPECT_THROW(console.WaitKey(), InputEnded);
  EXPECT_EQ(backend.Now(), waitStarts + seconds{10});
}

TEST(KeyWaitLimit, EachKeyStartsTheCountAfresh) {
  KeyLaterBackend backend(TimePoint{} + seconds{20}, 'k');
  Console console(backend);
  console.LimitKeyWaits(seconds{30});
  EXPECT_EQ(console.WaitKey(), "k");
  EXPECT_THROW(console.WaitKey(), InputEnded);
  // The key at 20 s clears the old start, so the second wait counts from 20 s and ends at 50 s.
  // Without the reset it would end at 30 s.
  EXPECT_EQ(backend.Now(), TimePoint{} + seconds{50});
}

TEST(KeyWaitLimit, WithoutOneAWaitLastsAsLongAsItMust) {
  FakeBackend backend;
  Console console(backend);
  EXPECT_THROW(console.WaitKey(), OutOfKeys) << "the fake's way of saying: waits for ever";
  // No limit means no deadline for the backend, so the fake throws without moving its clock.
  EXPECT_EQ(backend.Now(), TimePoint{});
}

TEST_F(ConsoleTest, FlushShowsTheScreen) {
  console.SetColor(14, 4);
  console.ClearScreen();
  console.Flush();
  EXPECT_EQ(backend.SnapshotsShown(), 1);
  EXPECT_EQ(backend.LastShown(), console.Screen().View());
  // The bottom right cell shows that the clear reached the end of the screen with the colours set
  // just before it.
  EXPECT_EQ(backend.LastShown().At(25, 80).attribute, MakeAttribute(14, 4, false));
}

// The pause shows what the program wrote, then waits the whole duration whatever is typed;
// the keys typed wait for the reads after it.
TEST_F(ConsoleTest, PauseShowsTheScreenThenWaitsAndLeavesTheKeysTypedAhead) {
  console.SetColor(14, 4);
  console.ClearScreen();
  console.PrintText("read me");
  backend.TypeText("xy");
  // The console sleeps until a moment here, not until input, so the two keys already queued do not
  // cut the pause short.
  console.Pause(std::chrono::milliseconds(500));
  EXPECT_EQ(Elapsed(), std::chrono::milliseconds(500));
  EXPECT_EQ(backend.SnapshotsShown(), 1);
  EXPECT_EQ(backend.Repaints(), 1) << "after a clear the screen is drawn whole";
  EXPECT_EQ(backend.LastShown(), console.Screen().View());
  EXPECT_EQ(backend.KeysLeft(), 2U);
  EXPECT_EQ(console.ReadKey(), "x");
}

TEST_F(ConsoleTest, ScreenOperationsReachTheModel) {
  console.SetColor(14);
  // Two cells are left in this row and "abc" needs three. The text moves to row 4 as a whole
  // instead of being split, which leaves the cursor in column 4.
  console.Locate(3, 79);
  console.PrintText("abc");
  EXPECT_EQ(console.Screen().ForegroundNumber(), 14);
  EXPECT_EQ(console.Screen().BackgroundNumber(), 0);
  EXPECT_EQ(console.CursorRow(), 4);
  EXPECT_EQ(console.CursorColumn(), 4);
  EXPECT_EQ(console.Screen().View().At(4, 1).code, 'a');
  // The model raises these failures and Console lets them through as they are.
  EXPECT_THROW(console.Locate(26, 1), Failure);
  EXPECT_THROW(console.SetColor(32), Failure);
}

// ---- HandBack -------------------------------------------------------------------------------

TEST_F(ConsoleTest, HandBackShowsTheCursorWithTheStartUpShape) {
  // Hidden and with another shape, so that HandBack has to change the visibility and both shape
  // lines. It passes no row or column, which is why the position must survive.
  console.Locate(11, 51, 0, 0, 12);
  console.HandBack();
  EXPECT_EQ(backend.SnapshotsShown(), 1);
  const Snapshot& shown = backend.LastShown();
  EXPECT_TRUE(shown.cursorVisible);
  EXPECT_EQ(shown.shapeStart, 7);  // hidden at start-up: 7 to 7
  EXPECT_EQ(shown.shapeStop, 7);
  EXPECT_EQ(shown.cursorRow, 11);  // stays where it is
  EXPECT_EQ(shown.cursorColumn, 51);
}

// ---- Tone and Beep --------------------------------------------------------------------------

TEST_F(ConsoleTest, SecondRefusalToneWaitsForTheFirst) {
  console.PrintText("typed");
  console.Tone(900, 1);
  backend.Advance(microseconds{10000});
  // The first tone runs to 56,642 µs and the clock stands at 10,000, so this call sleeps the
  // remaining 46,642 µs before it starts its own tone.
  console.Tone(900, 1);
  EXPECT_EQ(Elapsed(), kRefusalLength);  // about 56.6 ms after the first started
  ASSERT_EQ(backend.Sounds().size(), 2u);
  EXPECT_EQ(backend.Sounds()[1].kind, Kind::Tone);
  EXPECT_EQ(backend.Sounds()[1].at - TimePoint{}, kRefusalLength);
  EXPECT_EQ(backend.SnapshotsShown(), 1);  // the screen is shown before the wait
  EXPECT_EQ(backend.LastShown().At(1, 1).code, 't');
}

// The backend's own refusal (a burst beyond the type-ahead) sounds as long as the editor's.
TEST_F(ConsoleTest, TheRefusalToneIs900HzForOneTickAndItsLengthIsTheOneToneSounds) {
  console.Tone(kRefusalFrequency, kRefusalDuration);
  ASSERT_EQ(backend.Sounds().size(), 1u);
  EXPECT_EQ(backend.Sounds()[0].frequency, 900);
  EXPECT_EQ(backend.Sounds()[0].length, kRefusalLength);
  EXPECT_EQ(RefusalToneLength(), kRefusalLength);
}

TEST_F(ConsoleTest, ToneAfterTheFirstHasEndedDoesNotWait) {
  console.Tone(900, 1);
  // Past the end of the first tone at 56,642 µs. The console notices this by the clock when the
  // next tone is asked for, and so neither shows nor sleeps.
  backend.Advance(microseconds{100000});
  console.Tone(900, 1);
  EXPECT_EQ(Elapsed(), microseconds{100000});
  EXPECT_EQ(backend.SnapshotsShown(), 0);
}

TEST_F(ConsoleTest, BeepWithoutAToneRingsAtOnce) {
  console.Beep();
  ASSERT_EQ(backend.Sounds().size(), 1u);
  EXPECT_EQ(backend.Sounds()[0].kind, Kind::Bell);
  EXPECT_EQ(Elapsed(), microseconds{0});
  // The bell leaves a repaint due but does not show the screen itself.
  EXPECT_EQ(backend.SnapshotsShown(), 0);
}

TEST_F(ConsoleTest, DurationZeroSilencesWhateverTheFrequency) {
  console.Tone(900, 1);
  backend.Advance(microseconds{1000});
  // A frequency of 5 fails with a duration of 1, being below 37. Duration zero returns before that
  // check and before the wait, so the running tone is cut off at 1,000 µs.
  console.Tone(5, 0);  // the frequency is not looked at
  ASSERT_EQ(backend.Sounds().size(), 2u);
  EXPECT_EQ(backend.Sounds()[1].kind, Kind::Stop);
  // Nothing sounds any more: the next tone starts at once.
  console.Tone(900, 1);
  EXPECT_EQ(Elapsed(), microseconds{1000});
  EXPECT_EQ(backend.Sounds().size(), 3u);
}

// A silent tone only takes the speaker's time: a duration of zero then ends that time, and
// there is nothing to stop.
TEST_F(ConsoleTest, DurationZeroAfterASilentToneStopsNothing) {
  console.Tone(0, 1);
  backend.Advance(microseconds{1000});
  console.Tone(900, 0);
  EXPECT_TRUE(backend.Sounds().empty()) << "a stop went to a speaker that was silent";
  console.Tone(900, 1);
  // Had the silent tone still held the speaker, this one would have waited until 56,642 µs.
  EXPECT_EQ(Elapsed(), microseconds{1000});
  EXPECT_EQ(backend.Sounds().size(), 1u);
}

// One call on a quiet speaker: the tone it starts, if any, at once and with nothing shown; and
// how long the speaker is then taken, which the next bell waits out.
struct ToneCase {
  const char* name;
  int frequency;
  float duration;
  bool sounds;
  // Bounds, because a length is rounded to whole microseconds once: twice a rounded length can be
  // a microsecond away from the rounded double.
  microseconds shortest, longest;  // of the tone started
  microseconds silentFor;          // without a tone: how long the speaker is taken
};

void PrintTo(const ToneCase& c, std::ostream* out) {
  *out << c.name;
}

// Takes the parameter through WithParamInterface because ConsoleTest already derives from
// GoogleTest's Test; TestWithParam would bring in a second copy of that base.
class ToneCall : public ConsoleTest, public ::testing::WithParamInterface<ToneCase> {};

TEST_P(ToneCall, StartsAtOnceAndTakesTheSpeakerForItsLength) {
  const ToneCase& c = GetParam();
  console.Tone(c.frequency, c.duration);
  EXPECT_EQ(Elapsed(), microseconds{0});
  EXPECT_EQ(backend.SnapshotsShown(), 0);
  if (c.sounds) {
    // An assertion that ends the test, since the lines below index the list.
    ASSERT_EQ(backend.Sounds().size(), 1u);
    EXPECT_EQ(backend.Sounds()[0].kind, Kind::Tone);
    EXPECT_EQ(backend.Sounds()[0].frequency, c.frequency);
    EXPECT_GE(backend.Sounds()[0].length, c.shortest);
    EXPECT_LE(backend.Sounds()[0].length, c.longest);
  } else {
    EXPECT_TRUE(backend.Sounds().empty());
  }
  const microseconds taken = c.sounds ? backend.Sounds()[0].length : c.silentFor;
  // The end of a tone is private to the console, so the bell serves as a probe: it waits for the
  // speaker, and the moment it rings tells how long the speaker was taken.
  console.Beep();
  ASSERT_FALSE(backend.Sounds().empty());
  EXPECT_EQ(backend.Sounds().back().kind, Kind::Bell);
  EXPECT_EQ(backend.Sounds().back().at - TimePoint{}, taken);
  // The screen is shown before a wait for the speaker, and only then.
  EXPECT_EQ(backend.SnapshotsShown(), taken > microseconds{0} ? 1 : 0);
}

// round(65535.4 * 22) units of 1.5 / 582.6 s: over an hour.
constexpr microseconds kOverAnHour = std::chrono::minutes(60) + microseconds{1};

// The upper limit is checked on the rounded duration, the length is computed from the unrounded
// one: 65535.4 rounds to 65535 and is accepted, then gives 1,441,779 units, about 3,712 s. The
// duration of 0.02 gives 0.44 units, which rounds to none, so the call returns before it takes the
// speaker.
INSTANTIATE_TEST_SUITE_P(
    Table, ToneCall,
    ::testing::Values(
        ToneCase{"RefusalTone", 900, 1, true, kRefusalLength, kRefusalLength, {}},
        ToneCase{"Frequency37Sounds", 37, 1, true, kRefusalLength, kRefusalLength, {}},
        ToneCase{"DurationTwoLastsTwiceAsLong",
                 440,
                 2,
                 true,
                 2 * kRefusalLength - microseconds{1},
                 2 * kRefusalLength + microseconds{1},
                 {}},
        ToneCase{"Duration65535Point4RoundsTo65535",
                 900,
                 65535.4f,
                 true,
                 kOverAnHour,
                 microseconds::max(),
                 {}},
        // round(0.02 * 22) = 0 units: nothing sounds, and nothing takes the speaker.
        ToneCase{"DurationRoundingToZeroUnitsSoundsNothing", 900, 0.02f, false, {}, {}, {}},
        // The frequency is not looked at when nothing sounds.
        ToneCase{"DurationZeroWithNothingSoundingDoesNothing", -5, 0, false, {}, {}, {}},
        ToneCase{"FrequencyZeroSoundsNothingButTakesItsTime", 0, 1, false, {}, {}, kRefusalLength}),
    [](const ::testing::TestParamInfo<ToneCase>& test) { return test.param.name; });

// A call that fails: on a quiet speaker, or after a refusal tone, whose end a bad frequency
// is found only after, while a bad duration is found before the wait.
struct ToneFailureCase {
  const char* name;
  bool afterATone;
  int frequency;
  float duration;
  // Zero when the call fails before waiting; the length of the first tone when the fault is found
  // after the wait.
  microseconds failsAt;
};

void PrintTo(const ToneFailureCase& c, std::ostream* out) {
  *out << c.name;
}

class ToneFailure : public ConsoleTest, public ::testing::WithParamInterface<ToneFailureCase> {};

TEST_P(ToneFailure, FailsAndSoundsNothing) {
  const ToneFailureCase& c = GetParam();
  if (c.afterATone) console.Tone(900, 1);
  // Counted after the first tone, so that the comparison covers the failing call alone. That call
  // must not stop a tone either.
  const std::size_t before = backend.Sounds().size();
  ExpectFailure([&] { console.Tone(c.frequency, c.duration); });
  EXPECT_EQ(Elapsed(), c.failsAt);
  EXPECT_EQ(backend.Sounds().size(), before) << "the failing call sounded or stopped a tone";
}

// The rows sit at the edges: 36 is one below the lowest frequency, and 65535.6 rounds to 65536,
// one above the longest duration. The last three run after a tone and fix the order of the checks,
// duration first, then the wait, then the frequency; swapping them would change when the call
// fails.
INSTANTIATE_TEST_SUITE_P(
    Table, ToneFailure,
    ::testing::Values(ToneFailureCase{"Frequency36", false, 36, 1, {}},
                      ToneFailureCase{"Frequency1", false, 1, 1, {}},
                      ToneFailureCase{"FrequencyNegative", false, -1, 1, {}},
                      ToneFailureCase{"DurationNegative", false, 900, -0.5f, {}},
                      ToneFailureCase{"DurationRoundingTo65536", false, 900, 65535.6f, {}},
                      ToneFailureCase{"Duration70000", false, 900, 70000, {}},
                      ToneFailureCase{"BadFrequencyIsFoundAfterTheWait", true, 20, 1,
                                      kRefusalLength},
                      ToneFailureCase{"NegativeDurationFailsBeforeTheWait", true, 900, -1, {}},
                      ToneFailureCase{"DurationTooLongFailsBeforeTheWait", true, 900, 65536, {}}),
    [](const ::testing::TestParamInfo<ToneFailureCase>& test) { return test.param.name; });

// ---- Stepping aside -------------------------------------------------------------------------

// A watch that comes due at its n-th look (never with 0), and counts its looks and stops.
struct CountedWatch : StepAsideWatch {
  bool Due() override { return ++looks == dueAtLook; }
  void Stop() override { ++stops; }
  int dueAtLook = 0;
  int looks = 0;
  int stops = 0;
};

// A keyboard on which a key comes only after the program has slept for it `sleepsPerKey` times.
class SlowKeyboard : public FakeBackend {
 public:
  std::optional<KeyEvent> PollKey() override {
    if (sleeps_ < sleepsPerKey) return std::nullopt;
    sleeps_ = 0;
    return FakeBackend::PollKey();
  }
  void SleepUntilInput(std::optional<TimePoint> deadline) override {
    ++sleeps_;
    FakeBackend::SleepUntilInput(deadline);
  }
  int sleepsPerKey = 3;

 private:
  int sleeps_ = 0;
};

// The watch is asked before each sleep, and before anything is shown: a form already due is
// never drawn; one that comes due between two sleeps ends the wait there.
TEST(StepAside, TheWatchIsAskedBeforeEachSleepUntilItIsDue) {
  for (const int dueAt : {1, 2, 3}) {
    SlowKeyboard backend;
    Console console(backend);
    CountedWatch watch;
    watch.dueAtLook = dueAt;
    console.StepAsideUntilFirstKey(watch);
    backend.TypeText("a");
    EXPECT_THROW(console.WaitKey(), SteppedAside) << "due at look " << dueAt;
    EXPECT_EQ(watch.looks, dueAt);
    EXPECT_EQ(backend.Waits(), dueAt - 1);
    EXPECT_EQ(backend.SnapshotsShown(), dueAt - 1);
    EXPECT_EQ(watch.stops, 0);
  }
}

// The first key, any key, stops the watch for good: later waits never ask it, though it would
// be due.
TEST(StepAside, TheFirstKeyStopsTheWatch) {
  SlowKeyboard backend;
  Console console(backend);
  CountedWatch watch;
  watch.dueAtLook = 4;
  console.StepAsideUntilFirstKey(watch);
  backend.Type({ExtendedKey(1), CharacterKey('b'), CharacterKey('c')});  // 1: a dropped key
  EXPECT_EQ(console.WaitKey(), "b");
  EXPECT_EQ(watch.looks, 3);
  EXPECT_EQ(watch.stops, 1);
  EXPECT_EQ(console.WaitKey(), "c");
  EXPECT_EQ(watch.looks, 3);
  EXPECT_EQ(watch.stops, 1);
}

// ReadKey's loops sleep through ShowAndSleepUntilInput, which asks the watch too.
TEST(StepAside, TheKeyLoopsSleepAskingTheWatch) {
  FakeBackend backend;
  Console console(backend);
  CountedWatch watch;
  watch.dueAtLook = 1;
  console.StepAsideUntilFirstKey(watch);
  EXPECT_EQ(console.ReadKey(), "");
  EXPECT_THROW(console.ShowAndSleepUntilInput(), SteppedAside);
  EXPECT_EQ(backend.Waits(), 0);
}

}  // namespace
}  // namespace halvoren
