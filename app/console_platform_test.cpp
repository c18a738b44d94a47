#include "app/console_platform.hpp"

#include <gtest/gtest.h>

#include "app/run_halvoren.hpp"
#include "tests/support/fake_platform.hpp"

namespace halvoren {
namespace {

class FixedClaim : public RunClaim {
 public:
  explicit FixedClaim(News answer) : answer_(std::move(answer)) {}
  News Claim() override {
    claimed_ = true;
    return answer_;
  }
  // Once the run was given to another, that run ends at the next look.
  std::optional<News> Look() override {
    if (!claimed_ || answer_.kind != News::Kind::Taken) return std::nullopt;
    return News{News::Kind::Ended, ""};
  }

 private:
  News answer_;
  bool claimed_ = false;
};

std::vector<std::string> Lines(const testing::FakePlatform& machine) {
  return machine.log.lines;
}

constexpr const char* kDateAndTime = "{CtrlY}05-14-2026{Enter}{CtrlY}14:30{Enter}x";

// The form of ttyS0 typed on with the date and the time, the claim answering as given, to its
// end; the run's status.
int RunTypedForm(testing::FakePlatform& machine, const RunClaim::News& answer) {
  FixedClaim claim(answer);
  ConsolePlatform platform(machine, claim, "ttyS0");
  machine.backend.Type(testing::Keys(kDateAndTime));
  const int status = RunHalvoren({}, platform);
  platform.Finish();
  return status;
}

TEST(ConsolePlatformTest, TheAnsweringFormLogsItsWholeRunAndWhereItWasAnswered) {
  testing::FakePlatform machine;
  EXPECT_EQ(RunTypedForm(machine, {RunClaim::News::Kind::Ours, ""}), 0);
  const std::vector<std::string> lines = Lines(machine);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "info started on /dev/pts/3");
  EXPECT_EQ(lines[1], "info answered on ttyS0");
  EXPECT_EQ(machine.time.Sets().size(), 2u);
  EXPECT_TRUE(machine.restored);
}

// The clock synchronized before any key: the form that gets the run steps aside, logs it and
// writes the hardware clock, once for the machine; every other gives way and says nothing.
TEST(ConsolePlatformTest, OnlyTheFormThatGetsTheRunStepsAside) {
  for (const RunClaim::News::Kind answer :
       {RunClaim::News::Kind::Ours, RunClaim::News::Kind::Taken}) {
    const bool ours = answer == RunClaim::News::Kind::Ours;
    SCOPED_TRACE(ours ? "ours" : "taken");
    testing::FakePlatform machine;
    machine.synchronization.syncedAtLook = 1;
    EXPECT_EQ(RunTypedForm(machine, {answer, "tty1"}), 0);
    const std::vector<std::string> lines = Lines(machine);
    EXPECT_EQ(machine.rtc.writes.size(), ours ? 1u : 0u);
    EXPECT_TRUE(machine.time.Sets().empty());
    EXPECT_TRUE(machine.restored);
    if (!ours) {
      EXPECT_EQ(lines, std::vector<std::string>{});
      continue;
    }
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "info started on /dev/pts/3");
    EXPECT_TRUE(lines[1].starts_with("notice the clock was synchronized by systemd-timesyncd"))
        << lines[1];
    for (const std::string& line : lines) EXPECT_EQ(line.find("answered on"), std::string::npos);
  }
}

TEST(ConsolePlatformTest, AFormThatGaveWaySaysNothing) {
  testing::FakePlatform machine;
  EXPECT_EQ(RunTypedForm(machine, {RunClaim::News::Kind::Taken, "tty1"}), 0);
  EXPECT_EQ(Lines(machine), std::vector<std::string>{});
  EXPECT_EQ(machine.standardError, std::vector<std::string>{});
  EXPECT_TRUE(machine.restored) << "the terminal is handed back";
  EXPECT_EQ(machine.time.Sets().size(), 0u);
}

TEST(ConsolePlatformTest, AFormThatEndsBeforeAnyClaimSaysWhyAtItsEnd) {
  testing::FakePlatform machine;
  machine.noTerminal = true;
  FixedClaim claim({RunClaim::News::Kind::Ours, ""});
  ConsolePlatform platform(machine, claim, "ttyS0");
  EXPECT_EQ(RunHalvoren({}, platform), 1);
  EXPECT_EQ(Lines(machine), std::vector<std::string>{}) << "held until the end";
  platform.Finish();
  EXPECT_FALSE(Lines(machine).empty());
  EXPECT_FALSE(machine.standardError.empty());
}

}  // namespace
}  // namespace halvoren
