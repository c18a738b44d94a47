#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace halvoren {

// What the parent of the forms on several consoles decides: the first form that claims the run
// gets it, every other hears on which console it is answered, and once that form has ended the
// others are told to end too. The run's status is the answering form's; where none answered,
// the worst status of them all.
class ConsoleArbiter {
 public:
  // What a form is told, in the words of the line between them.
  struct Message {
    std::size_t to;
    std::string text;  // "ours", "taken NAME" or "end"
    friend bool operator==(const Message&, const Message&) = default;
  };

  // The forms' consoles by the names the others are told, "ttyS0".
  explicit ConsoleArbiter(std::vector<std::string> consoles);

  std::vector<Message> Claimed(std::size_t form);
  std::vector<Message> Ended(std::size_t form, int status);

  // Every form has ended.
  bool Done() const;
  int Status() const;
  std::optional<std::size_t> Answering() const { return answering_; }
  bool Running(std::size_t form) const { return running_[form]; }

 private:
  std::vector<std::string> consoles_;
  std::vector<bool> running_;
  std::optional<std::size_t> answering_;
  std::optional<int> answeringStatus_;
  int worstStatus_ = 0;
};

}  // namespace halvoren
