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

namespace halvoren {
namespace {

constexpr const char* kSystemdRuntimeFolder = "/run/systemd";
constexpr std::string_view kTimesyncFolderName = "timesync";
constexpr uint32_t kCreations = IN_CREATE | IN_MOVED_TO | IN_ONLYDIR;
// systemd's ntp_synced(): the kernel's largest maximum error, 16 s, means unsynchronized.
constexpr long kUnsynchronizedError = 16'000'000;

bool MarkerIsThere() {
  const OpenedFile folder = OpenFolder(kTimesyncFolder);
  if (folder.error != 0) return false;
  struct stat status {};
  return fstatat(folder.fd.Get(), kTimesyncMarker, &status, AT_SYMLINK_NOFOLLOW) == 0;
}

// "0.250 s"
std::string SecondsText(long microseconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%ld.%03ld s", microseconds / 1'000'000,
                microseconds % 1'000'000 / 1000);
  return text;
}

}  // namespace

std::optional<long> KernelMaximumError() {
  timex reading{};
  reading.modes = 0;  // only reads
  if (adjtimex(&reading) < 0) return std::nullopt;
  return reading.maxerror;
}

PosixSynchronizationWatch::PosixSynchronizationWatch()
    : inotify_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
  WatchFolders();
}

void PosixSynchronizationWatch::WatchFolders() {
  if (!inotify_.IsOpen()) return;
  if (inotify_add_watch(inotify_.Get(), kTimesyncFolder, kCreations) >= 0) {
    if (parentWatch_ >= 0) inotify_rm_watch(inotify_.Get(), parentWatch_);
    parentWatch_ = -1;
    return;
  }
  if (parentWatch_ < 0) {
    parentWatch_ = inotify_add_watch(inotify_.Get(), kSystemdRuntimeFolder, kCreations);
  }
  if (parentWatch_ < 0) inotify_.Close();  // nothing to watch: the kernel's view remains
}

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
      if (event.wd == parentWatch_ && event.len > 0 &&
          std::string_view(name, strnlen(name, event.len)) == kTimesyncFolderName) {
        folderCame = true;
      }
      at += static_cast<ssize_t>(sizeof event + event.len);
    }
  }
}

std::optional<Synchronization> PosixSynchronizationWatch::Look() {
  if (inotify_.IsOpen() && DrainEvents()) WatchFolders();
  if (MarkerIsThere()) {
    return Synchronization{Voucher::Timesyncd,
                           std::string(kTimesyncFolder) + "/" + kTimesyncMarker};
  }
  if (const std::optional<long> error = KernelMaximumError();
      error && *error < kUnsynchronizedError) {
    return Synchronization{Voucher::Kernel, "adjtimex: maximum error " + SecondsText(*error)};
  }
  return std::nullopt;
}

void PosixSynchronizationWatch::Stop() {
  inotify_.Close();
}

}  // namespace halvoren
