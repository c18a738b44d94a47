// Every screen of the program as other terminals read the same bytes: tmux's, GNU screen's and
// the Linux console's DEC graphics tables under LANG=C, and the Linux console's colours, whose
// bright foregrounds linger into the normal ones that follow unless the bold is ended.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/program_under_test.hpp"
#include "tests/support/terminal_readings.hpp"

namespace halvoren::e2e {
namespace {

using testing::LineDrawingTable;

struct Reader {
  const char* name;
  const char* term;
  bool utf8;  // false runs under LANG=C
  LineDrawingTable table;
  bool linuxColours;
};

void PrintTo(const Reader& r, std::ostream* out) {
  *out << r.name;
}

// What the screen of a terminal reading all the program's output so far shows.
class ReadScreen {
 public:
  explicit ReadScreen(const Reader& reader) : reader_(reader) {}

  const testing::VtermScreen& Of(const std::string& raw) {
    testing::LineDrawingReader lineDrawing(reader_.table);
    std::string read = lineDrawing.Rewrite(raw);
    if (reader_.linuxColours) read = testing::LinuxConsoleColours().Rewrite(read);
    screen_.emplace(testing::ScreenSize{});
    screen_->Feed(read);
    return *screen_;
  }

 private:
  Reader reader_;
  std::optional<testing::VtermScreen> screen_;
};

// The frames in single lines where the locale has no UTF-8.
ExpectedScreen AsDrawn(const Reader& reader, ExpectedScreen screen) {
  return reader.utf8 ? screen : InSingleLines(std::move(screen));
}

class ScreensAsRead : public ::testing::TestWithParam<Reader> {
 protected:
  VtermSession::Options Launch() {
    HalvorenLaunch launch = Halvoren();
    launch.term = GetParam().term;
    VtermSession::Options options = Options(launch, log_);
    if (!GetParam().utf8) {
      options.launch.environment.insert(options.launch.environment.end(),
                                        {{"LANG", "C"}, {"LC_ALL", "C"}});
    }
    return options;
  }

  ::testing::AssertionResult Shows(const char* what, const ExpectedScreen& expected) {
    const ExpectedScreen want = AsDrawn(GetParam(), expected);
    session_.WaitFor([&] { return Differences(read_.Of(session_.RawOutput()), want).empty(); });
    const testing::VtermScreen& screen = read_.Of(session_.RawOutput());
    const auto differences = Differences(screen, want);
    if (differences.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << what << ":\n"
                                         << Joined(differences) << ScreenText(screen);
  }

  void Type(const std::string& keys) {
    session_.SendKeys(keys);
    ASSERT_TRUE(session_.WaitUntilIdle());
  }

  FakeClockLog log_;
  VtermSession session_{Launch()};
  ReadScreen read_{GetParam()};
};

TEST_P(ScreensAsRead, EveryScreenShowsAsOnXterm) {
  const std::string ctrlY = "\x19";
  ASSERT_TRUE(Shows("the date step", DateStepScreen(kStartDate)));

  ASSERT_NO_FATAL_FAILURE(Type(ctrlY + "13-01-2026\r"));
  ExpectedScreen refusedDate = DateStepScreen("13-01-2026");
  PutDateMessages(refusedDate);
  ASSERT_TRUE(Shows("the refused date", refusedDate));

  ASSERT_NO_FATAL_FAILURE(Type("x"));
  ASSERT_TRUE(Shows("the date step again", DateStepScreen(kStartDate)));

  ASSERT_NO_FATAL_FAILURE(Type(ctrlY + "02-30-2026\r"));
  ASSERT_TRUE(Shows("the error screen", ErrorScreen()));

  // The form drawn after the yellow error screen: cyan, not bright cyan.
  ASSERT_NO_FATAL_FAILURE(Type("x"));
  ASSERT_TRUE(Shows("the restart", DateStepScreen(kStartDate)));

  ASSERT_NO_FATAL_FAILURE(Type("\r"));
  ASSERT_TRUE(Shows("the time step", TimeStepScreen(kStartDate, kStartTime)));

  ASSERT_NO_FATAL_FAILURE(Type(ctrlY + "25:00\r"));
  ExpectedScreen refusedTime = TimeStepScreen(kStartDate, "25:00");
  PutTimeMessages(refusedTime);
  ASSERT_TRUE(Shows("the refused time and its question", refusedTime));

  ASSERT_NO_FATAL_FAILURE(Type("y"));
  ASSERT_TRUE(Shows("the time step again", TimeStepScreen(kStartDate, kStartTime)));

  ASSERT_NO_FATAL_FAILURE(Type("\r"));
  // Both steps confirmed as filled: the hardware clock written twice, the clock never set.
  ASSERT_EQ(log_.RtcWrites().size(), 2u) << log_.Contents();
  EXPECT_TRUE(log_.Sets().empty()) << log_.Contents();
  session_.SendKeys("x");
  ASSERT_TRUE(session_.WaitForExit());
  EXPECT_TRUE(Shows("the finish", BlankScreen(3, 1)));
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, ScreensAsRead,
    ::testing::Values(
        Reader{"XtermWithoutUtf8", "xterm-256color", false, LineDrawingTable::Xterm, false},
        Reader{"TmuxWithoutUtf8", "tmux-256color", false, LineDrawingTable::Tmux, false},
        Reader{"GnuScreenWithoutUtf8", "screen", false, LineDrawingTable::GnuScreen, false},
        Reader{"LinuxConsoleWithoutUtf8", "linux", false, LineDrawingTable::LinuxConsole, true},
        Reader{"LinuxConsole", "linux", true, LineDrawingTable::LinuxConsole, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace halvoren::e2e
