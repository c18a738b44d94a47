/*
 * Describes the date step and the time step as two tables and applies their checks in one shared
 * function. CheckField cuts a field into parts at the table's positions and tries the checks in
 * order. A field that passes is meant for the table's setClock, which gives the date from its
 * parts but the time as typed.
 */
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
// Five characters are the width of the time field, HH:MM.
Text TimePrefill(ClockDevice& clock) {
  return FirstChars(GetTimeText(clock), 5);
}

// The date goes to the clock as its parts with the clock's own separator, whatever was typed
// between them.
void SetDate(ClockDevice& clock, const Text&, const std::vector<Text>& parts) {
  // Relies on the table's order of month, day and year: "05/14x2026" reaches the clock as
  // "05-14-2026".
  SetDateText(clock, parts[0] + "-" + parts[1] + "-" + parts[2]);
}
// The time goes to the clock as typed, separator included.
void SetTime(ClockDevice& clock, const Text& field, const std::vector<Text>&) {
  SetTimeText(clock, field);
}

// Bounds are compared as text, so "ab" fails at most "23" because letters sort after digits.
bool Holds(const PartCheck& check, const Text& part) {
  switch (check.kind) {
    case Kind::NotBlank:
      // An empty part equals zero spaces and so counts as blank.
      return part != Spaces(Length(part));
    case Kind::AtMost:
      return CompareText(part, check.bound) <= 0;
    case Kind::AtLeast:
      return CompareText(part, check.bound) >= 0;
  }
  return false;
}

}  // namespace

const StepTable& DateStep() {
  // Built at the first call and shared afterwards, so callers may keep the reference or compare
  // its address.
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
      .setClock = SetDate,
      .refusal = {{9, "I don't think that is the right date"},
                  {10, "Please try again. Press any key to continue"}},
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
      .setClock = SetTime,
      .refusal = {{14, "I don't think that is the right time"},
                  {15, "Do you want to try again? (Y/N)"}},
      .answerNEnds = true,
  };
  return step;
}

FieldCheck CheckField(const StepTable& step, const Text& field) {
  FieldCheck check;
  // All parts are cut before any check, so a refused field still returns them complete.
  for (const FieldPart& part : step.parts) {
    check.parts.push_back(MiddleChars(field, part.start, part.width));
  }
  for (const PartCheck& partCheck : step.checks) {
    if (!Holds(partCheck, check.parts[partCheck.part])) {
      check.messages = step.refusal;
      // Every check leads to the same refusal, so the first failure settles the result.
      break;
    }
  }
  return check;
}

}  // namespace halvoren
