#include "app/program.hpp"

#include "app/error_screen.hpp"
#include "boxlib/draw_box.hpp"
#include "text/failure.hpp"

namespace halvoren {
namespace {

constexpr int kScreenForeground = 3;  // cyan
constexpr int kTitleForeground = 14;  // yellow
constexpr int kBlue = 1;

const Text kTitleLine = "    Halvoren v2.0";
const Text kCreditLine = "Ostrevane";

}  // namespace

void Program::Run() {
  // The restart is this loop, not a call, so that no restart deepens the stack.
  for (;;) {
    bool trapped = false;
    bool steppedAside = false;
    try {
      MainSequence();
    } catch (const Failure&) {
      if (!errorTrap_.armed) throw;
      trapped = true;
    } catch (const SteppedAside&) {
      steppedAside = true;
    }
    if (steppedAside) StepAside();
    if (trapped) {
      // Out of the handler first: the failure and everything it abandoned are gone now. Out of
      // the try too: a failure on the error screen goes on to the fatal report.
      EnterStage(Stage::ErrorScreen);
      state_.keyText = ShowErrorScreen(console_);
      RestartProgram();
    }
  }
}

void Program::EnterStage(Stage stage) {
  stage_ = stage;
  record_.EnteredStage(stage);
}

void Program::RestartProgram() {
  state_ = MainModuleState{};
  editor_ = EdiinpState{};
  errorTrap_ = ErrorTrap{};
}

void Program::MainSequence() {
  console_.SetColor(kScreenForeground, kBlue);
  console_.ClearScreen();
  errorTrap_.armed = true;  // from now on a failure brings the error screen
  console_.SetColor(kTitleForeground, kBlue);
  console_.Locate(21, 50);
  console_.PrintLine(kTitleLine);
  console_.Locate(22, 50);
  console_.PrintLine(kCreditLine);
  DrawBox(console_, 48, 73, 20, 23);
  console_.SetColor(kScreenForeground, kBlue);

  ConfirmDate();
  ConfirmTime();

  EnterStage(Stage::Finish);
  console_.RepaintAtNextShow();  // both fields as they were taken, before the last key
  try {
    state_.keyText = console_.WaitKey();
  } catch (const InputEnded& ended) {
    // Both are confirmed: an input that ends here finishes the program as a key does.
    record_.Ended(ended.cause, stage_);
  }
  console_.ClearScreen();
  record_.Finished();
  EndProgram();
}

void Program::StepAsideFor(SynchronizationSource& source) {
  synchronization_.emplace(source);
  console_.StepAsideUntilFirstKey(*synchronization_);
}

void Program::StepAside() {
  const Synchronization& seen = *synchronization_->Seen();
  record_.SteppedAside(seen, clock_.Read());
  record_.HardwareClockWritten(hardwareClock_.WriteSystemTime());
  record_.SavedClocksWritten(savedClocks_.WriteSystemTime());
  if (confirmations_ != nullptr) record_.ConfirmationKept(confirmations_->Keep(seen.by));
  console_.SetColor(kScreenForeground, kBlue);
  console_.ClearScreen();
  EndProgram();
}

void Program::EndProgram() {
  console_.HandBack();
  throw ProgramEnd{0};
}

}  // namespace halvoren
