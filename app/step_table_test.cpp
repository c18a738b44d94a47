// The steps' checks on a field's text, without a console: the parts, and the refusal when a
// check fails.
#include "app/step_table.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace halvoren {
namespace {

TEST(CheckField, SplitsTheFieldAndRefusesWhatFailsACheck) {
  const std::vector<StepMessage> dateRefusal = {
      {9, "I don't think that is the right date"},
      {10, "Please try again. Press any key to continue"}};
  const std::vector<StepMessage> timeRefusal = {{14, "I don't think that is the right time"},
                                                {15, "Do you want to try again? (Y/N)"}};
  const struct {
    const StepTable& step;
    const char* field;
    std::vector<Text> parts;
    bool passes;
  } cases[] = {
      {DateStep(), "05-14-2026", {"05", "14", "2026"}, true},
      {DateStep(), "12-31-1989", {"12", "31", "1989"}, true},   // every bound holds
      {DateStep(), "05/14x2026", {"05", "14", "2026"}, true},   // the separators are not checked
      {DateStep(), "1 -14-2026", {"1 ", "14", "2026"}, true},   // as text "1 " is before "12"
      {DateStep(), "  -14-2026", {"  ", "14", "2026"}, false},  // a blank month
      {DateStep(), "05-  -2026", {"05", "  ", "2026"}, false},  // a blank day
      {DateStep(), "05-14-    ", {"05", "14", "    "}, false},  // a blank year
      {DateStep(), "13-14-2026", {"13", "14", "2026"}, false},
      {DateStep(), "9 -14-2026", {"9 ", "14", "2026"}, false},  // as text "9 " is after "12"
      {DateStep(), "05-32-2026", {"05", "32", "2026"}, false},
      {DateStep(), "05-14-1988", {"05", "14", "1988"}, false},
      {TimeStep(), "14:30", {"14", "30"}, true},
      {TimeStep(), "23:59", {"23", "59"}, true},
      {TimeStep(), "00-00", {"00", "00"}, true},
      {TimeStep(), "  :30", {"  ", "30"}, false},
      {TimeStep(), "14:  ", {"14", "  "}, false},
      {TimeStep(), "24:00", {"24", "00"}, false},
      {TimeStep(), "12:60", {"12", "60"}, false},
      {TimeStep(), "ab:00", {"ab", "00"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    const FieldCheck check = CheckField(c.step, c.field);
    EXPECT_EQ(check.parts, c.parts);
    EXPECT_EQ(check.Passes(), c.passes);
    const std::vector<StepMessage>& refusal = &c.step == &DateStep() ? dateRefusal : timeRefusal;
    EXPECT_EQ(check.messages, c.passes ? std::vector<StepMessage>{} : refusal);
  }
}

}  // namespace
}  // namespace halvoren
