// The form on several consoles at once: answered on the first where a key is typed, the others
// saying where until that run ends; one run, one set of sets, whichever console it is.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/e2e/console_terminal.hpp"
#include "tests/e2e/program_under_test.hpp"

namespace halvoren::e2e {
namespace {

const std::string kCtrlY = "\x19";
const std::string kDateKeys = kCtrlY + "05-14-2026\r";
const std::string kTimeKeys = kCtrlY + "14:30\r";

// The program with a form on each of two consoles: the first drawn for the terminal type
// given, or vt220 as a serial line is by default; the second for xterm.
struct ConsolesRun {
  explicit ConsolesRun(const std::string& firstTerm = "") : run(Launch(first, firstTerm, second)) {}

  static HalvorenLaunch Launch(const ConsoleTerminal& a, const std::string& aTerm,
                               const ConsoleTerminal& b) {
    HalvorenLaunch launch = Halvoren();
    launch.arguments = {"--consoles=" + a.Path() + (aTerm.empty() ? "" : "=" + aTerm) + "," +
                        b.Path() + "=xterm-256color"};
    return launch;
  }

  ConsoleTerminal first;
  ConsoleTerminal second;
  ProgramRun run;

  ::testing::AssertionResult BothShow(const ExpectedScreen& expected) {
    for (ConsoleTerminal* console : {&first, &second}) {
      if (!console->WaitFor([&] { return Differences(console->Screen(), expected).empty(); })) {
        return ::testing::AssertionFailure() << console->Path() << ":\n"
                                             << Joined(Differences(console->Screen(), expected));
      }
    }
    return ::testing::AssertionSuccess();
  }
  // Until the program has ended, taking in what every console shows.
  bool WaitForExit() {
    return run.Session().WaitFor([&] {
      first.Pump();
      second.Pump();
      return run.Session().Ended().has_value();
    });
  }
  std::vector<std::string> LogLinesWith(const std::string& text) const {
    std::vector<std::string> lines;
    for (const std::string& line : run.Log().SyslogLines()) {
      if (line.find(text) != std::string::npos) lines.push_back(line);
    }
    return lines;
  }
};

std::string WhereLine(const ConsoleTerminal& console) {
  return "The date and time are being confirmed on " + console.Name() + ".";
}

::testing::AssertionResult ShowsWhere(ConsoleTerminal& console, const ConsoleTerminal& answering) {
  const std::string line = WhereLine(answering);
  if (!console.WaitFor([&] { return console.Shows(line); })) {
    return ::testing::AssertionFailure() << console.Path() << " never said '" << line << "':\n"
                                         << ScreenText(console.Screen());
  }
  // In the form's colours, cyan on blue, the rest of the screen blue.
  const int row = [&] {
    for (int r = 1; r <= console.Screen().Size().rows; ++r) {
      if (console.Screen().RowText(r).find(line) != std::string::npos) return r;
    }
    return 0;
  }();
  const int column = 1 + static_cast<int>(console.Screen().RowText(row).find(line));
  const testing::ScreenCell letter = console.Screen().CellAt(row, column);
  const testing::ScreenCell corner = console.Screen().CellAt(1, 1);
  if (letter.foreground != 6 || letter.background != 4 || corner.background != 4) {
    return ::testing::AssertionFailure()
           << "colours " << letter.foreground << " on " << letter.background << ", corner on "
           << corner.background;
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult ModesBack(const ConsoleTerminal& console) {
  if (SameModes(console.ModesBefore(), console.CurrentModes())) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << console.Path() << " before: " << testing::DescribeModes(console.ModesBefore())
         << "\nafter: " << testing::DescribeModes(console.CurrentModes());
}

TEST(AllConsoles, AnsweredOnOneTheOtherSaysWhereAndEndsWithIt) {
  ConsolesRun c;
  ASSERT_TRUE(c.BothShow(DateStepScreen(kStartDate)));

  c.second.Type(kDateKeys);
  ASSERT_TRUE(ShowsWhere(c.first, c.second));
  ASSERT_TRUE(c.second.WaitFor([&] {
    return Differences(c.second.Screen(), TimeStepScreen("05-14-2026", kStartTime)).empty();
  })) << ScreenText(c.second.Screen());
  // Keys on the console that gave way do nothing.
  c.first.Type(kCtrlY + "01-01-2030\r");
  ASSERT_TRUE(c.run.WaitForSets(1));
  c.first.Pump(std::chrono::milliseconds(200));
  EXPECT_TRUE(c.first.Shows(WhereLine(c.second)));
  EXPECT_FALSE(c.run.Session().Ended().has_value());

  c.second.Type(kTimeKeys);
  ASSERT_TRUE(c.run.WaitForSets(2));
  c.second.Type("q");
  ASSERT_TRUE(c.WaitForExit());
  EXPECT_TRUE(EndedWithStatus(c.run.Session(), 0));
  const std::vector<std::string> sets = SetsMade(c.run);
  ASSERT_EQ(sets.size(), 2u) << c.run.Log().Contents();
  EXPECT_EQ(DateOf(sets[0]), "2026-05-14");
  EXPECT_EQ(sets[1].substr(11, 5), "14:30");
  EXPECT_TRUE(ModesBack(c.first));
  EXPECT_TRUE(ModesBack(c.second));
  // The log tells the one run, on the console that answered.
  EXPECT_EQ(c.LogLinesWith("started on").size(), 1u);
  EXPECT_EQ(c.LogLinesWith("started on " + c.second.Path()).size(), 1u);
  EXPECT_EQ(c.LogLinesWith("answered on " + c.second.Name()).size(), 1u);
  EXPECT_EQ(c.LogLinesWith(c.first.Path()).size(), 0u) << c.run.Log().Contents();
}

TEST(AllConsoles, EachFormDrawnForItsConsolesTerminalType) {
  ConsolesRun c("linux");
  ASSERT_TRUE(c.BothShow(DateStepScreen(kStartDate)));
  // The cursor's colour is set on an xterm, never on the Linux console.
  const std::string cursorColour = "\x1b]12;";
  EXPECT_EQ(c.first.RawOutput().find(cursorColour), std::string::npos) << c.first.RawOutput();
  EXPECT_NE(c.second.RawOutput().find(cursorColour), std::string::npos) << c.second.RawOutput();
}

TEST(AllConsoles, ALineOfUnknownSizeIsDrawnAs80By24) {
  ConsoleTerminal serial({24, 80}, true);
  ConsoleTerminal other;
  HalvorenLaunch launch = Halvoren();
  launch.arguments = {"--consoles=" + serial.Path() + "," + other.Path()};
  ProgramRun run(launch);
  ExpectedScreen expected = DateStepScreen(kStartDate);
  expected.resize(24);
  ASSERT_TRUE(serial.WaitFor([&] { return Differences(serial.Screen(), expected).empty(); }))
      << Joined(Differences(serial.Screen(), expected)) << "\n"
      << ScreenText(serial.Screen());
  // Nothing is drawn below the line's last row.
  EXPECT_EQ(serial.RawOutput().find("\x1b[25;"), std::string::npos) << serial.RawOutput();
  serial.Type(kDateKeys);
  ASSERT_TRUE(run.WaitForSets(1));
  ASSERT_TRUE(ShowsWhere(other, serial));
}

TEST(AllConsoles, TwoAnswersAtOnceMakeOneRunAndOneSet) {
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ConsolesRun c;
    ASSERT_TRUE(c.BothShow(DateStepScreen(kStartDate)));
    // A key on each console within microseconds, each a whole answer of its own.
    c.first.Type(kCtrlY + "05-14-2026\r");
    c.second.Type(kCtrlY + "06-15-2027\r");
    ASSERT_TRUE(c.run.WaitForSets(1));
    const bool firstAnswers = c.first.WaitFor(
        [&] { return c.first.Shows(" 05-14-2026") || c.first.Shows(WhereLine(c.second)); });
    ASSERT_TRUE(firstAnswers);
    ConsoleTerminal& answering = c.first.Shows(WhereLine(c.second)) ? c.second : c.first;
    ConsoleTerminal& other = &answering == &c.first ? c.second : c.first;
    ASSERT_TRUE(ShowsWhere(other, answering));
    answering.Pump(std::chrono::milliseconds(200));
    const std::vector<std::string> sets = SetsMade(c.run);
    ASSERT_EQ(sets.size(), 1u) << c.run.Log().Contents();
    EXPECT_EQ(DateOf(sets[0]), &answering == &c.first ? "2026-05-14" : "2027-06-15");
    answering.Type(kTimeKeys);
    ASSERT_TRUE(c.run.WaitForSets(2));
    answering.Type("q");
    ASSERT_TRUE(c.WaitForExit());
    EXPECT_TRUE(EndedWithStatus(c.run.Session(), 0));
    EXPECT_EQ(SetsMade(c.run).size(), 2u) << c.run.Log().Contents();
    EXPECT_EQ(c.LogLinesWith("answered on").size(), 1u);
    EXPECT_TRUE(ModesBack(c.first));
    EXPECT_TRUE(ModesBack(c.second));
  }
}

TEST(AllConsoles, AKilledRunKeepsWhatItSetAndHandsBackEveryConsole) {
  ConsolesRun c;
  ASSERT_TRUE(c.BothShow(DateStepScreen(kStartDate)));
  c.first.Type(kDateKeys);
  ASSERT_TRUE(c.run.WaitForSets(1));
  ASSERT_TRUE(ShowsWhere(c.second, c.first));
  c.run.Session().SendSignal(SIGTERM);
  ASSERT_TRUE(c.WaitForExit());
  // The forms end with the program that started them, each handing its terminal back.
  ASSERT_TRUE(
      c.first.WaitFor([&] { return SameModes(c.first.ModesBefore(), c.first.CurrentModes()); }));
  ASSERT_TRUE(
      c.second.WaitFor([&] { return SameModes(c.second.ModesBefore(), c.second.CurrentModes()); }));
  EXPECT_EQ(SetsMade(c.run).size(), 1u);
}

}  // namespace
}  // namespace halvoren::e2e
