/*
 * Opens files and folders under descriptors that close themselves, and reads regular files up to a
 * limit. Failures travel as errno values inside the results: OpenRegularFile records one, and
 * ReadOpenedFile passes it on without reading, so the two can be chained.
 */
#include "posix/regular_file_posix.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace halvoren {
namespace {

int ErrorOfKind(mode_t mode) {
  if (S_ISREG(mode)) return 0;
  return S_ISDIR(mode) ? EISDIR : ENXIO;
}

}  // namespace

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  // Without this test, a move onto itself would close the descriptor it should keep.
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

FileDescriptor::~FileDescriptor() {
  Close();
}

int FileDescriptor::Close() {
  if (fd_ < 0) return 0;
  // The member becomes -1 before the close, so a second Close, or the destructor after it, does
  // nothing.
  const int error = close(std::exchange(fd_, -1)) == 0 ? 0 : errno;
  return error == EINTR ? 0 : error;  // the descriptor is gone either way on Linux
}

OpenedFile OpenRegularFile(int folder, const char* name, int flags) {
  OpenedFile file;
  file.fd = FileDescriptor(openat(folder, name, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!file.fd.IsOpen()) {
    file.error = errno;
    return file;
  }
  if (fstat(file.fd.Get(), &file.status) != 0) {
    file.error = errno;
  } else {
    file.error = ErrorOfKind(file.status.st_mode);
  }
  // A refused file leaves no open descriptor in the result.
  if (file.error != 0) file.fd.Close();
  return file;
}

OpenedFile OpenFolder(const std::string& path) {
  OpenedFile folder;
  folder.fd = FileDescriptor(
      open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!folder.fd.IsOpen()) folder.error = errno;
  return folder;
}

FileText ReadRegularFile(const char* path, std::size_t mostBytes) {
  return ReadOpenedFile(OpenRegularFile(AT_FDCWD, path, O_RDONLY), mostBytes);
}

FileText ReadOpenedFile(const OpenedFile& file, std::size_t mostBytes) {
  if (file.error != 0) return {file.error, ""};
  FileText read;
  char buffer[512];
  for (;;) {
    const ssize_t got = ::read(file.fd.Get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return {errno, ""};
    if (got == 0) break;
    read.text.append(buffer, static_cast<std::size_t>(got));
    // Checked after each piece: with a limit of 64, 64 bytes pass and 65 give EFBIG with no text.
    if (read.text.size() > mostBytes) return {EFBIG, ""};
  }
  return read;
}

}  // namespace halvoren
