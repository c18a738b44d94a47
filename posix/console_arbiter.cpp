/*
 * Turns the claims and ends of forms, in the order they are reported, into the messages to send,
 * and sends nothing itself. A form is known by its index into consoles_ and running_, which must
 * be below their size. Once set, answering_ stays set even after that form has ended, so no later
 * claim can win.
 */
#include "posix/console_arbiter.hpp"

#include <algorithm>

namespace halvoren {

ConsoleArbiter::ConsoleArbiter(std::vector<std::string> consoles)
    : consoles_(std::move(consoles)), running_(consoles_.size(), true) {}

std::vector<ConsoleArbiter::Message> ConsoleArbiter::Claimed(std::size_t form) {
  if (!running_[form]) return {};
  if (answering_) {
    if (*answering_ == form) return {{form, "ours"}};
    return {{form, "taken " + consoles_[*answering_]}};
  }
  answering_ = form;
  std::vector<Message> messages = {{form, "ours"}};
  for (std::size_t other = 0; other < consoles_.size(); ++other) {
    if (other != form && running_[other]) messages.push_back({other, "taken " + consoles_[form]});
  }
  return messages;
}

std::vector<ConsoleArbiter::Message> ConsoleArbiter::Ended(std::size_t form, int status) {
  if (!running_[form]) return {};
  running_[form] = false;
  worstStatus_ = std::max(worstStatus_, status);
  // An empty answering_ equals no index, so an end before any claim returns here too.
  if (answering_ != form) return {};
  answeringStatus_ = status;
  std::vector<Message> messages;
  for (std::size_t other = 0; other < consoles_.size(); ++other) {
    if (running_[other]) messages.push_back({other, "end"});
  }
  return messages;
}

bool ConsoleArbiter::Done() const {
  return std::none_of(running_.begin(), running_.end(), [](bool running) { return running; });
}

// Final only once Done() holds: while the answering form runs, this is the worst status so far.
int ConsoleArbiter::Status() const {
  return answeringStatus_ ? *answeringStatus_ : worstStatus_;
}

}  // namespace halvoren
