/*
 * Finds out which virtual console a terminal descriptor stands for and reads that console's screen
 * memory. Open goes from the device number to the console number, then to the two device paths,
 * and keeps their descriptors in the watch. Read fetches both devices whole and hands the bytes to
 * ParseScreenMemory. The watch owns its descriptors, and -1 marks one it does not have.
 */
#include "posix/vcs_posix.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace halvoren {
namespace {

constexpr unsigned kTtyMajor = 4;
constexpr unsigned kLastConsole = 63;

// The whole of a screen memory device, from its start, in as few reads as it allows (the kernel
// gives any count at once); none when it cannot be read.
std::optional<std::string> ReadWhole(int fd) {
  std::string bytes(std::size_t{1} << 16, '\0');
  std::size_t filled = 0;
  for (;;) {
    // Growing before the read keeps the count above zero; with a full buffer pread would return 0,
    // which looks like the end. 65536 bytes filled make the buffer 131072.
    if (filled == bytes.size()) bytes.resize(2 * bytes.size());
    // The explicit offset leaves the file position alone, so every call starts at the first byte
    // again on the same descriptor.
    const ssize_t n =
        pread(fd, bytes.data() + filled, bytes.size() - filled, static_cast<off_t>(filled));
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  bytes.resize(filled);
  return bytes;
}

int OpenForReading(const std::string& path) {
  return open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
}

}  // namespace

std::optional<int> VirtualConsoleNumber(unsigned major, unsigned minor) {
  if (major != kTtyMajor || minor < 1 || minor > kLastConsole) return std::nullopt;
  return static_cast<int>(minor);
}

std::optional<ScreenMemoryWatch> ScreenMemoryWatch::Open(int terminalFd) {
  struct stat device {};
  // st_rdev names a device only for device files, hence the check of the type before the numbers
  // are used.
  if (fstat(terminalFd, &device) != 0 || !S_ISCHR(device.st_mode)) return std::nullopt;
  const std::optional<int> console =
      VirtualConsoleNumber(major(device.st_rdev), minor(device.st_rdev));
  if (!console) return std::nullopt;
  const std::string number = std::to_string(*console);
  const int vcsa = OpenForReading("/dev/vcsa" + number);
  if (vcsa < 0) return std::nullopt;
  // From here the watch owns vcsa, so a failed first Read closes it on return. A failed open of
  // vcsu is no error and stays as -1.
  ScreenMemoryWatch watch(vcsa, OpenForReading("/dev/vcsu" + number));
  if (!watch.Read()) return std::nullopt;
  return watch;
}

ScreenMemoryWatch::ScreenMemoryWatch(ScreenMemoryWatch&& other) noexcept
    : vcsa_(std::exchange(other.vcsa_, -1)), vcsu_(std::exchange(other.vcsu_, -1)) {}

ScreenMemoryWatch& ScreenMemoryWatch::operator=(ScreenMemoryWatch&& other) noexcept {
  // Without this check a move onto itself would close the very descriptors it is meant to keep.
  if (this != &other) {
    Close();
    vcsa_ = std::exchange(other.vcsa_, -1);
    vcsu_ = std::exchange(other.vcsu_, -1);
  }
  return *this;
}

ScreenMemoryWatch::~ScreenMemoryWatch() {
  Close();
}

void ScreenMemoryWatch::Close() {
  if (vcsa_ >= 0) close(vcsa_);
  if (vcsu_ >= 0) close(vcsu_);
  vcsa_ = vcsu_ = -1;
}

std::optional<ScreenMemory> ScreenMemoryWatch::Read() {
  const std::optional<std::string> cells = ReadWhole(vcsa_);
  if (!cells) return std::nullopt;
  // Without UTF-8 mode the kernel keeps no characters (ENODATA): the cells alone then.
  std::optional<std::string> characters = vcsu_ >= 0 ? ReadWhole(vcsu_) : std::nullopt;
  return ParseScreenMemory(*cells, characters ? *characters : std::string());
}

}  // namespace halvoren
