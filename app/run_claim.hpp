#pragma once

#include <optional>
#include <string>

namespace halvoren {

// Where the forms on several consoles learn which of them the run belongs to: the first that
// asks gets it, and every other learns on which console it is being answered, and when that
// run has ended.
class RunClaim {
 public:
  struct News {
    enum class Kind { Ours, Taken, Ended };
    Kind kind = Kind::Ended;
    std::string where;  // for Taken: the console that has the run, "ttyS0"
  };

  virtual ~RunClaim() = default;
  // Asks for the run and waits for the answer: Ours, Taken, or Ended when nobody answers.
  virtual News Claim() = 0;
  // What came without asking, without waiting: Taken, Ended, or nothing yet.
  virtual std::optional<News> Look() = 0;
};

}  // namespace halvoren
