/*
 * Wraps a console's backend so that input reaches the form only once the run belongs to this
 * console. Every answer or piece of news from the claim goes through Take, which either marks the
 * run as ours and returns, or leaves by throwing ProgramEnd. Once the run is ours, neither keys
 * nor waits consult the claim again.
 */
#include "app/claiming_backend.hpp"

#include <utility>

#include "text/failure.hpp"

namespace halvoren {
namespace {

constexpr int kScreenForeground = 3;  // cyan, as the form's own
constexpr int kScreenBackground = 1;  // blue
constexpr int kLineRow = 12;

}  // namespace

Snapshot AnsweredElsewhereScreen(std::string_view where) {
  Snapshot screen;
  const Attribute colours = MakeAttribute(kScreenForeground, kScreenBackground, false);
  for (Cell& cell : screen.cells) cell = Cell{' ', colours};
  screen.clearAttribute = colours;
  std::string line = "The date and time are being confirmed on ";
  line.append(where);
  line += '.';
  // Cutting before centring keeps the start at column 1 or later. On 80 columns the line for
  // "ttyS0" has 47 characters, so it starts at 1 + 33 / 2 = 17.
  if (line.size() > static_cast<std::size_t>(kColumns)) line.resize(kColumns);
  const int start = 1 + (kColumns - static_cast<int>(line.size())) / 2;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    // Only printable ASCII of a name: anything else shows as '?'.
    screen.At(kLineRow, start + static_cast<int>(i)).code =
        c >= 0x20 && c < 0x7f ? c : static_cast<unsigned char>('?');
  }
  screen.cursorVisible = false;
  return screen;
}

ClaimingBackend::ClaimingBackend(ConsoleBackend& inner, RunClaim& claim, std::function<void()> won)
    : inner_(inner), claim_(claim), won_(std::move(won)) {}

std::optional<KeyEvent> ClaimingBackend::PollKey() {
  std::optional<KeyEvent> key = inner_.PollKey();
  // An empty poll claims nothing.
  if (!key || ours_) return key;
  // Before the key acts anywhere: the run is this console's, or not at all.
  Take(claim_.Claim());
  return key;
}

bool ClaimingBackend::ClaimWithoutKey() {
  // Take returns only for Ours, so a lost run leaves by exception and not as false.
  if (!ours_) Take(claim_.Claim());
  return ours_;
}

void ClaimingBackend::SleepUntilInput(std::optional<TimePoint> deadline) {
  inner_.SleepUntilInput(deadline);
  if (ours_) return;
  if (const std::optional<RunClaim::News> news = claim_.Look()) Take(*news);
}

void ClaimingBackend::Take(const RunClaim::News& news) {
  switch (news.kind) {
    case RunClaim::News::Kind::Ours:
      // Set before the callback, so that `won_` already sees the run as ours.
      ours_ = true;
      won_();
      return;
    case RunClaim::News::Kind::Taken:
      // GiveWay never returns, so this case does not run on into the next.
      GiveWay(news.where);
    case RunClaim::News::Kind::Ended:
      gaveWay_ = true;  // nobody arbitrates any more: the run is not this form's
      throw ProgramEnd{0};
  }
}

void ClaimingBackend::GiveWay(const std::string& where) {
  gaveWay_ = true;
  inner_.Show(AnsweredElsewhereScreen(where));
  for (;;) {
    while (inner_.PollKey()) {
    }
    // With no deadline, only a key or news of the claim is expected to end this wait.
    inner_.SleepUntilInput(std::nullopt);
    const std::optional<RunClaim::News> news = claim_.Look();
    // Repeated Taken news changes nothing; the line stays up until Ended.
    if (news && news->kind == RunClaim::News::Kind::Ended) throw ProgramEnd{0};
  }
}

}  // namespace halvoren
