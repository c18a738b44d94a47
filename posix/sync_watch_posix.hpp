#pragma once

#include <functional>
#include <optional>
#include <string>

#include "clock/synchronization.hpp"
#include "posix/regular_file_posix.hpp"

namespace halvoren {

// What the kernel says of the clock's synchronization, adjtimex's maximum error in
// microseconds; nothing when it cannot be asked.
std::optional<long> KernelMaximumError();

// The system clock's synchronization as this machine tells it: timesyncd's marker in
// /run/systemd/timesync, watched with inotify (its folder's coming too, where it is not there
// yet), and the kernel's own view, adjtimex's maximum error below 16 s as systemd reads it. The
// kernel's view has no descriptor to wait on: it is read at each look, which comes at the start
// of the form and whenever its wait wakes.
class PosixSynchronizationWatch : public SynchronizationSource {
 public:
  using MaximumError = std::function<std::optional<long>()>;
  // `runtimeFolder` holds timesyncd's folder, "timesync"; the tests give folders of their own.
  explicit PosixSynchronizationWatch(std::string runtimeFolder = "/run/systemd",
                                     MaximumError maximumError = KernelMaximumError);
  std::optional<Synchronization> Look() override;
  void Stop() override;
  // Readable when the marker may have come; -1 when there is nothing to watch, or once stopped.
  int WakeFd() const { return inotify_.Get(); }

 private:
  // Watches the marker's folder, or its parent for the folder to come.
  void WatchFolders();
  // Reads the events that are there; true when the marker's folder has come.
  bool DrainEvents();

  bool MarkerIsThere() const;

  std::string runtimeFolder_;
  std::string timesyncFolder_;
  MaximumError maximumError_;
  FileDescriptor inotify_;
  int folderWatch_ = -1;  // on timesyncd's folder, while it is there
  int parentWatch_ = -1;  // on /run/systemd, until the folder is there
};

}  // namespace halvoren
