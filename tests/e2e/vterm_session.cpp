#include "tests/e2e/vterm_session.hpp"

#include <algorithm>

#include "tests/e2e/process_stats.hpp"

namespace halvoren::e2e {
namespace {

constexpr std::string_view kSynchronizedOutputQuery = "\x1b[?2026$p";
constexpr std::string_view kCursorShapeQuery = "\x1bP$q q\x1b\\";
constexpr auto kConditionRecheck = 10ms;

}  // namespace

VtermSession::VtermSession(Options options)
    : startedAt_(std::chrono::steady_clock::now()),
      screen_(options.launch.size),
      process_(options.launch),
      queries_{{kSynchronizedOutputQuery, std::move(options.synchronizedOutputReply)},
               {kCursorShapeQuery, std::move(options.cursorShapeReply)}} {}

void VtermSession::SendKeys(std::string_view bytes) {
  if (bytesTypedUnconfirmed_ == 0) {
    bytesReadBeforeTyping_ = ProcessBytesRead(Pid()).value_or(0);
  }
  bytesTypedUnconfirmed_ += bytes.size();
  process_.Write(bytes);
}

void VtermSession::Resize(testing::ScreenSize size) {
  screen_.Resize(size);
  process_.Resize(size);
}

void VtermSession::Pump(std::chrono::milliseconds wait) {
  if (wait > 0ms) process_.WaitReadable(static_cast<int>(wait.count()));
  std::string got = process_.ReadAvailable();
  if (!got.empty()) {
    raw_ += got;
    screen_.Feed(got);
    AnswerQueries();
  }
  standardError_ += process_.ReadStandardError();
  process_.CheckEnded();
}

void VtermSession::AnswerQueries() {
  for (Query& query : queries_) {
    for (;;) {
      size_t at = raw_.find(query.question, query.scanFrom);
      if (at == std::string::npos) {
        // A query may be cut in two by the reads: look again at its possible beginning.
        size_t keep = query.question.size() - 1;
        query.scanFrom = raw_.size() > keep ? raw_.size() - keep : 0;
        break;
      }
      query.scanFrom = at + query.question.size();
      if (query.reply) process_.Write(*query.reply);
    }
  }
}

bool VtermSession::WaitFor(const std::function<bool()>& condition,
                           std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  Pump();
  for (;;) {
    if (condition()) return true;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left <= 0ms) return false;
    Pump(std::min(left, std::chrono::duration_cast<std::chrono::milliseconds>(kConditionRecheck)));
  }
}

bool VtermSession::WaitForExit(std::chrono::milliseconds timeout) {
  bool ended = WaitFor([&] { return Ended().has_value(); }, timeout);
  Pump();
  return ended;
}

bool VtermSession::WaitUntilIdle(std::chrono::milliseconds timeout) {
  bool idle = WaitFor(
      [&] {
        if (Ended()) return false;
        auto read = ProcessBytesRead(Pid());
        if (!read || *read < bytesReadBeforeTyping_ + bytesTypedUnconfirmed_ ||
            process_.UnreadInputBytes() != 0) {
          return false;
        }
        auto state = ProcessState(Pid());
        if (!state || *state != 'S') return false;
        // Blocked in a wait for something, not asleep for a time of its own: a program that
        // waits out a tone between two keys it has read is still at work. Where the call
        // cannot be seen, asleep is all there is to go by.
        return ProcessWaitsForSomething(Pid()).value_or(true);
      },
      timeout);
  if (!idle) return false;
  bytesTypedUnconfirmed_ = 0;
  // What it wrote just before it began to wait may have come after the last look: it has all
  // been written by now, and a read of the terminal waits for what the kernel still carries.
  Pump();
  return true;
}

}  // namespace halvoren::e2e
