/*
 * Runs real forms in forked children on pseudo-terminals and checks what they show and which
 * status comes back. The tests hold the master side, where they type cues and gather output, while
 * a form opens the slave by its path through TakeConsole and then talks over standard input and
 * output. ClaimingForm serves the race between two claims; the other tests pass small lambdas.
 */
#include "posix/console_forms_posix.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "tests/support/pty_process.hpp"

namespace halvoren {
namespace {

using namespace std::chrono_literals;

// A pseudo-terminal no session has taken: the master for the test, the slave by its path.
struct FreeTerminal {
  FreeTerminal() {
    int slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
      throw std::runtime_error("openpty");
    // The path stays usable after the slave is closed because the open master keeps the pair in
    // being.
    path = ttyname(slave);
    close(slave);
  }
  ~FreeTerminal() { close(master); }
  FreeTerminal(const FreeTerminal&) = delete;
  FreeTerminal& operator=(const FreeTerminal&) = delete;

  // What the terminal shows until one of the texts has come, or two seconds have passed.
  std::string ReadUntil(const std::string& text, const std::string& orText = "") {
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    // Nothing is removed from shown, so a text that came during an earlier call counts at once.
    const auto come = [&] {
      return shown.find(text) != std::string::npos ||
             (!orText.empty() && shown.find(orText) != std::string::npos);
    };
    while (!come() && std::chrono::steady_clock::now() < deadline) {
      pollfd p{master, POLLIN, 0};
      // Before a form has opened the slave, poll can report a hangup and the read then fails; the
      // loop goes on trying until the deadline.
      if (poll(&p, 1, 20) <= 0) continue;
      char buffer[256];
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n > 0) shown.append(buffer, static_cast<std::size_t>(n));
    }
    return shown;
  }
  // ASSERT_EQ needs a function returning void, and a failure leaves just this one, not the test.
  void Type(const std::string& bytes) {
    ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  int master = -1;
  std::string path;
  std::string shown;
};

void Say(const std::string& text) {
  (void)!write(STDOUT_FILENO, text.data(), text.size());
}

char ReadKey() {
  char key = 0;
  // The terminal starts in line mode, so this returns after a newline, which is what the tests
  // type.
  return read(STDIN_FILENO, &key, 1) == 1 ? key : '\0';
}

// In each form: on the cue typed there, claims the run and says what came of it. The form that
// has the run ends with status 7 at the next key; the others when told.
int ClaimingForm(const ConsoleForm& console, ClaimLine& line) {
  if (const std::optional<std::string> problem = TakeConsole(console.device)) {
    Say("no terminal: " + *problem + "\n");
    return 3;
  }
  Say("TERM=" + std::string(getenv("TERM")) + " ready\n");
  ReadKey();
  const ClaimLine::News news = line.Claim();
  if (news.answer == ClaimLine::Answer::Ours) {
    Say("ours\n");
    // Holds the run open, so that the test can see the loser still waiting.
    ReadKey();
    return 7;
  }
  Say(news.answer == ClaimLine::Answer::Taken ? "taken on " + news.where + "\n" : "ended\n");
  // Look does not wait, hence the short sleep; no news, or another Taken, keeps the form here.
  for (;;) {
    const std::optional<ClaimLine::News> more = line.Look();
    if (more && more->answer == ClaimLine::Answer::Ended) break;
    usleep(1000);
  }
  Say("over\n");
  return 0;
}

TEST(RunConsoleFormsTest, TwoClaimsAtOnceGiveTheRunToExactlyOne) {
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    FreeTerminal first;
    FreeTerminal second;
    const std::vector<ConsoleForm> consoles = {{first.path, "first", "vt220"},
                                               {second.path, "second", "linux"}};
    // RunConsoleForms blocks until its children have ended, so it gets a thread. The future is
    // declared after what the thread refers to, so its destructor waits for the thread before
    // those go.
    auto run =
        std::async(std::launch::async, [&] { return RunConsoleForms(consoles, ClaimingForm); });
    EXPECT_NE(first.ReadUntil("ready").find("TERM=vt220 ready"), std::string::npos) << first.shown;
    EXPECT_NE(second.ReadUntil("ready").find("TERM=linux ready"), std::string::npos)
        << second.shown;
    // Both cues within microseconds: the two claims race.
    first.Type("\n");
    second.Type("\n");
    // "taken on first" and "taken on second" do not contain "ours", so the two outcomes cannot be
    // confused.
    const bool firstHasIt = first.ReadUntil("ours", "taken").find("ours") != std::string::npos;
    FreeTerminal& winner = firstHasIt ? first : second;
    FreeTerminal& loser = firstHasIt ? second : first;
    EXPECT_NE(winner.ReadUntil("ours").find("ours"), std::string::npos) << winner.shown;
    const std::string where = firstHasIt ? "taken on first" : "taken on second";
    EXPECT_NE(loser.ReadUntil(where).find(where), std::string::npos) << loser.shown;
    EXPECT_EQ(loser.shown.find("ours"), std::string::npos) << loser.shown;
    EXPECT_EQ(loser.shown.find("over"), std::string::npos) << "ended before the run";
    winner.Type("\n");
    EXPECT_NE(loser.ReadUntil("over").find("over"), std::string::npos) << loser.shown;
    ASSERT_EQ(run.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(run.get(), 7) << "the status of the form that had the run";
  }
}

TEST(RunConsoleFormsTest, WithoutAClaimTheWorstStatusOfAll) {
  FreeTerminal first;
  FreeTerminal second;
  const std::vector<ConsoleForm> consoles = {{first.path, "first", "vt220"},
                                             {second.path, "second", "vt220"}};
  const int status = RunConsoleForms(consoles, [](const ConsoleForm& console, ClaimLine&) {
    // Neither form claims, so the larger of 0 and 5 is expected.
    return console.name == "first" ? 0 : 5;
  });
  EXPECT_EQ(status, 5);
}

TEST(TakeConsoleTest, LeavesAloneATerminalAnotherSessionHolds) {
  testing::PtyProcess holder({24, 80}, "vt220", [] {
    pause();
    return 0;
  });
  const std::string path = ptsname(holder.MasterFd());
  FreeTerminal report;
  const std::vector<ConsoleForm> consoles = {{report.path, "report", "vt220"}};
  // Status 2 means the report terminal could not be taken, 1 that the held one was taken, 0 that
  // it was refused.
  const int status = RunConsoleForms(consoles, [&](const ConsoleForm&, ClaimLine&) {
    // The report's terminal first, to say what taking the held one gives.
    if (TakeConsole(report.path)) return 2;
    setsid();  // no controlling terminal again, as a new form's child has none
    const std::optional<std::string> problem = TakeConsole(path);
    // A refused TakeConsole stops before dup2, so this text still reaches the report terminal.
    Say(problem.value_or("taken") + "\n");
    return problem ? 0 : 1;
  });
  // The terminal turns "\n" into "\r\n" on output, so seeing that means the whole line has come.
  EXPECT_NE(report.ReadUntil("\r\n").find(path + " is in use: it is another session's terminal"),
            std::string::npos)
      << report.shown;
  EXPECT_EQ(status, 0);
}

TEST(TakeConsoleTest, SaysWhyADeviceCannotBeTaken) {
  FreeTerminal report;
  const std::vector<ConsoleForm> consoles = {{report.path, "report", "vt220"}};
  RunConsoleForms(consoles, [&](const ConsoleForm&, ClaimLine&) {
    if (TakeConsole(report.path)) return 2;
    // The first fails at open, the second opens but fails isatty; neither gets as far as replacing
    // standard output, so both texts reach the report terminal.
    const std::optional<std::string> missing = TakeConsole("/nonexistent/tty9");
    const std::optional<std::string> notATerminal = TakeConsole("/dev/null");
    Say(missing.value_or("-") + "|" + notATerminal.value_or("-") + "\n");
    return 0;
  });
  EXPECT_NE(
      report.ReadUntil("\r\n").find(
          "cannot open /nonexistent/tty9: No such file or directory|/dev/null is no terminal"),
      std::string::npos)
      << report.shown;
}

}  // namespace
}  // namespace halvoren
