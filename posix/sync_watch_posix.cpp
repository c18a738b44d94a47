/*
 * Looks for a marker file in one folder first and asks the kernel's maximum clock error only where
 * the marker is missing. A single inotify descriptor serves to wake the caller; its events never
 * decide the answer, since each look checks the file system afresh. The watch sits on the marker's
 * folder or, until that exists, on its parent, and moves between them as drained events tell.
 */
#include "posix/sync_watch_posix.hpp"

#include <fcntl.h>
#include <limits.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/timex.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace halvoren {
namespace {

constexpr std::string_view kTimesyncFolderName = "timesync";
constexpr uint32_t kCreations = IN_CREATE | IN_MOVED_TO | IN_ONLYDIR;
// A restart of timesyncd removes its runtime folder and makes it anew: the watch follows.
constexpr uint32_t kFolderGoes = IN_DELETE_SELF | IN_MOVE_SELF;
// systemd's ntp_synced(): the kernel's largest maximum error, 16 s, means unsynchronized.
constexpr long kUnsynchronizedError = 16'000'000;

// "0.250 s"
std::string SecondsText(long microseconds) {
  char text[32];
  // Cut, not rounded: 15'999'999 gives "15.999 s", so an error below the limit never reads as
  // 16.000 s.
  std::snprintf(text, sizeof text, "%ld.%03ld s", microseconds / 1'000'000,
                microseconds % 1'000'000 / 1000);
  return text;
}

}  // namespace

std::optional<long> KernelMaximumError() {
  timex reading{};
  reading.modes = 0;  // only reads
  // Success returns the clock's state, which may be above 0; only a negative result is a failure.
  if (adjtimex(&reading) < 0) return std::nullopt;
  return reading.maxerror;
}

// The folder's path is built from the member, as the parameter is moved from by then;
// runtimeFolder_ must stay declared before timesyncFolder_.
PosixSynchronizationWatch::PosixSynchronizationWatch(std::string runtimeFolder,
                                                     MaximumError maximumError)
    : runtimeFolder_(std::move(runtimeFolder)),
      timesyncFolder_(runtimeFolder_ + "/" + std::string(kTimesyncFolderName)),
      maximumError_(std::move(maximumError)),
      inotify_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
  WatchFolders();
}

bool PosixSynchronizationWatch::MarkerIsThere() const {
  const OpenedFile folder = OpenFolder(timesyncFolder_);
  if (folder.error != 0) return false;
  struct stat status {};
  return fstatat(folder.fd.Get(), kTimesyncMarker, &status, AT_SYMLINK_NOFOLLOW) == 0;
}

void PosixSynchronizationWatch::WatchFolders() {
  if (!inotify_.IsOpen()) return;
  folderWatch_ =
      inotify_add_watch(inotify_.Get(), timesyncFolder_.c_str(), kCreations | kFolderGoes);
  if (folderWatch_ >= 0) {
    if (parentWatch_ >= 0) inotify_rm_watch(inotify_.Get(), parentWatch_);
    parentWatch_ = -1;
    return;
  }
  if (parentWatch_ < 0) {
    parentWatch_ = inotify_add_watch(inotify_.Get(), runtimeFolder_.c_str(), kCreations);
  }
  // From here WakeFd() gives -1 and Look() skips the events.
  if (parentWatch_ < 0) inotify_.Close();  // nothing to watch: the kernel's view remains
}

// Whether the folders to watch changed: timesyncd's came, or went.
bool PosixSynchronizationWatch::DrainEvents() {
  bool folderCame = false;
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t got = read(inotify_.Get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return folderCame;
    for (ssize_t at = 0; at < got;) {
      inotify_event event{};
      std::memcpy(&event, buffer + at, sizeof event);
      const char* name = buffer + at + sizeof event;
      // The name is padded with null bytes that event.len counts, so it is cut at the first one
      // before comparing.
      if (event.wd == parentWatch_ && event.len > 0 &&
          std::string_view(name, strnlen(name, event.len)) == kTimesyncFolderName) {
        folderCame = true;
      }
      if (event.wd == folderWatch_ && (event.mask & (kFolderGoes | IN_IGNORED)) != 0) {
        folderCame = true;  // gone: watched again where it comes back
      }
      at += static_cast<ssize_t>(sizeof event + event.len);
    }
  }
}

std::optional<Synchronization> PosixSynchronizationWatch::Look() {
  // Drained before the marker is checked: one made after the check leaves its event unread and
  // wakes the caller again. One made in a new folder before its watch was set has no event, but
  // the check below finds it.
  if (inotify_.IsOpen() && DrainEvents()) WatchFolders();
  if (MarkerIsThere()) {
    return Synchronization{Voucher::Timesyncd, timesyncFolder_ + "/" + kTimesyncMarker};
  }
  if (const std::optional<long> error = maximumError_(); error && *error < kUnsynchronizedError) {
    return Synchronization{Voucher::Kernel, "adjtimex: maximum error " + SecondsText(*error)};
  }
  return std::nullopt;
}

// A later Look() still answers, from the marker and the kernel.
void PosixSynchronizationWatch::Stop() {
  inotify_.Close();
}

}  // namespace halvoren
