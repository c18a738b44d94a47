#pragma once

#include <string>
#include <vector>

#include "tests/e2e/fake_clock_log.hpp"
#include "tests/e2e/halvoren_launch.hpp"

namespace halvoren::e2e {

// A run of the program with no terminal at all: standard input from a pipe that holds the
// given bytes and then ends, standard output and standard error into pipes, or standard
// output into a file such as /dev/full. On the fakes of the launch, and, where this process
// may still set the clock, under setpriv with that right dropped.
struct PipedRun {
  int status = -1;  // the exit status; 128 and the signal when a signal ended it
  std::string output;
  std::string standardError;
};

PipedRun RunPiped(const HalvorenLaunch& launch, const FakeClockLog& log, const std::string& input,
                  const std::string& outputFile = "");

}  // namespace halvoren::e2e
