/*
 * Turns a confirmation of the time into a text of three lines and back: the time in UTC, the word
 * for who vouched for it and the machine's id. ConfirmationText and ReadConfirmation must agree on
 * the form, so a change to one needs the same change in the other; both take the words from one
 * table. ConfirmationRecord::Keep gathers the three parts, has the file made and reports how that
 * went.
 */
#include "clock/confirmation_record.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace halvoren {
namespace {

constexpr std::size_t kMostMachineIdBytes = 256;

struct VoucherName {
  Voucher by;
  const char* word;
};
// A new voucher needs a row here. Without one it is written as "?", and ReadConfirmation refuses
// that word.
constexpr VoucherName kVoucherNames[] = {{Voucher::Operator, "operator"},
                                         {Voucher::Timesyncd, "timesyncd"},
                                         {Voucher::Kernel, "kernel"}};

// The next line of the text, without its line break; the text moves past it.
std::string_view TakeLine(std::string_view& text) {
  // Without a line break the rest of the text is the line and nothing remains, so a last line may
  // end with or without one. An empty text gives an empty line.
  const std::size_t end = text.find('\n');
  const std::string_view line = text.substr(0, end);
  text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  return line;
}

bool IsMachineId(std::string_view text) {
  if (text.size() != 32) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// "2027-02-27 17:40:11 UTC" to epoch seconds; nothing when not exactly that form.
std::optional<std::time_t> ReadUtc(std::string_view line) {
  // 19 characters for date and time and 4 for " UTC".
  if (line.size() != 23 || !line.ends_with(" UTC")) return std::nullopt;
  // sscanf needs a text that ends in a null character, which a view into a longer text does not
  // have.
  const std::string text(line);
  std::tm broken{};
  // Stays 0 unless the match gets past "UTC", so a partial match cannot pass the comparison with
  // 23.
  int consumed = 0;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d UTC%n", &broken.tm_year, &broken.tm_mon,
                  &broken.tm_mday, &broken.tm_hour, &broken.tm_min, &broken.tm_sec,
                  &consumed) != 6 ||
      consumed != 23) {
    return std::nullopt;
  }
  // Kept because timegm corrects its argument in place: 2027-02-30 comes back as 2 March, and only
  // the comparison with these fields reveals it.
  const std::tm asRead = broken;
  broken.tm_year -= 1900;
  broken.tm_mon -= 1;
  const std::time_t time = timegm(&broken);
  // A field out of range (the 30th of February) comes back changed.
  if (broken.tm_year + 1900 != asRead.tm_year || broken.tm_mon + 1 != asRead.tm_mon ||
      broken.tm_mday != asRead.tm_mday || broken.tm_hour != asRead.tm_hour ||
      broken.tm_min != asRead.tm_min || broken.tm_sec != asRead.tm_sec) {
    return std::nullopt;
  }
  return time;
}

}  // namespace

const char* VoucherWord(Voucher by) {
  for (const VoucherName& name : kVoucherNames) {
    if (name.by == by) return name.word;
  }
  return "?";
}

std::string ConfirmationText(const Confirmation& confirmation) {
  std::tm utc{};
  gmtime_r(&confirmation.time, &utc);
  char time[64];
  std::snprintf(time, sizeof time, "%04d-%02d-%02d %02d:%02d:%02d UTC", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
  return std::string(time) + "\n" + VoucherWord(confirmation.by) + "\n" + confirmation.machineId +
         "\n";
}

std::optional<Confirmation> ReadConfirmation(std::string_view text) {
  // The three lines must be taken in this order, as each call moves the text on. Success is judged
  // only afterwards, when anything left behind the third line also makes the record invalid.
  const std::optional<std::time_t> time = ReadUtc(TakeLine(text));
  const std::string_view word = TakeLine(text);
  const std::string_view machineId = TakeLine(text);
  if (!time || !IsMachineId(machineId) || !text.empty()) return std::nullopt;
  for (const VoucherName& name : kVoucherNames) {
    if (word == name.word) return Confirmation{*time, name.by, std::string(machineId)};
  }
  return std::nullopt;
}

std::string MachineIdOf(const FileText& file) {
  // An unreadable file and a first line of another form both give an empty id, which JudgeClock
  // treats as unknown.
  if (file.error != 0) return "";
  std::string_view text = file.text;
  const std::string_view line = TakeLine(text);
  return IsMachineId(line) ? std::string(line) : "";
}

ConfirmationWrite ConfirmationRecord::Keep(Voucher by) {
  ConfirmationWrite write;
  // Whole seconds, as the record's form has no place for a fraction.
  write.confirmation.time = systemTime_.Now().tv_sec;
  write.confirmation.by = by;
  write.confirmation.machineId = MachineIdOf(files_.Read(kMachineIdPath, kMostMachineIdBytes));
  write.error = files_.Make(write.path, ConfirmationText(write.confirmation));
  // Filled only on failure; the confirmation itself is returned either way.
  if (write.error != 0) write.problem = write.path + ": " + std::strerror(write.error);
  return write;
}

}  // namespace halvoren
