#include "clock/clock_text.hpp"

#include <cstdio>
#include <string_view>

#include "text/failure.hpp"

namespace halvoren {
namespace {

[[noreturn]] void Unreadable(SourcePlace where = SourcePlace::Here()) {
  throw Failure(kIllegalFunctionCall, where);
}

struct Number {
  int value = 0;
  int digits = 0;
};

// Reads a text from its first character on, left to right; a space is never skipped.
class TextReader {
 public:
  explicit TextReader(const Text& text) : text_(text) {}

  bool AtEnd() const { return position_ >= text_.size(); }

  // One or two digits; a third digit is never taken.
  Number ReadNumber() {
    if (!AtDigit()) Unreadable();
    Number number{Take() - '0', 1};
    if (AtDigit()) number = {number.value * 10 + (Take() - '0'), 2};
    return number;
  }

  // One of the given characters; the end of the text or any other character fails.
  void ReadSeparator(std::string_view allowed) {
    if (AtEnd() || allowed.find(text_[position_]) == std::string_view::npos) Unreadable();
    ++position_;
  }

 private:
  bool AtDigit() const { return !AtEnd() && text_[position_] >= '0' && text_[position_] <= '9'; }
  char Take() { return text_[position_++]; }

  const Text& text_;
  std::size_t position_ = 0;
};

constexpr std::string_view kDateSeparators = "-/";
constexpr std::string_view kTimeSeparators = ":.";

// A year of two digits at the end of the text is in the 1900s; otherwise two pairs of two
// digits make the year, and whatever follows them is ignored. A text that ends right after
// the second separator has no year at all and fails: no silent year 1900.
int ReadYear(TextReader& reader) {
  const Number first = reader.ReadNumber();
  if (reader.AtEnd()) return 1900 + first.value;
  const Number second = reader.ReadNumber();
  if (second.digits != 2) Unreadable();
  return first.value * 100 + second.value;
}

// What follows the minutes: nothing (after two digits), a separator alone, or a separator and
// the seconds.
int ReadSeconds(TextReader& reader, const Number& minutes) {
  if (reader.AtEnd()) {
    if (minutes.digits != 2) Unreadable();
    return 0;
  }
  reader.ReadSeparator(kTimeSeparators);
  if (reader.AtEnd()) return 0;
  return reader.ReadNumber().value;
}

Text TwoDigits(int value) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%02d", value);
  return digits;
}

}  // namespace

// The year's four digits: for 1900 to 2099 that is "19" or "20" and the last two digits, and
// outside those years the year as it is.
Text GetDateText(ClockDevice& clock) {
  const ClockReading now = clock.Read();
  return TwoDigits(now.month) + "-" + TwoDigits(now.day) + "-" + TwoDigits(now.year / 100) +
         TwoDigits(now.year % 100);
}

Text GetTimeText(ClockDevice& clock) {
  ClockReading now = clock.Read();
  if (now.hundredths >= 50) ++now.second;
  if (now.second >= 60) {
    now.second -= 60;
    ++now.minute;
  }
  if (now.minute >= 60) {
    now.minute -= 60;
    ++now.hour;
  }
  return TwoDigits(now.hour) + ":" + TwoDigits(now.minute) + ":" + TwoDigits(now.second);
}

void SetDateText(ClockDevice& clock, const Text& text) {
  TextReader reader(text);
  const int month = reader.ReadNumber().value;
  reader.ReadSeparator(kDateSeparators);
  const int day = reader.ReadNumber().value;
  reader.ReadSeparator(kDateSeparators);
  const int year = ReadYear(reader);
  clock.SetDate(year, month, day);
}

void SetTimeText(ClockDevice& clock, const Text& text) {
  TextReader reader(text);
  const int hours = reader.ReadNumber().value;
  reader.ReadSeparator(kTimeSeparators);
  const Number minutes = reader.ReadNumber();
  const int seconds = ReadSeconds(reader, minutes);
  clock.SetTime(hours, minutes.value, seconds, 0);
}

}  // namespace halvoren
