#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/run_claim.hpp"
#include "console/console_backend.hpp"

namespace halvoren {

// The screen a console shows while the run is answered on another: one line, in the form's
// colours, saying where.
Snapshot AnsweredElsewhereScreen(std::string_view where);

// A console's backend for one of several forms: the first key typed claims the run before it
// acts. Once the run is another console's, the form gives way to the line saying where, keys
// are dropped, and when that run ends so does this form (ProgramEnd, status 0). The inner
// backend's waits for input must also end when the claim has news (as TerminalBackend's do
// with WakeAlsoOn): each wait is followed by a look.
class ClaimingBackend : public ConsoleBackend {
 public:
  // `won` is called once, when the run has become this console's.
  ClaimingBackend(ConsoleBackend& inner, RunClaim& claim, std::function<void()> won);

  std::optional<KeyEvent> PollKey() override;
  void Show(const Snapshot& snapshot) override { inner_.Show(snapshot); }
  void Repaint(const Snapshot& snapshot) override { inner_.Repaint(snapshot); }
  void SleepUntilInput(std::optional<TimePoint> deadline) override;
  void SleepUntil(TimePoint until) override { inner_.SleepUntil(until); }
  TimePoint Now() override { return inner_.Now(); }
  void Bell() override { inner_.Bell(); }
  void StartTone(int frequency, std::chrono::microseconds length) override {
    inner_.StartTone(frequency, length);
  }
  void StopTone() override { inner_.StopTone(); }

  // Asks for the run without a key, for the form to step aside: true where it is this
  // console's; where it is another's, this form gives way as after a key.
  bool ClaimWithoutKey();

  bool Ours() const { return ours_; }
  // The run went to another console: this form showed where, and ended with it.
  bool GaveWay() const { return gaveWay_; }

 private:
  // Takes the news: the run ours, or another's (and this form ends with it).
  void Take(const RunClaim::News& news);
  // Shows where the run is answered until it ends; then ends this form.
  [[noreturn]] void GiveWay(const std::string& where);

  ConsoleBackend& inner_;
  RunClaim& claim_;
  std::function<void()> won_;
  bool ours_ = false;
  bool gaveWay_ = false;
};

}  // namespace halvoren
