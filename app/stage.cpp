/*
 * Gives each stage a fixed string literal, which the caller must not free.
 */
#include "app/stage.hpp"

namespace halvoren {

const char* StageName(Stage stage) {
  switch (stage) {
    case Stage::DateStep:
      return "date step";
    case Stage::TimeStep:
      return "time step";
    case Stage::ErrorScreen:
      return "error screen";
    case Stage::Finish:
      return "finish";
    case Stage::Report:
      return "report";
  }
  // Reached only by a value that is no named stage.
  return "?";
}

}  // namespace halvoren
