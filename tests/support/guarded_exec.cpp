/*
 * Starts programs only after the right to set the clock has been taken from them. The parent
 * prepares the command line, forks, and waits on a close-on-exec pipe; the child drops the
 * capability, checks that it is gone, and execs. A failure travels back through the pipe as one
 * int, either an errno or the marker for a kept capability, and becomes an exception in the
 * parent. A successful exec just closes the pipe.
 */
#include "tests/support/guarded_exec.hpp"

#include <elf.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace halvoren::testing {
namespace {

// What the child writes to the error pipe when the capability stayed; errno values are positive.
constexpr int kClockCapabilityKept = -1;

bool InInheritableSet() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
  if (syscall(SYS_capget, &header, data) != 0) return true;  // unknown: assume the worst
  // Capabilities are spread over 32-bit words: CAP_SYS_TIME is number 25, so this tests bit 25 of
  // word 0.
  return (data[CAP_TO_INDEX(CAP_SYS_TIME)].inheritable & CAP_TO_MASK(CAP_SYS_TIME)) != 0;
}

void DropFromInheritableSet() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
  if (syscall(SYS_capget, &header, data) != 0) return;
  // capset replaces whole sets, so the sets just read go back with this one bit cleared; starting
  // from zeros would drop everything else.
  data[CAP_TO_INDEX(CAP_SYS_TIME)].inheritable &= ~CAP_TO_MASK(CAP_SYS_TIME);
  syscall(SYS_capset, &header, data);
}

// The machine an ELF file is built for (its e_machine); 0 for another kind of file. Under the
// emulator /proc/self/exe is the emulated program.
int MachineOf(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  unsigned char header[EI_NIDENT + 4] = {};
  if (!file.read(reinterpret_cast<char*>(header), sizeof header) ||
      std::memcmp(header, ELFMAG, SELFMAG) != 0) {
    return 0;
  }
  // The two bytes after e_type are joined in the file's own byte order: a little-endian x86-64
  // file has 3E 00 there, which gives 0x3E, or 62.
  return header[EI_DATA] == ELFDATA2MSB ? header[EI_NIDENT + 2] << 8 | header[EI_NIDENT + 3]
                                        : header[EI_NIDENT + 3] << 8 | header[EI_NIDENT + 2];
}

void Report(int errorPipe, int what) {
  [[maybe_unused]] const ssize_t n = write(errorPipe, &what, sizeof what);
}

}  // namespace

const std::vector<std::string>& Emulator() {
  static const std::vector<std::string> words = [] {
    std::vector<std::string> split;
    std::istringstream line(HALVOREN_TEST_EMULATOR);
    for (std::string word; line >> word;) split.push_back(word);
    return split;
  }();
  return words;
}

ExecLine UnderTheEmulator(std::vector<std::string> command, std::vector<std::string> environment) {
  if (Emulator().empty() || MachineOf(command.front()) != MachineOf("/proc/self/exe")) {
    return {std::move(command), std::move(environment)};
  }
  std::vector<std::string> emulated = Emulator();
  // Each LD_PRELOAD entry moves out of the environment into a -E option. These go in before the
  // command, because words after the program's name would be its own arguments.
  std::erase_if(environment, [&](const std::string& entry) {
    if (!entry.starts_with("LD_PRELOAD=")) return false;
    emulated.insert(emulated.end(), {"-E", entry});
    return true;
  });
  emulated.insert(emulated.end(), command.begin(), command.end());
  return {std::move(emulated), std::move(environment)};
}

bool ClockCapabilityInBoundingSet() {
  return prctl(PR_CAPBSET_READ, CAP_SYS_TIME, 0, 0, 0) != 0;  // 1, or -1 when unknown
}

bool DropClockCapability() {
  if (ClockCapabilityInBoundingSet()) prctl(PR_CAPBSET_DROP, CAP_SYS_TIME, 0, 0, 0);
  DropFromInheritableSet();  // which takes it out of the ambient set too
  prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_LOWER, CAP_SYS_TIME, 0, 0);  // where capset failed
  // The results of the calls above are not looked at; what counts is the state they leave. The
  // ambient set needs no check of its own, as the kernel keeps it within the inheritable set.
  return !ClockCapabilityInBoundingSet() && !InInheritableSet();
}

void ExecWithoutClockCapability(char** argv, char** envp, int errorPipe) {
  if (!DropClockCapability()) {
    Report(errorPipe, kClockCapabilityKept);
    _exit(127);
  }
  // Returns only on failure. The pipe must be close-on-exec, or the parent would go on waiting
  // while the program runs.
  execve(argv[0], argv, envp);
  Report(errorPipe, errno);
  _exit(127);
}

void ThrowIfNotStarted(int errorPipe, pid_t child, const std::string& program) {
  int reported = 0;
  // Blocks until the child reports or its end closes. The parent must have closed its own write
  // end before, or the end of file would never come.
  const ssize_t got = read(errorPipe, &reported, sizeof reported);
  close(errorPipe);
  if (got != sizeof reported) return;  // the exec closed the pipe: the program runs
  waitpid(child, nullptr, 0);
  if (reported == kClockCapabilityKept) {
    throw std::runtime_error("refusing to start " + program +
                             ": CAP_SYS_TIME cannot be taken out of its bounding set");
  }
  throw std::system_error(reported, std::generic_category(), "starting " + program);
}

pid_t StartWithStreams(const std::vector<std::string>& command,
                       const std::vector<std::string>& environment, int input, int output) {
  ExecLine line = UnderTheEmulator(command, environment);
  // Built before the fork, so that the child allocates nothing. The pointers lead into the strings
  // of line, which must stay unchanged until the exec.
  std::vector<char*> argv, envp;
  for (std::string& s : line.command) argv.push_back(s.data());
  argv.push_back(nullptr);
  for (std::string& s : line.environment) envp.push_back(s.data());
  envp.push_back(nullptr);
  int errorPipe[2];
  if (pipe2(errorPipe, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category());
  const pid_t pid = fork();
  if (pid < 0) throw std::system_error(errno, std::generic_category(), "fork");
  if (pid == 0) {
    close(errorPipe[0]);
    // The copies dup2 makes are not close-on-exec, so the program keeps them even when the
    // originals are closed by the exec.
    if (dup2(input, STDIN_FILENO) < 0 || dup2(output, STDOUT_FILENO) < 0) {
      Report(errorPipe[1], errno);
      _exit(127);
    }
    ExecWithoutClockCapability(argv.data(), envp.data(), errorPipe[1]);
  }
  close(errorPipe[1]);
  ThrowIfNotStarted(errorPipe[0], pid, command.front());
  return pid;
}

}  // namespace halvoren::testing
