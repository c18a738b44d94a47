/*
 * Turns an error code into its message text and builds a Failure that carries the code, the place
 * and its own copy of that text.
 */
#include "text/failure.hpp"

#include <string>

namespace halvoren {

std::string_view ErrorMessage(int code) {
  switch (code) {
    case kIllegalFunctionCall:
      return "Illegal function call";
    case kOutOfStringSpace:
      return "Out of string space";
    case kTooManyTemporaryTexts:
      return "String formula too complex";
    case 6:
      return "Overflow";
    case 7:
      return "Out of memory";
    case 9:
      return "Subscript out of range";
    case 11:
      return "Division by zero";
    case 13:
      return "Type mismatch";
    // A code without a case, such as 99, still gets a text that is not empty.
    default:
      return "Unprintable error";
  }
}

Failure::Failure(int code, SourcePlace where)
    : code_(code), where_(where), what_(ErrorMessage(code)) {}

}  // namespace halvoren
