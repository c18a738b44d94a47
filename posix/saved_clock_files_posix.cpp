#include "posix/saved_clock_files_posix.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "posix/regular_file_posix.hpp"

namespace halvoren {
namespace {

// "/etc/fake-hwclock.data" as the folder "/etc" and the name "fake-hwclock.data".
struct FolderAndName {
  std::string folder;
  std::string name;
};

FolderAndName Split(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// The regular file of that name in its folder, opened read-only without following a link.
struct FileInFolder {
  OpenedFile folder;
  OpenedFile file;
  std::string name;
  int error = 0;
};

FileInFolder OpenInFolder(const std::string& path) {
  FileInFolder opened;
  const FolderAndName parts = Split(path);
  opened.name = parts.name;
  opened.folder = OpenFolder(parts.folder);
  opened.error = opened.folder.error;
  if (opened.error != 0) return opened;
  opened.file = OpenRegularFile(opened.folder.fd.Get(), parts.name.c_str(), O_RDONLY | O_NOFOLLOW);
  opened.error = opened.file.error;
  return opened;
}

// A name for the new file beside the old one that no other process, and no earlier call of
// this one, uses.
std::string NewFileName(const std::string& name) {
  static std::atomic<unsigned> made{0};
  return "." + name + ".halvoren-" + std::to_string(getpid()) + "-" + std::to_string(++made);
}

int WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t wrote = write(fd, text.data(), text.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) return errno;
    text.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return 0;
}

// The new file, written whole and durable, with the old one's owner and mode; 0 or the errno.
int WriteNewFile(int fd, const struct stat& old, std::string_view text) {
  if ((old.st_uid != geteuid() || old.st_gid != getegid()) &&
      fchown(fd, old.st_uid, old.st_gid) != 0) {
    return errno;
  }
  if (fchmod(fd, old.st_mode & 07777) != 0) return errno;
  if (const int error = WriteAll(fd, text); error != 0) return error;
  return fsync(fd) == 0 ? 0 : errno;
}

// What storage writes whole or not at all: one sector.
constexpr std::size_t kOneWrite = 512;

// A text of the file's own length, as each of fake-hwclock's is, takes its place in one write
// to the file's first block, which the storage keeps whole or not at all; so only the file
// itself needs to be writable, not its folder.
int OverwriteInPlace(int folder, const std::string& name, std::string_view text) {
  FileDescriptor file(openat(folder, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!file.IsOpen()) return errno;
  struct stat status {};
  if (fstat(file.Get(), &status) != 0) return errno;
  if (!S_ISREG(status.st_mode)) return ENXIO;
  ssize_t wrote = -1;
  do {
    wrote = pwrite(file.Get(), text.data(), text.size(), 0);
  } while (wrote < 0 && errno == EINTR);
  if (wrote < 0) return errno;
  if (static_cast<std::size_t>(wrote) != text.size()) return EIO;
  if (fdatasync(file.Get()) != 0) return errno;
  return file.Close();
}

}  // namespace

int PosixSavedClockFiles::Look(const std::string& path) {
  return OpenInFolder(path).error;
}

int PosixSavedClockFiles::Replace(const std::string& path, std::string_view text) {
  FileInFolder old = OpenInFolder(path);
  if (old.error != 0) return old.error;
  old.file.fd.Close();
  if (text.size() <= kOneWrite &&
      static_cast<std::size_t>(old.file.status.st_size) == text.size()) {
    return OverwriteInPlace(old.folder.fd.Get(), old.name, text);
  }
  return ReplaceThroughNewFile(old.folder.fd.Get(), old.name, old.file.status, text);
}

int PosixSavedClockFiles::ReplaceThroughNewFile(int folder, const std::string& name,
                                                const struct stat& old, std::string_view text) {
  const std::string newName = NewFileName(name);
  FileDescriptor made(
      openat(folder, newName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!made.IsOpen()) return errno;
  int error = WriteNewFile(made.Get(), old, text);
  if (const int closed = made.Close(); error == 0) error = closed;
  if (error == 0 && beforeRename_) beforeRename_();
  if (error == 0 && renameat(folder, newName.c_str(), folder, name.c_str()) != 0) {
    error = errno;
  }
  if (error != 0) {
    unlinkat(folder, newName.c_str(), 0);
    return error;
  }
  return fsync(folder) == 0 ? 0 : errno;
}

int PosixSavedClockFiles::Make(const std::string& path, std::string_view text) {
  FileInFolder old = OpenInFolder(path);
  if (old.error != ENOENT || !old.folder.fd.IsOpen()) {
    return old.error != 0 ? old.error : Replace(path, text);
  }
  struct stat own {};
  own.st_uid = geteuid();
  own.st_gid = getegid();
  own.st_mode = 0644;
  return ReplaceThroughNewFile(old.folder.fd.Get(), old.name, own, text);
}

FileText PosixSavedClockFiles::Read(const std::string& path, std::size_t mostBytes) {
  const FileInFolder opened = OpenInFolder(path);
  if (opened.error != 0) return {opened.error, ""};
  return ReadOpenedFile(opened.file, mostBytes);
}

int PosixSavedClockFiles::ModificationTime(const std::string& path, std::timespec& time) {
  const FileInFolder opened = OpenInFolder(path);
  if (opened.error == 0) time = opened.file.status.st_mtim;
  return opened.error;
}

int PosixSavedClockFiles::SetModificationTime(const std::string& path, const std::timespec& time) {
  const FileInFolder opened = OpenInFolder(path);
  if (opened.error != 0) return opened.error;
  const std::timespec times[2] = {{0, UTIME_OMIT}, time};
  if (futimens(opened.file.fd.Get(), times) != 0) return errno;
  return fsync(opened.file.fd.Get()) == 0 ? 0 : errno;
}

}  // namespace halvoren
