#include "app/program.hpp"
#include "app/step_table.hpp"
#include "boxlib/draw_box.hpp"

namespace halvoren {
namespace {

constexpr int kMaskColumn = 15;
constexpr int kMessageColumn = 14;
constexpr int kVisible = 1;
constexpr int kHidden = 0;

}  // namespace

void Program::ConfirmDate() {
  EnterStage(Stage::DateStep);
  ConfirmStep(DateStep(), &MainModuleState::dateField);
}
void Program::ConfirmTime() {
  EnterStage(Stage::TimeStep);
  ConfirmStep(TimeStep(), &MainModuleState::timeField);
}

// A field committed exactly as it was filled from the clock confirms the clock as it runs: a
// set would put it back by the seconds it has run since, and by a day when midnight passed
// while the field was up. The hardware clock and the saved clocks are written either way: the
// time is confirmed.
void Program::Commit(const StepTable& step, const Text& field, const std::vector<Text>& parts,
                     const Text& prefill) {
  const ClockReading before = clock_.Read();
  if (field == prefill) {
    record_.ConfirmedUnchanged(stage_, field, before);
  } else {
    step.setClock(clock_, field, parts);
    record_.ClockSet(stage_, field, before, clock_.Read());
  }
  record_.HardwareClockWritten(hardwareClock_.WriteSystemTime());
  record_.SavedClocksWritten(savedClocks_.WriteSystemTime());
  if (confirmations_ != nullptr) record_.ConfirmationKept(confirmations_->Keep(Voucher::Operator));
}

// One attempt after another, each from a fresh frame and a fresh reading of the clock, until
// the field passes its checks and is committed.
template <typename FieldText>
void Program::ConfirmStep(const StepTable& step, FieldText MainModuleState::*field) {
  for (;;) {
    // What others wrote over the form (the last field taken, too) stays on a terminal that
    // keeps no screen memory: the operator sees the form as the program holds it.
    console_.RepaintAtNextShow();
    DrawBox(console_, step.left, step.right, step.top, step.bottom);
    state_.*field = step.prefill(clock_);
    const Text prefill = (state_.*field).Get();
    console_.Locate(step.maskRow, kMaskColumn, kVisible);
    console_.PrintLine(step.mask);
    console_.Locate(step.promptRow, kMaskColumn, kVisible);
    console_.PrintText(step.prompt);
    console_.Locate(step.promptRow, step.fieldColumn, kVisible);

    state_.workText = (state_.*field).Get();
    int length = step.width;         // comes back as the editor's result code, which nobody reads:
    int colorFlag = step.colorFlag;  // Esc counts as Enter
    EditInput(console_, editor_, length, state_.workText, colorFlag);
    state_.*field = state_.workText;
    state_.workText.clear();

    const Text& text = (state_.*field).Get();
    const FieldCheck check = CheckField(step, text);
    for (std::size_t i = 0; i < step.parts.size(); ++i) {
      state_.*(step.parts[i].variable) = check.parts[i];
    }
    if (check.Passes()) {
      Commit(step, text, check.parts, prefill);
      return;
    }

    console_.Beep();
    for (const StepMessage& message : check.messages) {
      console_.Locate(message.row, kMessageColumn, kHidden);
      console_.PrintLine(message.text);
    }
    state_.keyText = UpperCased(console_.WaitKey());
    if (step.answerNEnds && state_.keyText == "N") {
      record_.AnsweredN();
      EndProgram();
    }
    for (const StepMessage& message : check.messages) {
      console_.Locate(message.row, 1);
      console_.PrintLine(Spaces(78));
    }
  }
}

}  // namespace halvoren
