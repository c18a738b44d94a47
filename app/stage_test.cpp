/*
 * Checks the five stage names against a table.
 */
#include "app/stage.hpp"

#include <gtest/gtest.h>

#include <string>

namespace halvoren {
namespace {

TEST(StageName, EachStageHasItsOwnName) {
  const struct {
    Stage stage;
    const char* name;
  } cases[] = {
      {Stage::DateStep, "date step"},
      {Stage::TimeStep, "time step"},
      {Stage::ErrorScreen, "error screen"},
      {Stage::Finish, "finish"},
      {Stage::Report, "report"},
  };
  // As a std::string the name is compared by its characters; two plain pointers would be compared
  // by address.
  for (const auto& c : cases) EXPECT_EQ(std::string(StageName(c.stage)), c.name);
}

}  // namespace
}  // namespace halvoren
