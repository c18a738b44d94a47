/*
 * Forks a child for each console and gives the run to one of them. Parent and child share a socket
 * pair that carries short texts: a ClaimLine sends a claim up, and the parent's poll loop feeds
 * claims and endings to a ConsoleArbiter and sends its messages back down. A closed line stands
 * for the end of whoever held the other side. TakeConsole, called inside a child, moves the form
 * onto its device.
 */
#include "posix/console_forms_posix.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "posix/console_arbiter.hpp"

namespace halvoren {
namespace {

constexpr std::string_view kClaim = "claim";
constexpr std::string_view kOurs = "ours";
constexpr std::string_view kTaken = "taken ";
constexpr std::string_view kEnd = "end";
// Once the answering form has ended, the others end within this time, or are killed.
constexpr int kMostWaitForTheOthersMs = 3000;

bool Send(int fd, std::string_view text) {
  for (;;) {
    // MSG_NOSIGNAL turns a vanished peer into a plain false; without it SIGPIPE would kill the
    // sender.
    if (send(fd, text.data(), text.size(), MSG_NOSIGNAL) >= 0) return true;
    if (errno != EINTR) return false;
  }
}

// One message; nothing when there is none yet (only without waiting); "" at the end.
std::optional<std::string> Receive(int fd, bool wait) {
  char buffer[256];
  for (;;) {
    // The sockets are SOCK_SEQPACKET, so one recv takes one message. A text over 256 bytes would
    // be cut, which leaves 250 for the name after "taken ".
    const ssize_t n = recv(fd, buffer, sizeof buffer, wait ? 0 : MSG_DONTWAIT);
    if (n >= 0) return std::string(buffer, static_cast<std::size_t>(n));
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return std::nullopt;
    return std::string();
  }
}

ClaimLine::News NewsOf(std::string_view message) {
  if (message == kOurs) return {ClaimLine::Answer::Ours, ""};
  if (message.starts_with(kTaken)) {
    return {ClaimLine::Answer::Taken, std::string(message.substr(kTaken.size()))};
  }
  return {ClaimLine::Answer::Ended, ""};
}

int StatusOf(int waitStatus) {
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  return 1;  // killed: whatever it had set stays set, but the run did not end as it should
}

struct Child {
  pid_t pid = -1;
  int fd = -1;  // the parent's end of the line
};

// In the child: the form on its console, and nothing of the parent's but its own line.
[[noreturn]] void RunChild(const ConsoleForm& console, pid_t parent,
                           const std::vector<std::array<int, 2>>& lines, std::size_t own,
                           const std::function<int(const ConsoleForm&, ClaimLine&)>& form) {
  // The forms end with the parent, however it ends.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  // A parent that died before prctl took effect would never trigger the signal, so the child
  // checks for that itself.
  if (getppid() != parent) _exit(1);
  // A copy of another child's end would keep that line open after its owner had ended, and the
  // parent would not notice; a copy of a parent's end would hide the parent's death.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i][0] >= 0) close(lines[i][0]);
    if (i != own && lines[i][1] >= 0) close(lines[i][1]);
  }
  // Gives a session without a controlling terminal, which TakeConsole needs; a freshly forked
  // child leads no process group, so setsid is allowed.
  setsid();
  setenv("TERM", console.term.c_str(), 1);
  ClaimLine line(lines[own][1]);
  const int status = form(console, line);
  // _exit skips the stdio flush along with the exit handlers inherited from the parent, so
  // buffered output is written first.
  std::fflush(nullptr);
  _exit(status);
}

}  // namespace

ClaimLine::News ClaimLine::Claim() {
  if (!Send(fd_, kClaim)) return {Answer::Ended, ""};
  // News sent before the claim was read answers it as well as the answer to it would.
  return NewsOf(Receive(fd_, true).value_or(""));
}

std::optional<ClaimLine::News> ClaimLine::Look() {
  const std::optional<std::string> message = Receive(fd_, false);
  if (!message) return std::nullopt;
  return NewsOf(*message);
}

int RunConsoleForms(const std::vector<ConsoleForm>& consoles,
                    const std::function<int(const ConsoleForm&, ClaimLine&)>& form) {
  std::vector<std::string> names;
  for (const ConsoleForm& console : consoles) names.push_back(console.name);
  ConsoleArbiter arbiter(names);
  std::vector<std::array<int, 2>> lines(consoles.size(), {-1, -1});
  for (auto& line : lines) {
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, line.data()) != 0) line = {-1, -1};
  }
  std::vector<Child> children(consoles.size());
  const pid_t parent = getpid();
  // Text still buffered here would be copied by each fork and could be written more than once.
  std::fflush(nullptr);
  for (std::size_t i = 0; i < consoles.size(); ++i) {
    const pid_t pid = lines[i][0] >= 0 ? fork() : -1;
    if (pid == 0) RunChild(consoles[i], parent, lines, i, form);
    if (lines[i][1] >= 0) close(lines[i][1]);
    if (pid < 0) {
      if (lines[i][0] >= 0) close(lines[i][0]);
      arbiter.Ended(i, 1);
      continue;
    }
    children[i] = {pid, lines[i][0]};
  }

  const auto tell = [&](const std::vector<ConsoleArbiter::Message>& messages) {
    for (const ConsoleArbiter::Message& message : messages) {
      if (children[message.to].fd >= 0) Send(children[message.to].fd, message.text);
    }
  };
  while (!arbiter.Done()) {
    std::vector<pollfd> fds;
    std::vector<std::size_t> forms;
    for (std::size_t i = 0; i < children.size(); ++i) {
      // fds and forms grow together, so fds[k] belongs to child forms[k]: with child 0 of three
      // ended, fds[0] is child 1.
      if (!arbiter.Running(i)) continue;
      fds.push_back({children[i].fd, POLLIN, 0});
      forms.push_back(i);
    }
    // While nobody has the run, or the form that has it is still running, the wait has no limit;
    // after that poll gives up at 3000 ms.
    const bool othersToEnd = arbiter.Answering() && !arbiter.Running(*arbiter.Answering());
    const int ready = poll(fds.data(), fds.size(), othersToEnd ? kMostWaitForTheOthersMs : -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      // After a timeout the loop goes on: the killed children's lines close, the next poll reports
      // it, and they are reaped below.
      for (const std::size_t i : forms) kill(children[i].pid, SIGKILL);
      if (ready < 0) return 1;
      continue;
    }
    for (std::size_t k = 0; k < fds.size(); ++k) {
      if (fds[k].revents == 0) continue;
      const std::size_t i = forms[k];
      const std::optional<std::string> message = Receive(children[i].fd, false);
      if (!message) continue;
      if (*message == kClaim) {
        tell(arbiter.Claimed(i));
        continue;
      }
      if (!message->empty()) continue;
      // The line ends with the child.
      close(children[i].fd);
      // Cleared before the tell below, which skips a child whose fd is -1.
      children[i].fd = -1;
      int waitStatus = 0;
      while (waitpid(children[i].pid, &waitStatus, 0) < 0 && errno == EINTR) {
      }
      tell(arbiter.Ended(i, StatusOf(waitStatus)));
    }
  }
  return arbiter.Status();
}

std::optional<std::string> TakeConsole(const std::string& device) {
  // Without waiting for a serial line's carrier; the form's reads wait as usual.
  const int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return "cannot open " + device + ": " + std::strerror(errno);
  std::optional<std::string> problem;
  // TIOCSCTTY needs a session leader that has no controlling terminal yet; its argument 0 asks not
  // to steal one from another session.
  if (!isatty(fd)) {
    problem = device + " is no terminal";
  } else if (ioctl(fd, TIOCSCTTY, 0) != 0) {
    problem = errno == EPERM ? device + " is in use: it is another session's terminal"
                             : "cannot take " + device + ": " + std::strerror(errno);
  } else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 ||
             dup2(fd, STDIN_FILENO) < 0 || dup2(fd, STDOUT_FILENO) < 0) {
    problem = "cannot take " + device + ": " + std::strerror(errno);
  }
  // A descriptor of 0 or 1 is itself the standard one and must stay open. Clearing O_NONBLOCK once
  // covers both, as dup2 shares the open file's flags.
  if (fd > STDOUT_FILENO) close(fd);
  return problem;
}

std::string ReadKernelText(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return "";
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    // Checked after the append, so the text stays within 65536 + 4096 = 69632 bytes.
    if (text.size() > 65536) break;
  }
  close(fd);
  return text.substr(0, text.find('\n'));
}

}  // namespace halvoren
