#pragma once

#include <sys/stat.h>

#include <functional>
#include <string>
#include <string_view>

#include "clock/saved_clocks.hpp"

namespace halvoren {

// The saved clocks' files on disk. Each path is opened as its folder, by the folder's path,
// and the file's name in it, so that nothing but a regular file of that name is changed: a
// symbolic link is refused (ELOOP), not followed. A replace of a short text of the file's own
// length writes it over the old one in one write and makes it durable; any other writes the
// text to a new file of a name of its own in the same folder, with the old file's owner and
// mode, makes it durable, renames it over the old one and makes the folder durable: a file is
// never partial or empty, whenever the machine stops. Only the real program, without --dry-run,
// changes files through one of these.
class PosixSavedClockFiles : public SavedClockFiles {
 public:
  // `beforeRename` runs once a replace's new file is written and durable, before it takes the
  // old one's place: where a test stops the process as a power cut would.
  explicit PosixSavedClockFiles(std::function<void()> beforeRename = {})
      : beforeRename_(std::move(beforeRename)) {}
  int Look(const std::string& path) override;
  int Replace(const std::string& path, std::string_view text) override;
  int SetModificationTime(const std::string& path, const std::timespec& time) override;
  // A file made is the process's own, mode 0644, through the same new file and rename.
  int Make(const std::string& path, std::string_view text) override;
  FileText Read(const std::string& path, std::size_t mostBytes) override;
  int ModificationTime(const std::string& path, std::timespec& time) override;

 private:
  // The text in a new file beside the old one, which then takes its place.
  int ReplaceThroughNewFile(int folder, const std::string& name, const struct stat& old,
                            std::string_view text);

  std::function<void()> beforeRename_;
};

}  // namespace halvoren
