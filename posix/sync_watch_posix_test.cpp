#include "posix/sync_watch_posix.hpp"

#include <gtest/gtest.h>
#include <poll.h>

#include <filesystem>
#include <optional>

#include "tests/support/scratch_folder.hpp"

namespace halvoren {
namespace {

using testing::ScratchFolder;

// Whether the watch's descriptor is readable within the time.
bool Wakes(const PosixSynchronizationWatch& watch, int milliseconds = 0) {
  pollfd fd{watch.WakeFd(), POLLIN, 0};
  return poll(&fd, 1, milliseconds) == 1;
}

// The kernel's view as the test sets it: unsynchronized, 16 s, until a test says otherwise.
struct KernelView {
  PosixSynchronizationWatch::MaximumError Reader() {
    return [this] { return maximumError; };
  }
  std::optional<long> maximumError = 16'000'000;
};

// The marker wakes the watch and is found by the look; a file of another name wakes it but
// is not the marker; once stopped the watch has no descriptor.
TEST(SynchronizationWatch, TheMarkerWakesTheWatchAndIsFound) {
  ScratchFolder run;
  std::filesystem::create_directory(run / "timesync");
  KernelView kernel;
  PosixSynchronizationWatch watch(run.Path(), kernel.Reader());
  ASSERT_GE(watch.WakeFd(), 0);
  EXPECT_FALSE(watch.Look());
  EXPECT_FALSE(Wakes(watch));

  run.Write("timesync/clock-other", "");
  EXPECT_TRUE(Wakes(watch));
  EXPECT_FALSE(watch.Look());
  EXPECT_FALSE(Wakes(watch)) << "the look reads the events that woke it";

  run.Write("timesync/synchronized", "");
  EXPECT_TRUE(Wakes(watch));
  const std::optional<Synchronization> seen = watch.Look();
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->by, Voucher::Timesyncd);
  EXPECT_EQ(seen->evidence, run / "timesync/synchronized");

  watch.Stop();
  EXPECT_EQ(watch.WakeFd(), -1);
}

// A marker renamed into place counts as one made there; one there from the start is found at
// the first look.
TEST(SynchronizationWatch, AMarkerMovedInOrThereAlreadyIsFound) {
  ScratchFolder run;
  std::filesystem::create_directory(run / "timesync");
  KernelView kernel;
  {
    PosixSynchronizationWatch watch(run.Path(), kernel.Reader());
    run.Write("aside", "");
    std::filesystem::rename(run / "aside", run / "timesync/synchronized");
    EXPECT_TRUE(Wakes(watch));
    EXPECT_TRUE(watch.Look());
  }
  PosixSynchronizationWatch watch(run.Path(), kernel.Reader());
  EXPECT_TRUE(watch.Look());
}

// Without timesyncd's folder the watch waits for it to come, then for the marker in it.
TEST(SynchronizationWatch, TheFolderThatComesLaterIsWatchedToo) {
  ScratchFolder run;
  KernelView kernel;
  PosixSynchronizationWatch watch(run.Path(), kernel.Reader());
  ASSERT_GE(watch.WakeFd(), 0);
  std::filesystem::create_directory(run / "timesync");
  EXPECT_TRUE(Wakes(watch));
  EXPECT_FALSE(watch.Look());
  run.Write("timesync/synchronized", "");
  EXPECT_TRUE(Wakes(watch, 1000));
  EXPECT_TRUE(watch.Look());
}

// A restart of timesyncd takes its folder away and makes it anew: the marker made in the new
// folder is still seen.
TEST(SynchronizationWatch, AFolderMadeAnewIsWatchedAgain) {
  ScratchFolder run;
  std::filesystem::create_directory(run / "timesync");
  KernelView kernel;
  PosixSynchronizationWatch watch(run.Path(), kernel.Reader());
  std::filesystem::remove(run / "timesync");
  EXPECT_TRUE(Wakes(watch, 1000));
  EXPECT_FALSE(watch.Look());
  std::filesystem::create_directory(run / "timesync");
  EXPECT_TRUE(Wakes(watch, 1000));
  EXPECT_FALSE(watch.Look());
  run.Write("timesync/synchronized", "");
  EXPECT_TRUE(Wakes(watch, 1000));
  EXPECT_TRUE(watch.Look());
}

// The kernel's view: synchronized below 16 s of maximum error, as systemd reads it; nothing
// when it cannot be asked. With no folder to watch there is no descriptor, and the kernel's
// view remains.
TEST(SynchronizationWatch, TheKernelSaysSynchronizedBelowSixteenSeconds) {
  ScratchFolder run;
  KernelView kernel;
  PosixSynchronizationWatch watch(run / "none", kernel.Reader());
  EXPECT_EQ(watch.WakeFd(), -1);
  const struct {
    std::optional<long> maximumError;
    const char* evidence;  // nullptr: not synchronized
  } cases[] = {
      {16'000'000, nullptr},
      {16'000'001, nullptr},
      {std::nullopt, nullptr},
      {15'999'999, "adjtimex: maximum error 15.999 s"},
      {250'000, "adjtimex: maximum error 0.250 s"},
      {0, "adjtimex: maximum error 0.000 s"},
  };
  for (const auto& c : cases) {
    kernel.maximumError = c.maximumError;
    const std::optional<Synchronization> seen = watch.Look();
    ASSERT_EQ(seen.has_value(), c.evidence != nullptr) << c.maximumError.value_or(-1);
    if (!seen) continue;
    EXPECT_EQ(seen->by, Voucher::Kernel);
    EXPECT_EQ(seen->evidence, c.evidence);
  }
}

}  // namespace
}  // namespace halvoren
