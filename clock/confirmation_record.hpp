#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "clock/adjtime.hpp"
#include "clock/realtime_source.hpp"
#include "clock/saved_clocks.hpp"

namespace halvoren {

inline constexpr const char* kConfirmationRecordPath = "/var/lib/halvoren/confirmed";
inline constexpr const char* kMachineIdPath = "/etc/machine-id";

// Who vouched for the system clock's time.
enum class Voucher { Operator, Timesyncd, Kernel };

// "operator", "timesyncd", "kernel": the word in Halvoren's record.
const char* VoucherWord(Voucher by);

// Halvoren's own record of the last time it saw the clock vouched for, on this machine.
struct Confirmation {
  std::time_t time = 0;  // UTC, to the second
  Voucher by = Voucher::Operator;
  std::string machineId;
  friend bool operator==(const Confirmation&, const Confirmation&) = default;
};

// Three lines: "2027-02-27 17:40:11 UTC", the voucher's word, the machine id.
std::string ConfirmationText(const Confirmation& confirmation);
// The record back from its text; nothing when the text is not of that form.
std::optional<Confirmation> ReadConfirmation(std::string_view text);
// The machine id of /etc/machine-id: its first line, 32 lower-case hexadecimal digits; empty
// when the file cannot be read or holds anything else.
std::string MachineIdOf(const FileText& file);

// What became of keeping the record.
struct ConfirmationWrite {
  Confirmation confirmation;
  std::string path = kConfirmationRecordPath;
  int error = 0;        // ENOENT: the folder is not there
  std::string problem;  // the reason in words, when not written
};

// Keeps the system time in Halvoren's record, with who vouched for it and this machine's id:
// at each confirmed step, and when the form steps aside for a synchronized clock.
class ConfirmationRecord {
 public:
  ConfirmationRecord(RealtimeSource& systemTime, SavedClockFiles& files)
      : systemTime_(systemTime), files_(files) {}
  ConfirmationWrite Keep(Voucher by);

 private:
  RealtimeSource& systemTime_;
  SavedClockFiles& files_;
};

}  // namespace halvoren
