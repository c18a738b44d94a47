#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>
#include <utility>

#include "clock/adjtime.hpp"

namespace halvoren {

// A descriptor that is closed when it goes.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  ~FileDescriptor();
  int Get() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }
  // Closes it now; 0, or the errno of the close.
  int Close();

 private:
  int fd_ = -1;
};

// A file opened, and what fstat said of it; or the errno of why not.
struct OpenedFile {
  FileDescriptor fd;
  struct stat status {};
  int error = 0;
};

// Every file the program reads, or changes in place, is opened this way: without waiting for
// a FIFO's writer or a device, never as the controlling terminal, closed on exec; and the open
// file must be a regular file. Another kind is refused, and closed, with the errno the kernel
// gives such a file elsewhere: EISDIR for a directory, ENXIO for a device, FIFO or socket.
// The flags are added to O_NONBLOCK | O_NOCTTY | O_CLOEXEC; with O_NOFOLLOW a symbolic link
// is refused with ELOOP. `folder` is a descriptor from OpenFolder, or AT_FDCWD.
OpenedFile OpenRegularFile(int folder, const char* name, int flags);

// A folder, opened to work in with the *at calls (and to fsync); ENOENT when it is not there.
OpenedFile OpenFolder(const std::string& path);

// A regular file read whole, when it holds at most `mostBytes`; a larger one is refused with
// EFBIG as soon as more is read (what fstat says of its size could change while it is read).
FileText ReadRegularFile(const char* path, std::size_t mostBytes);
// The same of a file opened with OpenRegularFile.
FileText ReadOpenedFile(const OpenedFile& file, std::size_t mostBytes);

}  // namespace halvoren
