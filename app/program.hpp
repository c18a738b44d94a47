#pragma once

// The error trap, in Program::Run: once the program has first cleared the screen, a Failure
// raised anywhere in the program (the clock refusing the 30th of February, say) unwinds to the
// trap, which shows the error screen (error_screen.hpp) and, after a key, restarts the program
// from the top with every variable empty again. The restart is the trap's loop, not a call, so
// that no restart deepens the stack. What the trap does not take ends the run
// (error_screen.hpp says how it is reported).

#include <optional>
#include <vector>

#include "app/module_state.hpp"
#include "app/run_record.hpp"
#include "app/stage.hpp"
#include "clock/clock_device.hpp"
#include "clock/confirmation_record.hpp"
#include "clock/hardware_clock.hpp"
#include "clock/saved_clocks.hpp"
#include "clock/synchronization.hpp"
#include "console/console.hpp"
#include "ediinp/edit_input.hpp"

namespace halvoren {

struct StepTable;

// The trap's state: armed once the screen is first cleared, and again after each restart.
// (The error screen shows outside the trap: a failure there is never trapped.)
struct ErrorTrap {
  bool armed = false;
};

// The confirmation program: the title, the date and time steps, the finish, and the error
// trap that restarts it all after a failure. Each step that passes commits its field: to the
// clock, then to the hardware clock and the saved clocks' files, and the record keeps the story.
class Program {
 public:
  Program(Console& console, ClockDevice& clock, HardwareClock& hardwareClock,
          SavedClocks& savedClocks, RunRecord& record)
      : console_(console),
        clock_(clock),
        hardwareClock_(hardwareClock),
        savedClocks_(savedClocks),
        record_(record) {}

  // Each committed step, and a step aside, also keeps the time in Halvoren's record.
  void KeepConfirmations(ConfirmationRecord& confirmations) { confirmations_ = &confirmations; }
  // Until the first key, the form steps aside when the source says the clock is synchronized:
  // the record says so, the clocks are written as for a confirmed step, the screen is cleared
  // as at the finish, and the program ends with status 0.
  void StepAsideFor(SynchronizationSource& source);

  // Runs the program until it ends. Never returns: the way out is ProgramEnd (the finish, the
  // answer "N"), or a failure the trap does not take (before it is armed, or on the error
  // screen), or a FatalFailure.
  [[noreturn]] void Run();

  const MainModuleState& State() const { return state_; }
  const EdiinpState& EditorState() const { return editor_; }
  // Where the program waits or last waited.
  Stage CurrentStage() const { return stage_; }

 private:
  void MainSequence();
  void ConfirmDate();
  void ConfirmTime();
  // FieldText: the type of the step's field text, FixedText<10> for dateField, <5> for timeField.
  template <typename FieldText>
  void ConfirmStep(const StepTable& step, FieldText MainModuleState::*field);
  // The field passed its checks: to the clock unless it is the prefill, then to the hardware
  // clock.
  void Commit(const StepTable& step, const Text& field, const std::vector<Text>& parts,
              const Text& prefill);
  void RestartProgram();
  // Where the program waits from now on, for the record too.
  void EnterStage(Stage stage);
  [[noreturn]] void StepAside();
  [[noreturn]] void EndProgram();

  // The console's watch over the source, keeping what it saw.
  class SynchronizationWatch : public StepAsideWatch {
   public:
    explicit SynchronizationWatch(SynchronizationSource& source) : source_(source) {}
    bool Due() override {
      seen_ = source_.Look();
      return seen_.has_value();
    }
    void Stop() override { source_.Stop(); }
    const std::optional<Synchronization>& Seen() const { return seen_; }

   private:
    SynchronizationSource& source_;
    std::optional<Synchronization> seen_;
  };

  Console& console_;
  ClockDevice& clock_;
  HardwareClock& hardwareClock_;
  SavedClocks& savedClocks_;
  RunRecord& record_;
  Stage stage_ = Stage::DateStep;
  MainModuleState state_;
  EdiinpState editor_;
  ErrorTrap errorTrap_;
  ConfirmationRecord* confirmations_ = nullptr;
  std::optional<SynchronizationWatch> synchronization_;
};

}  // namespace halvoren
