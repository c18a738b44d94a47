#include "posix/terminal_backend_posix.hpp"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "posix/keyboard_terminal_backend_posix.hpp"
#include "posix/redirected_stream_backend_posix.hpp"
#include "text/failure.hpp"

namespace halvoren {

namespace {

constexpr std::string_view kBell = "\x07";
constexpr int kVt220Rows = 24;
constexpr int kVt220Columns = 80;

// The way out ends within 100 ms whatever the terminal's output does: the reset waits this long
// at most for the terminal to take it, and the modes this long for the output to drain.
constexpr std::chrono::milliseconds kMostWaitForTheReset{40};
constexpr std::chrono::milliseconds kMostWaitForTheDrain{40};
// A terminal answers within a round trip; one that does not know the question never does.
constexpr std::chrono::milliseconds kMostWaitForAnAnswer{100};

bool LocaleIsUtf8() {
  return LocaleNamesUtf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
}

timespec ToTimespec(std::chrono::nanoseconds span) {
  if (span < std::chrono::nanoseconds::zero()) span = std::chrono::nanoseconds::zero();
  timespec result{};
  result.tv_sec = static_cast<time_t>(span.count() / 1'000'000'000);
  result.tv_nsec = static_cast<long>(span.count() % 1'000'000'000);
  return result;
}

timespec ToTimespec(TimePoint at) {
  return ToTimespec(at.time_since_epoch());
}

// The terminal's erase character; none for a stream, or where the terminal has none.
std::optional<std::uint8_t> EraseByte(const std::optional<termios>& saved) {
  const cc_t erase = saved ? saved->c_cc[VERASE] : 0;
  if (erase == 0 || erase == _POSIX_VDISABLE) return std::nullopt;
  return erase;
}

}  // namespace

std::unique_ptr<TerminalBackend> TerminalBackend::Open() {
  Tty tty = Tty::Open();
  const char* term = std::getenv("TERM");
  const std::string_view termName = term != nullptr ? term : "";
  const TerminalTraits traits = TraitsForTerm(termName, LocaleIsUtf8(), std::getenv("COLORTERM"));
  const TakeOverModes modes = TakeOverModesForTerm(termName);
  if (tty.Redirected()) return RedirectedStreamBackend::Open(std::move(tty), traits, modes);
  return KeyboardTerminalBackend::Open(std::move(tty), traits, modes);
}

TerminalBackend::TerminalBackend(Tty tty, TerminalTraits traits, TakeOverModes modes)
    : tty_(std::move(tty)),
      speaker_(tty_.OutputFd()),
      keys_(DecoderOptionsFor(traits, EraseByte(tty_.SavedModes()))),
      renderer_(traits),
      takeOverModes_(modes) {}

TerminalBackend::~TerminalBackend() {
  Restore();
}

void TerminalBackend::TakeOver(bool askTheTerminal) {
  // The handlers know how to restore before the terminal has anything to restore.
  ArmEmergencyRestore();
  if (!tty_.EnterRawMode(Tty::TypedBefore::Drop)) {
    restored_ = true;
    throw FatalFailure("cannot put the terminal into raw mode");
  }
  if (askTheTerminal) {
    // A keyboard's terminal may be a virtual console whose font cannot show the form.
    SignalsHeld held;  // a handler gives the font back from the moment it is swapped
    font_ = ConsoleFontSwap::ForTerminal(tty_.OutputFd());
    ArmEmergencyRestore();
  }
  Write(SetupSequence(renderer_.Traits(), askTheTerminal, takeOverModes_));
  cursorShapeAsked_ =
      askTheTerminal && renderer_.Traits().cursorStyle == TerminalTraits::CursorStyle::Decscusr;
  TakeSize();
}

void TerminalBackend::WatchScreenMemory() {
  screenMemory_ = ScreenMemoryWatch::Open(tty_.OutputFd());
}

void TerminalBackend::MendScreen() {
  if (!screenMemory_) return;
  // Read even with nothing to mend: reading ends the wake, which would come back at once.
  std::optional<ScreenMemory> shown = screenMemory_->Read();
  if (!shown) {
    screenMemory_.reset();  // gone: Ctrl+L and the repaints at the questions remain
    return;
  }
  const std::optional<Snapshot>& drawn = renderer_.LastSnapshot();
  if (!drawn || restored_ || hungUp_ || renderer_.TooSmall()) return;
  const auto damage = mender_.Judge(std::move(*shown), *drawn, renderer_.Traits().utf8);
  if (!damage) return;
  renderer_.Damage(*damage);
  Write(renderer_.Render(*drawn));
}

void TerminalBackend::TakeSize() {
  // An output that is no terminal gets the screen as on one of exactly 80 x 25; a terminal
  // that does not know its size (a serial line) is taken for a VT220's 80 x 24.
  const auto size = tty_.Size();
  const bool sizeUnknown = size && size->ws_row == 0 && size->ws_col == 0;
  rows_ = sizeUnknown ? kVt220Rows : size ? size->ws_row : 0;
  columns_ = sizeUnknown ? kVt220Columns : size ? size->ws_col : 0;
  renderer_.SetTerminalSize(rows_, columns_);
}

void TerminalBackend::ArmEmergencyRestore() {
  EmergencyRestore restore;
  restore.fd = tty_.OutputFd();
  restore.writeFd = tty_.OwnOutputFd();
  restore.restoreModes = tty_.SavedModes().has_value();
  if (restore.restoreModes) restore.modes = *tty_.SavedModes();
  restore.SetReset(EmergencyResetSequence(renderer_.Traits(), takeOverModes_));
  restore.consoleSpeaker = speaker_.OnConsole();
  restore.font = font_ ? font_->EmergencyCalls() : nullptr;
  signals_.Arm(restore);
}

void TerminalBackend::Restore() {
  if (restored_) return;
  if (!hungUp_) AwaitTheAnswer();
  restored_ = true;
  SignalsHeld held;  // no handler restores at the same time, nor after us
  signals_.Disarm();
  if (!hungUp_) {
    tty_.WriteWithin(ResetSequence(renderer_.Traits(), takeOverModes_), kMostWaitForTheReset);
  }
  speaker_.Stop();
  if (font_) font_->Restore();
  tty_.RestoreModes(kMostWaitForTheDrain);
}

void TerminalBackend::AwaitTheAnswer() {
  const TimePoint until = Now() + kMostWaitForAnAnswer;
  // Keys typed meanwhile are decoded with it, and go unused: the run is over.
  while (cursorShapeAsked_ && !inputEnded_) {
    const TimePoint now = Now();
    if (now >= until) return;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now);
    pollfd input{tty_.InputFd(), POLLIN, 0};
    const int ready = poll(&input, 1, static_cast<int>(left.count()) + 1);
    if (ready < 0 && errno != EINTR) return;
    if (ready > 0) {
      std::string bytes;
      if (tty_.ReadAvailable(bytes) == Tty::ReadResult::HungUp) inputEnded_ = true;
      keys_.Feed(bytes, Now());
      TakeTerminalReplies();
    }
  }
}

void TerminalBackend::HangUp(InputEnded::Cause cause) {
  hungUp_ = true;
  Restore();
  throw InputEnded{cause};
}

void TerminalBackend::Write(std::string_view bytes) {
  if (hungUp_ || bytes.empty()) return;
  if (!tty_.WriteAll(bytes)) HangUp(InputEnded::Cause::OutputGone);
}

void TerminalBackend::RepaintLastShown() {
  Write(renderer_.RenderAgain());
}

void TerminalBackend::HandleSignalEvents() {
  signals_.Drain();
  if (restored_) return;
  if (signals_.TakeHungUp()) HangUp(InputEnded::Cause::HangUp);
  bool repaint = false;
  if (signals_.TakeResumed()) {
    // The stop handed the terminal back; take it again as at the start, but keep what was
    // typed since the continue. A hang-up sends SIGCONT too: then there is no terminal to take.
    ArmEmergencyRestore();  // before raw mode, so that no moment of it goes unguarded
    if (!tty_.EnterRawMode(Tty::TypedBefore::Keep)) HangUp(InputEnded::Cause::HangUp);
    if (font_) font_->Retake();
    Write(SetupSequence(renderer_.Traits(), false, takeOverModes_));
    repaint = true;
  }
  if (signals_.TakeResized()) {
    TakeSize();
    repaint = true;
  }
  if (repaint) RepaintLastShown();
}

bool TerminalBackend::ReadSome(std::size_t most) {
  std::string bytes;
  const Tty::ReadResult result = tty_.ReadAvailable(bytes, most);
  if (!bytes.empty()) {
    keys_.Feed(bytes, Now());
    TakeTerminalReplies();
    SoundDueRefusal();
  }
  if (result == Tty::ReadResult::HungUp) inputEnded_ = true;
  return result == Tty::ReadResult::Data;
}

void TerminalBackend::SoundDueRefusal() {
  if (keys_.TakeToneDue()) {
    const DroppedKeysTone tone;
    StartTone(tone.frequency, tone.length);
  }
}

void TerminalBackend::TakeTerminalReplies() {
  while (const auto report = keys_.TakeModeReport()) {
    if (!SaysSynchronizedOutputIsKnown(*report) || renderer_.Traits().synchronizedOutput) continue;
    renderer_.EnableSynchronizedOutput();
    ArmEmergencyRestore();  // the emergency reset now ends a synchronized update cut short
  }
  while (const auto report = keys_.TakeSettingReport()) {
    cursorShapeAsked_ = false;  // answered, if only to say it does not know
    const std::optional<int> shape = CursorShapeReported(*report);
    if (!shape || restored_) continue;
    takeOverModes_.cursorShapeAtHandBack = *shape;
    ArmEmergencyRestore();  // a signal too hands back the shape the terminal had
  }
}

std::optional<KeyEvent> TerminalBackend::PollKey() {
  HandleSignalEvents();
  ReadInput();
  const std::optional<KeyEvent> key = keys_.Take(Now(), inputEnded_);
  SoundDueRefusal();
  if (key) return key;
  // Keys read before the end are all handed out; then the end counts as no answer.
  if (inputEnded_) EndOfInput();
  return std::nullopt;
}

void TerminalBackend::SleepUntilInput(std::optional<TimePoint> deadline) {
  for (;;) {
    HandleSignalEvents();
    if (keys_.Ready() || inputEnded_) return;
    MendScreen();

    // The deadline, or an Esc waiting for the rest of its sequence, sets a time to wake.
    std::optional<TimePoint> wakeAt = deadline;
    if (const std::optional<TimePoint> escapeEnds = keys_.WaitEnds()) {
      if (!wakeAt || *escapeEnds < *wakeAt) wakeAt = *escapeEnds;
    }
    timespec timeout{};
    if (wakeAt) timeout = ToTimespec(*wakeAt - Now());

    pollfd fds[5] = {{tty_.InputFd(), POLLIN, 0},
                     {signals_.WakeFd(), POLLIN, 0},
                     {screenMemory_ ? screenMemory_->WakeFd() : -1, POLLPRI, 0},
                     {synchronization_ ? synchronization_->WakeFd() : -1, POLLIN, 0},
                     {alsoWakeFd_, POLLIN, 0}};
    const int ready = ppoll(fds, 5, wakeAt ? &timeout : nullptr, nullptr);
    if (ready < 0) {
      if (errno == EINTR) continue;
      throw FatalFailure(std::string("cannot wait for the terminal: ") + std::strerror(errno));
    }
    if (ready == 0) return;  // the deadline, or the end of an Esc's wait
    // The console looks at the synchronization watch; the caller has news of its own.
    if (fds[3].revents != 0 || fds[4].revents != 0) return;
    if (fds[2].revents & (POLLERR | POLLHUP | POLLNVAL)) screenMemory_.reset();
    if (fds[1].revents != 0 || fds[2].revents != 0) continue;  // mended at the top
    if (fds[0].revents != 0) return;
  }
}

void TerminalBackend::SleepUntil(TimePoint until) {
  if (screenMemory_) {
    SleepWatchingTheScreen(until);
    return;
  }
  const timespec at = ToTimespec(until);
  for (;;) {
    const int result = clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
    if (result == 0) return;
    if (result != EINTR) return;
    HandleSignalEvents();
  }
}

void TerminalBackend::SleepWatchingTheScreen(TimePoint until) {
  for (;;) {
    HandleSignalEvents();
    MendScreen();
    if (!screenMemory_) {
      SleepUntil(until);
      return;
    }
    const TimePoint now = Now();
    if (now >= until) return;
    const timespec timeout = ToTimespec(until - now);
    pollfd fds[2] = {{signals_.WakeFd(), POLLIN, 0}, {screenMemory_->WakeFd(), POLLPRI, 0}};
    const bool failed = ppoll(fds, 2, &timeout, nullptr) < 0 && errno != EINTR;
    if (failed || (fds[1].revents & (POLLERR | POLLHUP | POLLNVAL))) screenMemory_.reset();
  }
}

TimePoint TerminalBackend::Now() {
  return MonotonicClock::now();
}

void TerminalBackend::Show(const Snapshot& snapshot) {
  HandleSignalEvents();
  Write(renderer_.Render(snapshot));
}

void TerminalBackend::Repaint(const Snapshot& snapshot) {
  HandleSignalEvents();
  renderer_.Invalidate();
  Write(renderer_.Render(snapshot));
}

void TerminalBackend::Bell() {
  Write(kBell);
}

void TerminalBackend::StartTone(int frequency, std::chrono::microseconds length) {
  keys_.ToneUntil(Now() + length);
  if (!speaker_.StartTone(frequency, length)) Bell();
}

void TerminalBackend::StopTone() {
  speaker_.Stop();
}

}  // namespace halvoren
