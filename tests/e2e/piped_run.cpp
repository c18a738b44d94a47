/*
 * Runs the program on pipes and returns what it wrote and how it ended. RunPiped spawns it, closes
 * its own copies of the child's pipe ends, writes the whole input, and only then drains both
 * outputs and waits for the exit. Waiting before draining could hang on a child stuck at a full
 * pipe. System calls that fail during the setup throw std::system_error.
 */
#include "tests/e2e/piped_run.hpp"

#include <fcntl.h>
#include <linux/capability.h>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <stdexcept>
#include <system_error>

#include "tests/support/guarded_exec.hpp"

extern char** environ;

namespace halvoren::e2e {
namespace {

[[noreturn]] void ThrowErrno(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

// The pointers lead into the strings' own buffers, so the vector must stay alive and unchanged
// until the spawn has returned. The null at the end is the terminator that argv and envp need.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Reads both pipes to their ends, so that neither can fill up and stop the child.
void ReadBoth(int output, int error, std::string& outputText, std::string& errorText) {
  pollfd fds[2] = {{output, POLLIN, 0}, {error, POLLIN, 0}};
  std::string* texts[2] = {&outputText, &errorText};
  int open = 2;
  while (open > 0) {
    // The ten seconds start again at each poll, so they limit a silence, not the length of the
    // run.
    if (poll(fds, 2, 10'000) <= 0) throw std::runtime_error("the program's output did not end");
    for (int i = 0; i < 2; ++i) {
      // A hang-up without data also gets past this check; read then returns 0 and the pipe is
      // closed. Poll skips an entry whose descriptor is -1.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        texts[i]->append(buffer, static_cast<std::size_t>(got));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
}

}  // namespace

PipedRun RunPiped(const HalvorenLaunch& launch, const FakeClockLog& log, const std::string& input,
                  const std::string& outputFile) {
  std::vector<std::string> program = {launch.program};
  program.insert(program.end(), launch.arguments.begin(), launch.arguments.end());
  std::vector<std::string> environment = {"PATH=/usr/local/bin:/usr/bin:/bin"};
  for (const auto& [name, value] : Options(launch, log).launch.environment) {
    environment.push_back(name + "=" + value);
  }
  auto [command, childEnvironment] = testing::UnderTheEmulator(program, environment);
  // Root could regain the capability at exec unless it also leaves the bounding set. Where it is
  // already gone, the command runs without setpriv.
  if (prctl(PR_CAPBSET_READ, CAP_SYS_TIME, 0, 0, 0) == 1) {
    command.insert(command.begin(),
                   {"/usr/bin/setpriv", "--bounding-set", "-sys_time", "--inh-caps", "-sys_time"});
  }

  int in[2], out[2], err[2];
  // Close-on-exec leaves the child only the dup2 copies. If it inherited in[1], it would never see
  // its input end.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
    ThrowErrno("pipe2");
  }
  const int file = outputFile.empty() ? -1 : open(outputFile.c_str(), O_WRONLY | O_CLOEXEC);
  if (!outputFile.empty() && file < 0) ThrowErrno("open");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  // With an output file, nothing writes to the output pipe, so it ends at once and the returned
  // output is empty.
  posix_spawn_file_actions_adddup2(&actions, file >= 0 ? file : out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);  // no controlling terminal either
  auto argv = Pointers(command);
  auto envp = Pointers(childEnvironment);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // While this process held out[1] or err[1] open, ReadBoth would never see the end of that pipe.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  if (file >= 0) close(file);
  if (spawned != 0) {
    // posix_spawn returns its error number, while ThrowErrno reads errno.
    errno = spawned;
    ThrowErrno("posix_spawn");
  }
  // The pipe holds far more than a few keys, so the write cannot block on the reader. A program
  // that ends before it reads (its output unwritable, say) closes the pipe: the keys are then
  // lost, which is the program's answer, not the harness's failure.
  signal(SIGPIPE, SIG_IGN);
  // SIGPIPE is ignored only after the spawn, because an ignored signal stays ignored across exec
  // and the child would inherit that.
  if (!input.empty() && write(in[1], input.data(), input.size()) < 0 && errno != EPIPE) {
    ThrowErrno("write");
  }
  close(in[1]);

  PipedRun run;
  ReadBoth(out[0], err[0], run.output, run.standardError);
  int status = 0;
  waitpid(pid, &status, 0);
  // An exit with 3 gives 3; an end by SIGKILL, signal 9, gives 137.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

}  // namespace halvoren::e2e
