#include "app/step_table.hpp"

#include "clock/clock_text.hpp"

namespace halvoren {
namespace {

using Kind = PartCheck::Kind;
using S = MainModuleState;

// The date field holds the four-digit year the clock's own text carries: a two-digit year
// could not tell 2026 from 1926, nor an unset clock (1970) from 2070.
Text DatePrefill(ClockDevice& clock) {
  return GetDateText(clock);
}
Text TimePrefill(ClockDevice& clock) {
  return FirstChars(GetTimeText(clock), 5);
}

void SetDate(ClockDevice& clock, const MainModuleState& state, const Text&) {
  SetDateText(clock, state.monthText + "-" + state.dayText + "-" + state.yearText);
}
// The time goes to the clock as typed, separator included.
void SetTime(ClockDevice& clock, const MainModuleState&, const Text& field) {
  SetTimeText(clock, field);
}

}  // namespace

const StepTable& DateStep() {
  static const StepTable step{
      .left = 13,
      .right = 62,
      .top = 5,
      .bottom = 8,
      .width = 10,
      .maskRow = 7,
      .mask = "                                    MM-DD-YYYY",
      .promptRow = 6,
      .prompt = "Be sure to enter the correct Date:  ",
      .fieldColumn = 51,
      .colorFlag = 1,
      .prefill = DatePrefill,
      .parts = {{&S::monthText, 1, 2}, {&S::dayText, 4, 2}, {&S::yearText, 7, 4}},
      .checks = {{Kind::NotBlank, 0},
                 {Kind::NotBlank, 1},
                 {Kind::NotBlank, 2},
                 {Kind::AtMost, 0, "12"},
                 {Kind::AtMost, 1, "31"},
                 {Kind::AtLeast, 2, "1989"}},
      .accept = SetDate,
      .firstMessageRow = 9,
      .firstMessage = "I don't think that is the right date",
      .secondMessageRow = 10,
      .secondMessage = "Please try again. Press any key to continue",
      .answerNEnds = false,
  };
  return step;
}

const StepTable& TimeStep() {
  static const StepTable step{
      .left = 13,
      .right = 62,
      .top = 10,
      .bottom = 13,
      .width = 5,
      .maskRow = 12,
      .mask = "                                    HH:MM",
      .promptRow = 11,
      .prompt = "Be sure to enter the correct Time:  ",
      .fieldColumn = 51,
      .colorFlag = -1,
      .prefill = TimePrefill,
      .parts = {{&S::hourText, 1, 2}, {&S::minuteText, 4, 2}},
      .checks = {{Kind::NotBlank, 0},
                 {Kind::NotBlank, 1},
                 {Kind::AtMost, 0, "23"},
                 {Kind::AtMost, 1, "59"}},
      .accept = SetTime,
      .firstMessageRow = 14,
      .firstMessage = "I don't think that is the right time",
      .secondMessageRow = 15,
      .secondMessage = "Do you want to try again? (Y/N)",
      .answerNEnds = true,
  };
  return step;
}

}  // namespace halvoren
