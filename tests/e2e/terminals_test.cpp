// The whole program under the terminals people run it in: each terminal's own key sequences
// drive the main scenario, and each gets only the output it understands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/fake_clock_log.hpp"
#include "tests/e2e/halvoren_launch.hpp"
#include "tests/e2e/program_screens.hpp"
#include "tests/e2e/sent_sequences.hpp"
#include "tests/e2e/vterm_session.hpp"

namespace halvoren::e2e {
namespace {

enum class CursorKind { Decscusr, LinuxConsole, VeryVisible, None };

// What the terminal sends for the keys of the scenario.
struct KeyBytes {
  const char* home;
  const char* end;
  const char* left;
  const char* right;
  const char* del;
  // None where the terminal sends Ctrl+arrows as plain arrows (the Linux console).
  const char* ctrlLeft;
  const char* ctrlRight;
  const char* f1;
};

// A terminal people run the program in: its TERM and locale, the bytes of its keys, and what
// it understands of the output.
struct TerminalProfile {
  const char* name;
  const char* term;
  bool utf8;  // the locale's codeset; false runs under LANG=C and LC_ALL=C
  KeyBytes keys;
  CursorKind cursor;
  bool backColorErase;
  const char* colorterm = nullptr;  // COLORTERM, where the terminal sets it
  bool directColour = false;        // it gets the PC's colours as red, green and blue
};

constexpr KeyBytes kXtermKeys{"\x1b[H",  "\x1b[F",    "\x1b[D",    "\x1b[C",
                              "\x1b[3~", "\x1b[1;5D", "\x1b[1;5C", "\x1bOP"};
constexpr KeyBytes kTmuxKeys{"\x1b[1~", "\x1b[4~",   "\x1b[D",    "\x1b[C",
                             "\x1b[3~", "\x1b[1;5D", "\x1b[1;5C", "\x1bOP"};
// screen passes modified keys through in the outer terminal's (here xterm's) encoding.
constexpr KeyBytes kScreenKeys = kTmuxKeys;
constexpr KeyBytes kLinuxKeys{"\x1b[1~", "\x1b[4~", "\x1b[D", "\x1b[C",
                              "\x1b[3~", nullptr,   nullptr,  "\x1b[[A"};
constexpr KeyBytes kRxvtKeys{"\x1b[7~", "\x1b[8~", "\x1b[D", "\x1b[C",
                             "\x1b[3~", "\x1bOd",  "\x1bOc", "\x1b[11~"};

const TerminalProfile kXterm{.name = "Xterm",
                             .term = "xterm-256color",
                             .utf8 = true,
                             .keys = kXtermKeys,
                             .cursor = CursorKind::Decscusr,
                             .backColorErase = true};
// tmux erases with the background colour (tmux 3.3a, tried), whatever its terminfo says.
const TerminalProfile kTmux{.name = "Tmux",
                            .term = "tmux-256color",
                            .utf8 = true,
                            .keys = kTmuxKeys,
                            .cursor = CursorKind::Decscusr,
                            .backColorErase = true};
const TerminalProfile kScreen{.name = "Screen",
                              .term = "screen",
                              .utf8 = true,
                              .keys = kScreenKeys,
                              .cursor = CursorKind::VeryVisible,
                              .backColorErase = false};
const TerminalProfile kLinux{.name = "LinuxConsole",
                             .term = "linux",
                             .utf8 = true,
                             .keys = kLinuxKeys,
                             .cursor = CursorKind::LinuxConsole,
                             .backColorErase = true};
const TerminalProfile kRxvt{.name = "RxvtUnicode",
                            .term = "rxvt-unicode",
                            .utf8 = true,
                            .keys = kRxvtKeys,
                            .cursor = CursorKind::Decscusr,
                            .backColorErase = true};
const TerminalProfile kXtermTrueColour{.name = "XtermTrueColour",
                                       .term = "xterm-256color",
                                       .utf8 = true,
                                       .keys = kXtermKeys,
                                       .cursor = CursorKind::Decscusr,
                                       .backColorErase = true,
                                       .colorterm = "truecolor",
                                       .directColour = true};
// kitty over ssh, where COLORTERM is not passed on: its TERM says it.
const TerminalProfile kKitty{.name = "Kitty",
                             .term = "xterm-kitty",
                             .utf8 = true,
                             .keys = kXtermKeys,
                             .cursor = CursorKind::Decscusr,
                             .backColorErase = true,
                             .directColour = true};
// GNU screen started from a terminal that set COLORTERM, which screen passes on.
const TerminalProfile kScreenInTrueColour{.name = "ScreenInTrueColour",
                                          .term = "screen",
                                          .utf8 = true,
                                          .keys = kScreenKeys,
                                          .cursor = CursorKind::VeryVisible,
                                          .backColorErase = false,
                                          .colorterm = "truecolor"};
// A VT220 (its Find, Select and Remove keys, PF1), in a locale without UTF-8: DEC's own
// sequences only, no erase in colour, one cursor shape.
constexpr KeyBytes kVt220Keys{"\x1b[1~", "\x1b[4~", "\x1b[D", "\x1b[C",
                              "\x1b[3~", nullptr,   nullptr,  "\x1bOP"};
const TerminalProfile kVt220{.name = "Vt220",
                             .term = "vt220",
                             .utf8 = false,
                             .keys = kVt220Keys,
                             .cursor = CursorKind::None,
                             .backColorErase = false};
const TerminalProfile kXtermNotUtf8{.name = "XtermNotUtf8",
                                    .term = "xterm-256color",
                                    .utf8 = false,
                                    .keys = kXtermKeys,
                                    .cursor = CursorKind::Decscusr,
                                    .backColorErase = true};

void PrintTo(const TerminalProfile& t, std::ostream* out) {
  *out << "TERM=" << t.term << (t.colorterm ? std::string(" COLORTERM=") + t.colorterm : "")
       << (t.utf8 ? " UTF-8" : " LANG=C");
}

// 12-22-2026 10:30:00 UTC, a time the date and time steps accept as it is.
const std::time_t kClockStart = UtcEpoch(2026, 12, 22, 10, 30, 0);
constexpr const char* kPrefilledDate = "12-22-2026";
constexpr const char* kPrefilledTime = "10:30";

// The date edit, step by step from the prefill with the cursor after it. Every key moves the
// cursor or changes the text somewhere only it can, so a key read wrongly shows in the field:
//   Home, Right Right, Del, space   "12 22-2026", after the first space
//   End, Left x5, Del, space        "12 22 2026", after the second space
//   Ctrl+Left                       on the day's first digit (the word start left of it)
//   Ctrl+Right                      on the year's first digit (the next word start)
//   Left Left, Del, 4               "12 24 2026"
// Parts separated by spaces set the same date as with dashes.
std::vector<std::string> DateEdit(const KeyBytes& k) {
  std::vector<std::string> keys = {k.home, k.right, k.right, k.del, " ", k.end};
  for (int i = 0; i < 5; ++i) keys.push_back(k.left);
  keys.insert(keys.end(), {k.del, " "});
  // Without Ctrl+arrows (the Linux console sends them as plain arrows) three arrows each make
  // the same moves.
  if (k.ctrlLeft) {
    keys.push_back(k.ctrlLeft);
  } else {
    keys.insert(keys.end(), 3, k.left);
  }
  if (k.ctrlRight) {
    keys.push_back(k.ctrlRight);
  } else {
    keys.insert(keys.end(), 3, k.right);
  }
  keys.insert(keys.end(), {k.left, k.left, k.del, "4"});
  return keys;
}
constexpr const char* kEditedDate = "12 24 2026";
constexpr const char* kCtrlY = "\x19";
constexpr const char* kTypedTime = "14:45";

// The frames in single lines where the locale has no UTF-8.
ExpectedScreen AsShownBy(const TerminalProfile& t, ExpectedScreen screen) {
  return t.utf8 ? screen : InSingleLines(std::move(screen));
}

std::string FieldText(const VtermSession& s, int row, int width) {
  std::string text;
  for (int column = kFieldColumn; column < kFieldColumn + width; ++column) {
    text += testing::Utf8(s.CellAt(row, column).character);
  }
  return text;
}

class OnTerminal : public ::testing::TestWithParam<TerminalProfile> {
 protected:
  VtermSession::Options Launch() const {
    HalvorenLaunch launch;
    launch.program = HALVOREN_EXECUTABLE;
    launch.fakeClock = HALVOREN_FAKE_CLOCK_LIBRARY;
    launch.clockStart = kClockStart;
    launch.term = GetParam().term;
    if (GetParam().colorterm) launch.colorterm = GetParam().colorterm;
    VtermSession::Options options = Options(launch, log_);
    if (!GetParam().utf8) {
      // Later entries win over the launch's UTF-8 locale.
      options.launch.environment.insert(options.launch.environment.end(),
                                        {{"LANG", "C"}, {"LC_ALL", "C"}});
    }
    return options;
  }

  // Types one key and waits until the program has taken it and waits for the next.
  void Press(const std::string& key) {
    s_.SendKeys(key);
    ASSERT_TRUE(s_.WaitUntilIdle()) << "the program did not go back to waiting after a key";
    s_.Pump();  // the update it wrote before it went to sleep
  }

  ::testing::AssertionResult Shows(const ExpectedScreen& expected) {
    const ExpectedScreen want = AsShownBy(GetParam(), expected);
    s_.WaitFor([&] { return Differences(s_.Screen(), want).empty(); });
    const auto differences = Differences(s_.Screen(), want);
    if (differences.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << Joined(differences) << ScreenText(s_.Screen());
  }

  // Confirms an edited date and a typed time, and finishes with a key. Every step is checked
  // on the screen before the next key.
  void RunMainScenario() {
    ASSERT_TRUE(Shows(DateStepScreen(kPrefilledDate)));
    ASSERT_TRUE(s_.WaitFor([&] { return s_.Cursor().visible; }));
    EXPECT_EQ(s_.Cursor().row, kFieldRow);
    EXPECT_EQ(s_.Cursor().column, kFieldColumn + 10);

    for (const std::string& key : DateEdit(GetParam().keys)) {
      ASSERT_NO_FATAL_FAILURE(Press(key));
    }
    ASSERT_EQ(FieldText(s_, kFieldRow, 10), kEditedDate);
    s_.SendKeys("\r");
    ASSERT_TRUE(Shows(TimeStepScreen(kEditedDate, kPrefilledTime)));

    ASSERT_NO_FATAL_FAILURE(Press(kCtrlY));
    for (char c : std::string(kTypedTime)) ASSERT_NO_FATAL_FAILURE(Press(std::string(1, c)));
    ASSERT_NO_FATAL_FAILURE(Press("\r"));
    ASSERT_TRUE(Shows(TimeStepScreen(kEditedDate, kTypedTime)));

    s_.SendKeys(GetParam().keys.f1);
    ASSERT_TRUE(s_.WaitForExit());
    ASSERT_TRUE(s_.Ended()->exited) << "ended by signal " << s_.Ended()->signal;
    EXPECT_EQ(s_.Ended()->code, 0);
    EXPECT_TRUE(Shows(BlankScreen(3, 1)));
  }

  std::vector<CsiSequence> Sent(bool (*kind)(const CsiSequence&)) const {
    std::vector<CsiSequence> found;
    for (const auto& s : CsiSequences(s_.RawOutput())) {
      if (kind(s)) found.push_back(s);
    }
    return found;
  }

  FakeClockLog log_;
  VtermSession s_{Launch()};
};

TEST_P(OnTerminal, ConfirmsTheEditedDateAndTheTypedTime) {
  ASSERT_NO_FATAL_FAILURE(RunMainScenario());
  const auto sets = log_.Sets();
  ASSERT_EQ(sets.size(), 2u) << log_.Contents();
  EXPECT_EQ(UtcText(sets[0].time).substr(0, 10), "2026-12-24") << log_.Contents();
  EXPECT_EQ(UtcText(sets[1].time).substr(0, 19), "2026-12-24 14:45:00") << log_.Contents();
}

TEST_P(OnTerminal, GetsOnlyTheCursorShapeSequencesItKnows) {
  ASSERT_NO_FATAL_FAILURE(RunMainScenario());
  const auto styles = Sent(IsCursorStyle);
  const auto linuxSizes = Sent(IsLinuxCursorSize);
  switch (GetParam().cursor) {
    case CursorKind::Decscusr:
      // The insert shape of the editor, a thin cursor at the bottom: a blinking underline.
      EXPECT_TRUE(std::any_of(styles.begin(), styles.end(),
                              [](const auto& s) { return s.parameters == "3"; }))
          << styles.size() << " cursor styles sent";
      EXPECT_TRUE(linuxSizes.empty());
      break;
    case CursorKind::LinuxConsole:
      // Old kernels end DECSCUSR at its space and print the "q".
      EXPECT_TRUE(styles.empty());
      EXPECT_TRUE(std::any_of(linuxSizes.begin(), linuxSizes.end(),
                              [](const auto& s) { return s.parameters == "?3"; }))
          << linuxSizes.size() << " cursor sizes sent";
      break;
    case CursorKind::VeryVisible:
      // The insert shape: screen's normal cursor, the outer terminal's own.
      EXPECT_NE(s_.RawOutput().find("\x1b[34h"), std::string::npos);
      EXPECT_TRUE(styles.empty());
      EXPECT_TRUE(linuxSizes.empty());
      break;
    case CursorKind::None:
      EXPECT_TRUE(styles.empty());
      EXPECT_TRUE(linuxSizes.empty());
      EXPECT_EQ(s_.RawOutput().find("\x1b[34"), std::string::npos);
      break;
  }
}

TEST_P(OnTerminal, ShowsTheCursorWhereAndAsTheEditorSetsIt) {
  ASSERT_TRUE(Shows(DateStepScreen(kPrefilledDate)));
  ASSERT_TRUE(s_.WaitFor([&] { return s_.Cursor().visible; }));
  if (GetParam().cursor == CursorKind::Decscusr) {
    EXPECT_EQ(s_.Cursor().shape, testing::CursorShape::Underline);
  }
  ASSERT_NO_FATAL_FAILURE(Press(GetParam().keys.home));
  EXPECT_EQ(s_.Cursor().row, kFieldRow);
  EXPECT_EQ(s_.Cursor().column, kFieldColumn);
}

TEST_P(OnTerminal, DrawsFramesWithTheGlyphsTheLocaleHas) {
  ASSERT_NO_FATAL_FAILURE(RunMainScenario());
  const std::string& raw = s_.RawOutput();
  const std::string drawn = LineDrawingCharacters(raw);
  const bool eightBit = std::any_of(raw.begin(), raw.end(),
                                    [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  if (GetParam().utf8) {
    EXPECT_EQ(drawn, "") << "line drawing on a UTF-8 terminal";
    EXPECT_NE(raw.find("╔"), std::string::npos);
    return;
  }
  EXPECT_FALSE(eightBit) << "bytes above ASCII sent to a terminal without UTF-8";
  EXPECT_NE(raw.find("\x1b)0\x0e"), std::string::npos);
  for (char piece : std::string("qxlkmj")) {
    EXPECT_NE(drawn.find(piece), std::string::npos) << "no '" << piece << "' drawn";
  }
  EXPECT_EQ(drawn.find_first_not_of("qxlkmj"), std::string::npos) << "in line drawing: " << drawn;
}

// Every cell in the PC's colours, and every colour in the form the terminal takes: as red, green
// and blue where it says it takes them, else as palette numbers.
TEST_P(OnTerminal, GetsThePcsColoursInTheFormItTakes) {
  ASSERT_TRUE(Shows(DateStepScreen(kPrefilledDate)));
  for (int row = 1; row <= kProgramRows; ++row) {
    for (int column = 1; column <= kProgramColumns; ++column) {
      const testing::ScreenCell cell = s_.CellAt(row, column);
      ASSERT_EQ(cell.background == testing::kDirectColor, GetParam().directColour)
          << "row " << row << " column " << column;
      if (cell.character != U' ') {
        ASSERT_EQ(cell.foreground == testing::kDirectColor, GetParam().directColour)
            << "row " << row << " column " << column;
      }
    }
  }
  const std::string& raw = s_.RawOutput();
  EXPECT_EQ(raw.find("38;2;") != std::string::npos, GetParam().directColour);
  EXPECT_EQ(raw.find("[0;36;44m") != std::string::npos, !GetParam().directColour);
}

std::string Name(const ::testing::TestParamInfo<TerminalProfile>& info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Terminals, OnTerminal,
                         ::testing::Values(kXterm, kTmux, kScreen, kLinux, kRxvt, kXtermNotUtf8,
                                           kXtermTrueColour, kKitty, kScreenInTrueColour, kVt220),
                         Name);

// Terminals whose erases fill with their default background, not the current one.
class OnTerminalWithoutBackColorErase : public OnTerminal {};

TEST_P(OnTerminalWithoutBackColorErase, PaintsTheBlanksAsSpaces) {
  ASSERT_FALSE(GetParam().backColorErase);
  // The screens read back cyan on blue all through the scenario; here is how they got so.
  ASSERT_NO_FATAL_FAILURE(RunMainScenario());
  const auto erases = ErasesInColour(s_.RawOutput());
  EXPECT_TRUE(erases.empty()) << erases.size() << " erases in colour, the first " << erases.front();
}

INSTANTIATE_TEST_SUITE_P(Terminals, OnTerminalWithoutBackColorErase,
                         ::testing::Values(kScreen, kVt220), Name);

}  // namespace
}  // namespace halvoren::e2e
