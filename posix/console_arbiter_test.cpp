/*
 * Plays rows of claims and ends to an arbiter and compares the messages after each event, then
 * Done() and Status() after the last one. Each row gets a fresh arbiter for three consoles, where
 * form 0 is tty1, form 1 is ttyS0 and form 2 is hvc0.
 */
#include "posix/console_arbiter.hpp"

#include <gtest/gtest.h>

namespace halvoren {

// GoogleTest finds this by argument-dependent lookup when it prints a mismatch, so it must stay in
// the namespace of ConsoleArbiter, outside the unnamed one.
void PrintTo(const ConsoleArbiter::Message& m, std::ostream* out) {
  *out << m.to << ": " << m.text;
}

namespace {

using Messages = std::vector<ConsoleArbiter::Message>;

// One event the parent sees: a form claims the run, or ends with a status.
struct Event {
  enum class Kind { Claim, End } kind;
  std::size_t form;
  // Read for an End only; a Claim's 0 is a filler.
  int status = 0;
  // Compared in order: the claiming form's message first, then the others by rising index.
  Messages told;  // what the forms are told upon it
};

struct ArbiterCase {
  const char* name;
  std::vector<Event> events;
  bool done;
  int status;
};

TEST(ConsoleArbiterTest, GivesTheRunToTheFirstClaimAndEndsTheOthersWithIt) {
  using K = Event::Kind;
  // In the last row form 2 never ends, so Done() is false although the status is already the
  // answering form's 1. In the row without a claim the statuses 0, 1 and 0 give 1.
  const ArbiterCase cases[] = {
      {"the first claim wins, the second hears where",
       {{K::Claim, 1, 0, {{1, "ours"}, {0, "taken ttyS0"}, {2, "taken ttyS0"}}},
        {K::Claim, 0, 0, {{0, "taken ttyS0"}}},
        {K::End, 1, 0, {{0, "end"}, {2, "end"}}},
        {K::End, 0, 0, {}},
        {K::End, 2, 0, {}}},
       true,
       0},
      {"the answering form's status, not the others'",
       {{K::Claim, 0, 0, {{0, "ours"}, {1, "taken tty1"}, {2, "taken tty1"}}},
        {K::End, 2, 1, {}},
        {K::End, 0, 0, {{1, "end"}}},
        {K::End, 1, 0, {}}},
       true,
       0},
      {"a form that fails before anyone claims tells nobody, and its status does not count",
       {{K::End, 0, 1, {}},
        {K::Claim, 2, 0, {{2, "ours"}, {1, "taken hvc0"}}},
        {K::End, 2, 0, {{1, "end"}}},
        {K::End, 1, 0, {}}},
       true,
       0},
      {"no claim at all: the worst status",
       {{K::End, 0, 0, {}}, {K::End, 1, 1, {}}, {K::End, 2, 0, {}}},
       true,
       1},
      {"an ended form claims nothing",
       {{K::End, 0, 1, {}}, {K::Claim, 0, 0, {}}, {K::End, 1, 0, {}}, {K::End, 2, 0, {}}},
       true,
       1},
      {"the answering form fails",
       {{K::Claim, 0, 0, {{0, "ours"}, {1, "taken tty1"}, {2, "taken tty1"}}},
        {K::End, 0, 1, {{1, "end"}, {2, "end"}}},
        {K::End, 1, 0, {}}},
       false,
       1},
  };
  for (const ArbiterCase& c : cases) {
    SCOPED_TRACE(c.name);
    ConsoleArbiter arbiter({"tty1", "ttyS0", "hvc0"});
    for (const Event& e : c.events) {
      const Messages told =
          e.kind == K::Claim ? arbiter.Claimed(e.form) : arbiter.Ended(e.form, e.status);
      EXPECT_EQ(told, e.told) << "form " << e.form;
    }
    EXPECT_EQ(arbiter.Done(), c.done);
    EXPECT_EQ(arbiter.Status(), c.status);
  }
}

}  // namespace
}  // namespace halvoren
