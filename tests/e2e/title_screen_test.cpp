// The real program in a pseudo-terminal: its title screen, the key that finishes it, and the
// terminal it leaves behind.
#include "tests/e2e/title_screen.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/vterm_session.hpp"

namespace halvoren::e2e {
namespace {

// The terminal types the program tells apart, with what their keys send and what the
// program must never send them.
struct TerminalCase {
  const char* term;
  const char* f1;
  const char* keypadCentre;
  // The other family's cursor-shape sequence: DECSCUSR would print a stray "q" on an old
  // Linux console; the Linux cursor-size sequence means nothing to xterm.
  const char* foreignCursorSequence;
};

const TerminalCase kXterm{"xterm-256color", "\x1bOP", "\x1b[E", R"(\x1b\[\?[0-9;]*c)"};
const TerminalCase kLinux{"linux", "\x1b[[A", "\x1b[G", R"(\x1b\[[0-9]* q)"};
const TerminalCase kScreen{"screen", "\x1bOP", "\x1b[E", R"(\x1b\[\?[0-9;]*c)"};

void PrintTo(const TerminalCase& t, std::ostream* out) {
  *out << "TERM=" << t.term;
}

std::string Name(const TerminalCase& t) {
  std::string name;
  for (char c : std::string(t.term)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

VtermSession::Options Halvoren(const TerminalCase& terminal, ScreenSize size = {}) {
  VtermSession::Options options;
  options.launch.program = HALVOREN_EXECUTABLE;
  options.launch.environment = {{"TERM", terminal.term}, {"LANG", "C.UTF-8"}};
  options.launch.size = size;
  return options;
}

bool ShowsTitle(const VtermSession& s) {
  return Differences(s.Screen(), TitleScreen()).empty();
}

bool ShowsBlankCyanOnBlue(const VtermSession& s) {
  return Differences(s.Screen(), BlankScreen(3, 1)).empty();
}

::testing::AssertionResult SettingsRestored(const VtermSession& s) {
  if (SameSettings(s.SettingsBeforeStart(), s.CurrentSettings())) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "before: " << DescribeSettings(s.SettingsBeforeStart())
                                       << "\nafter:  " << DescribeSettings(s.CurrentSettings());
}

class TitleOn : public ::testing::TestWithParam<TerminalCase> {};

TEST_P(TitleOn, EveryCellOnceTheTitleIsComplete) {
  VtermSession s(Halvoren(GetParam()));
  s.WaitFor([&] { return ShowsTitle(s); });
  EXPECT_EQ(Joined(Differences(s.Screen(), TitleScreen())), "");
  EXPECT_FALSE(s.Cursor().visible);
  EXPECT_FALSE(s.Ended().has_value());
}

TEST_P(TitleOn, NoAlternateScreenAndNoForeignCursorSequence) {
  VtermSession s(Halvoren(GetParam()));
  ASSERT_TRUE(s.WaitFor([&] { return ShowsTitle(s); }));
  s.SendKeys("a");
  ASSERT_TRUE(s.WaitForExit());
  const std::string& raw = s.RawOutput();
  for (const char* alternate : {"\x1b[?1049h", "\x1b[?1047h", "\x1b[?47h"}) {
    EXPECT_EQ(raw.find(alternate), std::string::npos) << "switches to the alternate screen";
  }
  EXPECT_FALSE(std::regex_search(raw, std::regex(GetParam().foreignCursorSequence)));
}

TEST_P(TitleOn, NumericPadCentreKeyDoesNotFinishALetterDoes) {
  VtermSession s(Halvoren(GetParam()));
  ASSERT_TRUE(s.WaitFor([&] { return ShowsTitle(s); }));
  s.SendKeys(GetParam().keypadCentre);
  ASSERT_TRUE(s.WaitUntilIdle()) << "the program did not go back to waiting";
  EXPECT_FALSE(s.Ended().has_value());
  EXPECT_EQ(Joined(Differences(s.Screen(), TitleScreen())), "");

  s.SendKeys("x");
  ASSERT_TRUE(s.WaitForExit());
  EXPECT_TRUE(s.Ended()->exited);
  EXPECT_EQ(s.Ended()->code, 0);
  s.WaitFor([&] { return ShowsBlankCyanOnBlue(s); });
  EXPECT_EQ(Joined(Differences(s.Screen(), BlankScreen(3, 1))), "");
}

INSTANTIATE_TEST_SUITE_P(Terminals, TitleOn, ::testing::Values(kXterm, kLinux, kScreen),
                         [](const auto& info) { return Name(info.param); });

TEST(Title, OnALargerTerminalTheRestIsBlueToo) {
  VtermSession s(Halvoren(kXterm, {30, 100}));
  s.WaitFor([&] { return ShowsTitle(s) && MarginDifferences(s.Screen(), 1).empty(); });
  EXPECT_EQ(Joined(Differences(s.Screen(), TitleScreen())), "");
  EXPECT_EQ(Joined(MarginDifferences(s.Screen(), 1)), "");
}

struct FinishingKey {
  const char* name;
  TerminalCase terminal;
  std::string bytes;
};

void PrintTo(const FinishingKey& k, std::ostream* out) {
  *out << k.name;
}

class FinishingKeys : public ::testing::TestWithParam<FinishingKey> {};

TEST_P(FinishingKeys, EndWithStatusZeroOnABlankCyanOnBlueScreen) {
  VtermSession s(Halvoren(GetParam().terminal));
  ASSERT_TRUE(s.WaitFor([&] { return ShowsTitle(s); }));
  s.SendKeys(GetParam().bytes);
  ASSERT_TRUE(s.WaitForExit());
  EXPECT_TRUE(s.Ended()->exited) << "ended by signal " << s.Ended()->signal;
  EXPECT_EQ(s.Ended()->code, 0);
  s.WaitFor([&] { return ShowsBlankCyanOnBlue(s) && s.Cursor().visible; });
  EXPECT_EQ(Joined(Differences(s.Screen(), BlankScreen(3, 1))), "");
  EXPECT_TRUE(s.Cursor().visible) << "the cursor is not given back";
  EXPECT_TRUE(SettingsRestored(s));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, FinishingKeys,
    ::testing::Values(FinishingKey{"Letter", kXterm, "a"},
                      FinishingKey{"CapitalLetter", kXterm, "N"},
                      FinishingKey{"Enter", kXterm, "\r"}, FinishingKey{"Esc", kXterm, "\x1b"},
                      FinishingKey{"CtrlC", kXterm, "\x03"}, FinishingKey{"CtrlZ", kXterm, "\x1a"},
                      FinishingKey{"F1", kXterm, kXterm.f1}, FinishingKey{"Left", kXterm, "\x1b[D"},
                      FinishingKey{"LinuxF1", kLinux, kLinux.f1},
                      FinishingKey{"LinuxEnter", kLinux, "\r"},
                      FinishingKey{"ScreenLeft", kScreen, "\x1b[D"}),
    [](const auto& info) { return std::string(info.param.name); });

class SignalsFromOutside : public ::testing::TestWithParam<int> {};

TEST_P(SignalsFromOutside, EndTheProgramWithTheTerminalRestored) {
  VtermSession s(Halvoren(kXterm));
  ASSERT_TRUE(s.WaitFor([&] { return ShowsTitle(s); }));
  ASSERT_FALSE(SameSettings(s.SettingsBeforeStart(), s.CurrentSettings()))
      << "the program did not put the terminal into raw mode";
  s.SendSignal(GetParam());
  ASSERT_TRUE(s.WaitForExit());
  EXPECT_TRUE(SettingsRestored(s));
  EXPECT_TRUE(s.WaitFor([&] { return s.Cursor().visible; })) << "the cursor is not given back";
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalsFromOutside,
                         ::testing::Values(SIGTERM, SIGHUP, SIGINT, SIGQUIT),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

}  // namespace
}  // namespace halvoren::e2e
