#include "app/program.hpp"
#include "app/step_table.hpp"
#include "boxlib/draw_box.hpp"

namespace halvoren {
namespace {

constexpr int kMaskColumn = 15;
constexpr int kMessageColumn = 14;
constexpr int kVisible = 1;
constexpr int kHidden = 0;

bool Holds(const PartCheck& check, const Text& part) {
  switch (check.kind) {
    case PartCheck::Kind::NotBlank:
      return part != Spaces(Length(part));
    case PartCheck::Kind::AtMost:
      return CompareText(part, check.bound) <= 0;
    case PartCheck::Kind::AtLeast:
      return CompareText(part, check.bound) >= 0;
  }
  return false;
}

}  // namespace

void Program::ConfirmDate() {
  stage_ = Stage::DateStep;
  ConfirmStep(DateStep(), &MainModuleState::dateField);
}
void Program::ConfirmTime() {
  stage_ = Stage::TimeStep;
  ConfirmStep(TimeStep(), &MainModuleState::timeField);
}

// A field accepted exactly as it was filled from the clock confirms the clock as it runs: a
// set would put it back by the seconds it has run since, and by a day when midnight passed
// while the field was up. The hardware clock is written either way: the time is confirmed.
void Program::Accept(const StepTable& step, const Text& field, const Text& prefill) {
  const ClockReading before = clock_.Read();
  if (field == prefill) {
    record_.ConfirmedUnchanged(stage_, before);
  } else {
    step.accept(clock_, state_, field);
    record_.ClockSet(stage_, before, clock_.Read());
  }
  record_.HardwareClockWritten(hardwareClock_.WriteSystemTime());
}

bool Program::Accepts(const StepTable& step) const {
  for (const PartCheck& check : step.checks) {
    if (!Holds(check, state_.*(step.parts[check.part].variable))) return false;
  }
  return true;
}

// One attempt after another, each from a fresh frame and a fresh reading of the clock, until
// the field passes its tests and goes to the clock.
template <typename FieldText>
void Program::ConfirmStep(const StepTable& step, FieldText MainModuleState::*field) {
  for (;;) {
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
    for (const FieldPart& part : step.parts) {
      state_.*(part.variable) = MiddleChars(text, part.start, part.width);
    }
    if (Accepts(step)) {
      Accept(step, text, prefill);
      return;
    }

    console_.Beep();
    console_.Locate(step.firstMessageRow, kMessageColumn, kHidden);
    console_.PrintLine(step.firstMessage);
    console_.Locate(step.secondMessageRow, kMessageColumn, kHidden);
    console_.PrintLine(step.secondMessage);
    state_.keyText = UpperCased(console_.WaitKey());
    if (step.answerNEnds && state_.keyText == "N") {
      record_.AnsweredN();
      EndProgram();
    }
    console_.Locate(step.firstMessageRow, 1);
    console_.PrintLine(Spaces(78));
    console_.Locate(step.secondMessageRow, 1);
    console_.PrintLine(Spaces(78));
  }
}

}  // namespace halvoren
