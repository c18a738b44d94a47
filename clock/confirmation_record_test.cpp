/*
 * Checks the confirmation record from its text form up to the file that Keep writes. The first
 * tests turn records into text and back, then feed the reader near misses. The machine id is
 * checked apart, since Keep takes it from a file. The last test runs one ConfirmationRecord
 * against in-memory files, changing folders and refusals between calls, so its steps depend on
 * their order.
 */
#include "clock/confirmation_record.hpp"

#include <gtest/gtest.h>

#include <cerrno>

#include "tests/support/fake_clock.hpp"
#include "tests/support/fake_saved_clock_files.hpp"

namespace halvoren {
namespace {

using testing::FakeSavedClockFiles;
using testing::ManualRealtime;
using testing::Utc;

constexpr const char* kId = "0123456789abcdef0123456789abcdef";

// The record's three lines, and back, for each voucher.
TEST(ConfirmationRecord, TheTextReadsBackAsTheRecord) {
  const Confirmation operatorSaid{Utc("2027-02-27T17:40:11").tv_sec, Voucher::Operator, kId};
  EXPECT_EQ(ConfirmationText(operatorSaid),
            "2027-02-27 17:40:11 UTC\noperator\n0123456789abcdef0123456789abcdef\n");
  // The last second of a leap day shows that 29 February of a leap year is read back as a real
  // date.
  for (const Voucher by : {Voucher::Operator, Voucher::Timesyncd, Voucher::Kernel}) {
    const Confirmation c{Utc("2024-02-29T23:59:59").tv_sec, by, kId};
    EXPECT_EQ(ReadConfirmation(ConfirmationText(c)), c) << VoucherWord(by);
  }
}

// Anything but exactly that form is no record.
TEST(ConfirmationRecord, AnyOtherTextIsNoRecord) {
  // Each longer text differs from a good record in one point: a missing id, an unknown voucher, 30
  // February, no "UTC", upper-case digits, a 31-digit id, a fourth line.
  for (const char* text : {
           "",
           "2027-02-27 17:40:11 UTC\noperator\n",
           "2027-02-27 17:40:11 UTC\nsomeone\n0123456789abcdef0123456789abcdef\n",
           "2027-02-30 17:40:11 UTC\noperator\n0123456789abcdef0123456789abcdef\n",
           "2027-02-27 17:40:11\noperator\n0123456789abcdef0123456789abcdef\n",
           "2027-02-27 17:40:11 UTC\noperator\n0123456789ABCDEF0123456789abcdef\n",
           "2027-02-27 17:40:11 UTC\noperator\n0123456789abcdef0123456789abcde\n",
           "2027-02-27 17:40:11 UTC\noperator\n0123456789abcdef0123456789abcdef\nmore\n",
       }) {
    EXPECT_FALSE(ReadConfirmation(text)) << text;
  }
}

TEST(ConfirmationRecord, TheMachineIdIsTheFirstLineOfItsFile) {
  EXPECT_EQ(MachineIdOf({0, std::string(kId) + "\n"}), kId);
  // The line end is optional, but a word that is not an id gives the same empty answer as an
  // unreadable file.
  EXPECT_EQ(MachineIdOf({0, kId}), kId);
  EXPECT_EQ(MachineIdOf({0, "uninitialized\n"}), "");
  EXPECT_EQ(MachineIdOf({0, ""}), "");
  EXPECT_EQ(MachineIdOf({ENOENT, ""}), "");
}

// Kept with the system time, the voucher and this machine's id; made where its folder is
// there, nothing made where it is not.
TEST(ConfirmationRecord, KeepMakesTheRecordWhereItsFolderIsThere) {
  ManualRealtime system(Utc("2027-02-27T17:40:11.75"));
  FakeSavedClockFiles files;
  files.files[kMachineIdPath].text = std::string(kId) + "\n";
  ConfirmationRecord record(system, files);
  // The id can already be read here, so ENOENT comes from the missing folder alone.
  const ConfirmationWrite absent = record.Keep(Voucher::Operator);
  EXPECT_EQ(absent.error, ENOENT);
  EXPECT_FALSE(files.files.contains(kConfirmationRecordPath));

  files.folders.insert("/var/lib/halvoren");
  const ConfirmationWrite made = record.Keep(Voucher::Timesyncd);
  EXPECT_EQ(made.error, 0);
  // The clock stands at 40:11.75; the record keeps 40:11, as its text has no place for a fraction.
  EXPECT_EQ(made.confirmation,
            (Confirmation{Utc("2027-02-27T17:40:11").tv_sec, Voucher::Timesyncd, kId}));
  EXPECT_EQ(files.files[kConfirmationRecordPath].text,
            "2027-02-27 17:40:11 UTC\ntimesyncd\n0123456789abcdef0123456789abcdef\n");

  // The folder and an earlier record are there now, so the refusal comes from the file itself, and
  // its path leads the message.
  files.refusals[kConfirmationRecordPath] = EACCES;
  const ConfirmationWrite refused = record.Keep(Voucher::Operator);
  EXPECT_EQ(refused.error, EACCES);
  EXPECT_EQ(refused.problem, "/var/lib/halvoren/confirmed: Permission denied");
  EXPECT_TRUE(system.Sets().empty());
}

}  // namespace
}  // namespace halvoren
