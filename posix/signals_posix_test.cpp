// The signal watch's dispositions and masks, each looked at in a child process set up as the
// case needs (a session leader, a shell's job, an orphan), so that the test runner's own
// process group does not decide the outcome.
#include "posix/signals_posix.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

namespace halvoren {
namespace {

// The signals that end the process by default and must restore the terminal first.
std::vector<int> EndingSignals() {
  return {SIGTERM, SIGINT,  SIGQUIT,   SIGHUP, SIGUSR1, SIGUSR2,  SIGALRM,      SIGVTALRM, SIGPROF,
          SIGXCPU, SIGXFSZ, SIGSTKFLT, SIGPWR, SIGIO,   SIGRTMIN, SIGRTMIN + 1, SIGRTMAX};
}
const std::vector<int> kFaults = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};

// Runs the check in a child process whose process group is as the setup made it; what the check
// found wrong, or "ok".
enum class Group {
  SessionLeader,       // a boot unit's service, or setsid
  LeadersGroup,        // a child of the session leader in its group
  ShellJob,            // a job of a job control shell, in a group of its own
  ChildOfAJob,         // started by a script that is a shell's job, in the job's group
  JobWithoutItsShell,  // a job whose shell has gone: its group is orphaned
};

void Report(int fd, const std::string& failures) {
  const std::string text = failures.empty() ? "ok" : failures;
  [[maybe_unused]] const ssize_t n = write(fd, text.data(), text.size());
}

// Runs the body in a new child process, which ends with it.
template <typename Body>
void ForkRunning(Body body) {
  if (fork() == 0) {
    body();
    _exit(0);
  }
}

std::string RunIn(Group group, const std::function<std::string()>& check) {
  int result[2];
  if (pipe(result) != 0) return "no pipe";
  const auto reportCheck = [&] { Report(result[1], check()); };
  const pid_t shell = fork();
  if (shell == 0) {
    close(result[0]);
    setsid();
    int shellGone[2];
    if (pipe(shellGone) != 0) _exit(1);
    switch (group) {
      case Group::SessionLeader:
        reportCheck();
        break;
      case Group::LeadersGroup:
        ForkRunning(reportCheck);
        break;
      case Group::ShellJob:
        ForkRunning([&] {
          setpgid(0, 0);
          reportCheck();
        });
        break;
      case Group::ChildOfAJob:
        ForkRunning([&] {
          setpgid(0, 0);
          ForkRunning(reportCheck);
          wait(nullptr);
        });
        break;
      case Group::JobWithoutItsShell: {
        const pid_t shellPid = getpid();
        ForkRunning([&] {
          close(shellGone[1]);
          setpgid(0, 0);
          char byte;
          [[maybe_unused]] const ssize_t n = read(shellGone[0], &byte, 1);  // 0 at the end
          while (getppid() == shellPid) usleep(1000);
          reportCheck();
        });
        _exit(0);  // without waiting: the job outlives its shell
      }
    }
    while (wait(nullptr) > 0) {
    }
    _exit(0);
  }
  close(result[1]);
  waitpid(shell, nullptr, 0);
  std::string text;
  char buffer[1024];
  for (ssize_t n; (n = read(result[0], buffer, sizeof buffer)) > 0;) {  // until every writer ends
    text.append(buffer, static_cast<std::size_t>(n));
  }
  close(result[0]);
  return text;
}

struct sigaction ActionOf(int signal) {
  struct sigaction action {};
  sigaction(signal, nullptr, &action);
  return action;
}

std::string Name(int signal) {
  const char* name = sigabbrev_np(signal);
  return name ? name : "signal " + std::to_string(signal);
}

TEST(StoppingPossible, OnlyWhereAShellOfTheSessionRunsTheGroupAsAJob) {
  const struct {
    Group group;
    bool possible;
  } cases[] = {{Group::SessionLeader, false},
               {Group::LeadersGroup, false},
               {Group::ShellJob, true},
               {Group::ChildOfAJob, true},
               {Group::JobWithoutItsShell, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(
        RunIn(c.group,
              [&] { return StoppingPossible() == c.possible ? "" : std::string("wrong answer"); }),
        "ok")
        << static_cast<int>(c.group);
  }
}

TEST(SignalWatch, EveryHandlerHoldsEveryOtherSignal) {
  const auto check = [] {
    SignalWatch watch;
    std::vector<int> handled = EndingSignals();
    handled.insert(handled.end(), kFaults.begin(), kFaults.end());
    handled.insert(handled.end(), {SIGTSTP, SIGCONT, SIGWINCH});
    std::string failures;
    for (int signal : handled) {
      const struct sigaction action = ActionOf(signal);
      if (action.sa_handler == SIG_DFL || action.sa_handler == SIG_IGN) {
        failures += Name(signal) + " has no handler; ";
        continue;
      }
      for (int other : handled) {
        if (!sigismember(&action.sa_mask, other)) {
          failures += Name(signal) + "'s handler lets " + Name(other) + " in; ";
        }
      }
    }
    return failures;
  };
  EXPECT_EQ(RunIn(Group::ShellJob, check), "ok");
}

TEST(SignalWatch, StopSignalsAreIgnoredWhereTheyCannotStop) {
  const auto dispositions = [](bool stoppable) {
    return [stoppable] {
      std::string failures;
      {
        SignalWatch watch;
        for (int signal : {SIGTSTP, SIGTTIN, SIGTTOU}) {
          const auto handler = ActionOf(signal).sa_handler;
          const bool ignored = handler == SIG_IGN;
          // Where a stop can stop, SIGTSTP hands the terminal back first; the others stop as
          // they always did.
          const bool expectedIgnored = !stoppable;
          if (ignored != expectedIgnored) failures += Name(signal) + " wrongly (not) ignored; ";
          if (stoppable && signal == SIGTSTP && handler == SIG_DFL) failures += "no TSTP handler; ";
        }
      }
      for (int signal : {SIGTSTP, SIGTTIN, SIGTTOU}) {
        if (ActionOf(signal).sa_handler != SIG_DFL) failures += Name(signal) + " not given back; ";
      }
      return failures;
    };
  };
  EXPECT_EQ(RunIn(Group::SessionLeader, dispositions(false)), "ok");
  EXPECT_EQ(RunIn(Group::JobWithoutItsShell, dispositions(false)), "ok");
  EXPECT_EQ(RunIn(Group::ShellJob, dispositions(true)), "ok");
}

TEST(SignalWatch, SignalsIgnoredByTheStarterStayIgnored) {
  const auto check = [] {
    std::signal(SIGHUP, SIG_IGN);  // as under nohup
    std::signal(SIGUSR1, SIG_IGN);
    SignalWatch watch;
    std::string failures;
    for (int signal : {SIGHUP, SIGUSR1}) {
      if (ActionOf(signal).sa_handler != SIG_IGN) failures += Name(signal) + " caught; ";
    }
    return failures;
  };
  EXPECT_EQ(RunIn(Group::ShellJob, check), "ok");
}

void MarkSignal(int) {}

// At its end the watch puts back every action it found: a handler of its own with its mask,
// the ignored ones, and the default or whatever else was there.
TEST(SignalWatch, PutsBackWhatItFoundAtItsEnd) {
  const auto check = [] {
    struct sigaction own {};
    own.sa_handler = MarkSignal;
    own.sa_flags = SA_RESTART;
    sigemptyset(&own.sa_mask);
    sigaddset(&own.sa_mask, SIGALRM);
    sigaction(SIGUSR2, &own, nullptr);
    std::signal(SIGHUP, SIG_IGN);
    const std::vector<int> others = {SIGTERM, SIGINT, SIGWINCH, SIGCONT, SIGSEGV, SIGRTMIN};
    std::vector<struct sigaction> before;  // a sanitizer has handlers of its own for faults
    for (int signal : others) before.push_back(ActionOf(signal));
    { SignalWatch watch; }
    std::string failures;
    const struct sigaction usr2 = ActionOf(SIGUSR2);
    if (usr2.sa_handler != MarkSignal || !sigismember(&usr2.sa_mask, SIGALRM) ||
        (usr2.sa_flags & SA_RESTART) == 0) {
      failures += "SIGUSR2's own handler not back; ";
    }
    if (ActionOf(SIGHUP).sa_handler != SIG_IGN) failures += "SIGHUP not ignored again; ";
    for (std::size_t i = 0; i < others.size(); ++i) {
      if (ActionOf(others[i]).sa_handler != before[i].sa_handler) {
        failures += Name(others[i]) + " not as before; ";
      }
    }
    return failures.empty() ? std::string("ok") : failures;
  };
  EXPECT_EQ(RunIn(Group::ShellJob, check), "ok");
}

TEST(SignalsHeld, HoldsTheRestoringSignalsButNeverTheFaults) {
  const auto check = [] {
    std::string failures;
    sigset_t before, during, after;
    sigprocmask(SIG_SETMASK, nullptr, &before);
    {
      SignalsHeld held;
      sigprocmask(SIG_SETMASK, nullptr, &during);
    }
    sigprocmask(SIG_SETMASK, nullptr, &after);
    std::vector<int> held = EndingSignals();
    held.insert(held.end(), {SIGTSTP, SIGCONT, SIGWINCH});
    for (int signal : held) {
      if (!sigismember(&during, signal)) failures += Name(signal) + " not held; ";
      if (sigismember(&after, signal)) failures += Name(signal) + " still held after; ";
    }
    for (int signal : kFaults) {
      if (sigismember(&during, signal)) failures += Name(signal) + " held; ";
    }
    return failures;
  };
  EXPECT_EQ(RunIn(Group::ShellJob, check), "ok");
}

}  // namespace
}  // namespace halvoren
