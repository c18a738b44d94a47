#pragma once

namespace halvoren {

// Where the program stands: the step or screen it waits in, or waited in last.
enum class Stage { DateStep, TimeStep, ErrorScreen, Finish, Report };

// The stage in words, as the record and the tests say it: "date step", "error screen".
const char* StageName(Stage stage);

}  // namespace halvoren
