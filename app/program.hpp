#pragma once

#include "app/module_state.hpp"
#include "console/clock/clock_device.hpp"
#include "console/console.hpp"
#include "ediinp/edit_input.hpp"

namespace halvoren {

struct StepTable;

// The confirmation program: the title, the date and time steps, the finish, and the error
// trap that restarts it all after a failure.
class Program {
 public:
  Program(Console& console, ClockDevice& clock) : console_(console), clock_(clock) {}

  // Runs the program until it ends. Never returns: the way out is ProgramEnd (the finish, the
  // answer "N"), or a failure the trap does not take (before it is armed, or on the error
  // screen), or a FatalFailure.
  [[noreturn]] void Run();

  const MainModuleState& State() const { return state_; }
  const EdiinpState& EditorState() const { return editor_; }

 private:
  void MainSequence();
  void ConfirmDate();
  void ConfirmTime();
  template <typename Field>
  void ConfirmStep(const StepTable& step, Field MainModuleState::*field);
  bool Accepts(const StepTable& step) const;
  void ErrorScreen();
  void RestartProgram();
  [[noreturn]] void EndProgram();

  Console& console_;
  ClockDevice& clock_;
  MainModuleState state_;
  EdiinpState editor_;
  ErrorTrap errorTrap_;
};

}  // namespace halvoren
