/*
 * Tests ClaimingBackend against a scripted claim and a fake terminal, and the screen that says
 * where the run is answered. Forms wires the three together; a test sets the claim's answer and
 * queues its news, types keys, then checks the counts of claims, looks and waits. Queued news
 * stands for a wake-up, so a test that gives way must end its queue with kEnded.
 */
#include "app/claiming_backend.hpp"

#include <gtest/gtest.h>

#include <deque>

#include "tests/support/fake_backend.hpp"
#include "text/failure.hpp"

namespace halvoren {
namespace {

// A claim whose answer and news the test sets.
class ScriptedClaim : public RunClaim {
 public:
  News Claim() override {
    ++claims;
    return answer;
  }
  // Each look takes one item from the front of the queue, so the number of looks shows how much
  // news was used.
  std::optional<News> Look() override {
    ++looks;
    if (news.empty()) return std::nullopt;
    News next = news.front();
    news.pop_front();
    return next;
  }

  News answer{News::Kind::Ours, ""};
  std::deque<News> news;
  int claims = 0;
  int looks = 0;
};

std::string RowOf(const Snapshot& screen, int row) {
  std::string text;
  // Screen columns count from 1, while positions in the returned text count from 0.
  for (int column = 1; column <= kColumns; ++column) {
    text += static_cast<char>(screen.At(row, column).code);
  }
  return text;
}

const RunClaim::News kTakenOnTtyS0{RunClaim::News::Kind::Taken, "ttyS0"};
const RunClaim::News kEnded{RunClaim::News::Kind::Ended, ""};

// A terminal whose wait without a deadline also ends when the claim has news, as the real
// one's does; with no news either, the script has run out.
class WakingBackend : public testing::FakeBackend {
 public:
  explicit WakingBackend(const ScriptedClaim& claim) : claim_(claim) {}
  void SleepUntilInput(std::optional<TimePoint> deadline) override {
    ++waits;
    // Keys still to come, or a deadline, leave the wait to FakeBackend. The news is only checked
    // here, not taken: the look that follows the wait does that.
    if (KeysLeft() == 0 && !deadline) {
      // Throwing turns a wait that would never end into a failed test instead of a hang.
      if (claim_.news.empty()) throw testing::OutOfKeys();
      return;
    }
    FakeBackend::SleepUntilInput(deadline);
  }
  int waits = 0;

 private:
  const ScriptedClaim& claim_;
};

// The order of the members matters: `inner` and `backend` are built with references to those
// declared above them.
struct Forms {
  ScriptedClaim claim;
  WakingBackend inner{claim};
  int won = 0;
  ClaimingBackend backend{inner, claim, [this] { ++won; }};
};

TEST(ClaimingBackendTest, TheFirstKeyClaimsTheRunBeforeItIsPassedOn) {
  Forms s;
  s.inner.TypeText("ab");
  EXPECT_EQ(s.claim.claims, 0) << "nothing claims before a key";
  EXPECT_EQ(s.backend.PollKey(), CharacterKey('a'));
  EXPECT_EQ(s.claim.claims, 1);
  EXPECT_EQ(s.won, 1);
  EXPECT_TRUE(s.backend.Ours());
  EXPECT_EQ(s.backend.PollKey(), CharacterKey('b'));
  EXPECT_EQ(s.claim.claims, 1) << "the run is claimed once";
  EXPECT_EQ(s.won, 1);
  EXPECT_FALSE(s.backend.PollKey().has_value());
  EXPECT_FALSE(s.backend.GaveWay());
}

TEST(ClaimingBackendTest, AKeyOnAConsoleThatLostTheRunNeverActs) {
  Forms s;
  s.claim.answer = kTakenOnTtyS0;
  // The answer to the claim already sends the form into GiveWay; its first look there finds Taken
  // again and goes on waiting, and its second finds Ended.
  s.claim.news = {kTakenOnTtyS0, kEnded};
  s.inner.TypeText("12");
  // Caught by hand, as EXPECT_THROW would not show the status.
  try {
    s.backend.PollKey();
    FAIL() << "the key was passed on";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, 0);
  }
  EXPECT_EQ(s.won, 0);
  EXPECT_TRUE(s.backend.GaveWay());
  EXPECT_EQ(s.inner.KeysLeft(), 0u) << "the keys after it are dropped";
  // GiveWay draws on the inner backend, so the last screen shown there must be the line and not
  // the form.
  EXPECT_EQ(s.inner.LastShown(), AnsweredElsewhereScreen("ttyS0"));
}

TEST(ClaimingBackendTest, EachWaitIsFollowedByALookForNews) {
  Forms s;
  const TimePoint start = s.inner.Now();
  // The form's own deadline stays as it was.
  s.backend.SleepUntilInput(start + std::chrono::milliseconds(30));
  EXPECT_EQ(s.inner.Now() - start, std::chrono::milliseconds(30));
  EXPECT_EQ(s.claim.looks, 1);
  // Woken by news of another console's claim: the line saying where, until that run ends.
  s.claim.news = {kTakenOnTtyS0, kEnded};
  EXPECT_THROW(s.backend.SleepUntilInput(std::nullopt), ProgramEnd);
  EXPECT_TRUE(s.backend.GaveWay());
  EXPECT_EQ(s.claim.claims, 0);
  // One look after the wait with a deadline, one that finds Taken, and one inside GiveWay that
  // finds Ended: 1 + 1 + 1 = 3.
  EXPECT_EQ(s.claim.looks, 3);
  EXPECT_EQ(s.inner.LastShown(), AnsweredElsewhereScreen("ttyS0"));
}

TEST(ClaimingBackendTest, TheLineStaysUntilTheRunEnds) {
  Forms s;
  s.claim.news = {kTakenOnTtyS0};
  // With the one before and the end after, the queue holds 1 + 5 + 1 = 7 items, each using one
  // wait and one look.
  for (int i = 0; i < 5; ++i) s.claim.news.push_back(kTakenOnTtyS0);
  s.claim.news.push_back(kEnded);
  EXPECT_THROW(s.backend.SleepUntilInput(std::nullopt), ProgramEnd);
  EXPECT_EQ(s.claim.looks, 7) << "it ends at the news of the end, not before";
  EXPECT_EQ(s.inner.waits, 7);
}

TEST(ClaimingBackendTest, TheRunsOwnWaitsLookForNothing) {
  Forms s;
  s.inner.TypeText("a");
  ASSERT_EQ(s.backend.PollKey(), CharacterKey('a'));
  // This news would end the form if it were looked at; it stays in the queue because the run is
  // already ours.
  s.claim.news = {kTakenOnTtyS0};
  s.backend.SleepUntilInput(s.inner.Now() + std::chrono::milliseconds(5));
  EXPECT_EQ(s.claim.looks, 0);
  EXPECT_FALSE(s.backend.GaveWay());
}

TEST(ClaimingBackendTest, NobodyToAnswerTheClaimEndsTheForm) {
  Forms s;
  s.claim.answer = kEnded;
  s.inner.TypeText("1");
  EXPECT_THROW(s.backend.PollKey(), ProgramEnd);
  // GaveWay is true here too, though no other console took the run and no line was shown.
  EXPECT_TRUE(s.backend.GaveWay());
  EXPECT_EQ(s.won, 0);
}

TEST(AnsweredElsewhereScreenTest, OneLineInTheFormsColours) {
  const Snapshot screen = AnsweredElsewhereScreen("ttyS0");
  const std::string line = "The date and time are being confirmed on ttyS0.";
  const std::string row = RowOf(screen, 12);
  // The offset counts from 0, one less than the screen column: on 80 columns, (80 - 47) / 2 = 16
  // for column 17.
  EXPECT_EQ(row.find(line), (kColumns - line.size()) / 2) << row;
  for (int r = 1; r <= kRows; ++r) {
    if (r != 12) {
      EXPECT_EQ(RowOf(screen, r), std::string(kColumns, ' ')) << "row " << r;
    }
  }
  // The numbers repeat the colours set in claiming_backend.cpp, so a change there has to be made
  // here too.
  for (const Cell& cell : screen.cells) EXPECT_EQ(cell.attribute, MakeAttribute(3, 1, false));
  EXPECT_EQ(screen.clearAttribute, MakeAttribute(3, 1, false));
  EXPECT_FALSE(screen.cursorVisible);
  // The escape byte becomes '?', while the printable characters after it stay as they are.
  EXPECT_NE(RowOf(AnsweredElsewhereScreen("a\x1b[2J"), 12).find("on a?[2J."), std::string::npos);
}

}  // namespace
}  // namespace halvoren
