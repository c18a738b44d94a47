#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace halvoren {

// A form's end of the line to the parent that gives the run to one console only.
class ClaimLine {
 public:
  enum class Answer { Ours, Taken, Ended };
  struct News {
    Answer answer = Answer::Ended;
    std::string where;  // for Taken: the console that has the run
  };

  explicit ClaimLine(int fd) : fd_(fd) {}
  // Readable whenever the parent has said something: a form's waits end on it.
  int Fd() const { return fd_; }
  // Asks for the run and waits for the answer; Ended when the parent has gone.
  News Claim();
  // What the parent said without being asked, without waiting.
  std::optional<News> Look();

 private:
  int fd_;
};

// One console for a form: its device and the terminal type to draw for.
struct ConsoleForm {
  std::string device;  // "/dev/ttyS0"
  std::string name;    // how the others name it, "ttyS0"
  std::string term;
};

// Runs `form` for each console in a child process of its own, in a new session, with TERM set
// for that console; the child ends with what `form` returns, and with the parent. The parent
// gives the run to the first form that claims it and ends the others once it has ended; the
// status is that form's, or the worst of all where none claimed it. A child that cannot be
// started is a form that ended with status 1.
int RunConsoleForms(const std::vector<ConsoleForm>& consoles,
                    const std::function<int(const ConsoleForm&, ClaimLine&)>& form);

// In a form's child: makes the console its controlling terminal and its standard input and
// output. An error in words when it cannot: the device does not open, or it is another
// session's controlling terminal (someone logged in there).
std::optional<std::string> TakeConsole(const std::string& device);

// The first line of a file of the kernel's (/sys, /proc), "" when it cannot be read.
std::string ReadKernelText(const std::string& path);

}  // namespace halvoren
