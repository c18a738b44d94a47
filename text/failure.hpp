#pragma once

#include <ctime>
#include <exception>
#include <string>
#include <string_view>

// Every layer that handles time includes this header, so none can be built with a time_t that
// ends in 2038 (on a 32-bit system without _TIME_BITS=64, see cmake/time_bits.cmake).
static_assert(sizeof(std::time_t) == 8, "the program needs a 64-bit time_t");

namespace halvoren {

// The error codes a failure carries. Nothing in the program looks at them; the fatal report
// shows their message.
inline constexpr int kIllegalFunctionCall = 5;
inline constexpr int kOutOfStringSpace = 14;
inline constexpr int kTooManyTemporaryTexts = 16;

// The message text of an error code, as the fatal report shows it.
std::string_view ErrorMessage(int code);

// Where a failure was raised: the builtins, as clang before 15 cannot build libstdc++'s
// std::source_location.
struct SourcePlace {
  const char* file = "";
  unsigned line = 0;
  static constexpr SourcePlace Here(const char* file = __builtin_FILE(),
                                    unsigned line = __builtin_LINE()) {
    return {file, line};
  }
};

// A failure of an operation. Thrown where it happens; nothing between the operation and the
// error trap catches it.
class Failure : public std::exception {
 public:
  explicit Failure(int code = kIllegalFunctionCall, SourcePlace where = SourcePlace::Here());
  int Code() const { return code_; }
  const SourcePlace& Where() const { return where_; }
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  int code_;
  SourcePlace where_;
  std::string what_;
};

// A failure that no restart can mend (the right to set the clock is missing, say). The error
// trap never catches it: the process entry reports it in plain words and ends with status 1.
class FatalFailure : public std::exception {
 public:
  explicit FatalFailure(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// Unwinds to the process entry, which restores the terminal and ends with this status. Every
// normal way out (the finish, the answer "N") passes through it.
struct ProgramEnd {
  int status = 0;
};

// The keyboard is gone: the terminal hung up, its output went away, redirected input ended, or
// no key came within the time the program was given. Nothing more can be confirmed: the
// process ends as the finish does, with status 1 unless the program was already at its last
// wait.
struct InputEnded {
  enum class Cause { InputEnd, HangUp, OutputGone, NoKeyInTime };
  Cause cause = Cause::InputEnd;
};

}  // namespace halvoren
