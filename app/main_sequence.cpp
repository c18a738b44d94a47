#include "app/program.hpp"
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

  stage_ = Stage::Finish;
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

void Program::EndProgram() {
  console_.HandBack();
  throw ProgramEnd{0};
}

}  // namespace halvoren
