// libFuzzer target: the fuzz bytes choose a field and a key stream (fuzz_trial.hpp), and the
// editor runs under the same per-key checks as the random test (field_checker.hpp).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ediinp/field_checker.hpp"
#include "ediinp/fuzz_trial.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const halvoren::testing::Trial trial = halvoren::testing::TrialFromFuzzBytes(data, size);
  const std::string violation = halvoren::testing::RunCheckedTrial(trial);
  if (!violation.empty()) {
    std::fprintf(stderr, "%s\n%s\n", violation.c_str(), halvoren::testing::Describe(trial).c_str());
    std::abort();
  }
  return 0;
}
