/*
 * Reads, replaces and gives back a virtual console's font and Unicode map through ioctls. A
 * ConsoleFontSwap does its main work on construction: it gives back a font left in the save file,
 * reads the current one, lets DecideConsoleFont judge it, and writes it to disk before loading
 * another. The way back is Restore in a normal run, RestoreConsoleFontSafely with prepared calls,
 * or the functions that need only the file. The file is removed only after the console took the
 * font in it, so a file still there means a font may still be owed.
 */
#include "posix/console_font_posix.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "posix/console_font_file_posix.hpp"
#include "posix/vcs_posix.hpp"

namespace halvoren {
namespace {

// The largest cell newer kernels have; older ones answer for their own largest.
constexpr unsigned kMostAskedWidth = 64;
constexpr unsigned kMostAskedHeight = 128;
// Both the room offered when asking for the size and the limit ReadConsoleFont checks.
constexpr unsigned kMostAskedGlyphs = 512;
// The plain font operations hold each glyph in 32 rows of at most 4 bytes.
constexpr unsigned kMostPlainWidth = 32;
// GIO_UNIMAP says how many entries there are when the room given is too small; the map may
// grow between two calls, so the count is asked again a few times.
constexpr int kMapReadTries = 4;

// errno is taken at once, before another call can change it.
int IoctlResult(int result) {
  return result == 0 ? 0 : errno;
}

std::vector<unipair> KernelMap(const std::vector<GlyphPair>& map) {
  std::vector<unipair> entries;
  entries.reserve(map.size());
  for (const GlyphPair& pair : map) entries.push_back({pair.unicode, pair.glyph});
  return entries;
}

// Asks first with no room, which gives the count, then with a buffer of that count. For a map of
// 107 entries the first call answers ENOMEM and 107, and the second fills them; an empty map is
// done after the first.
int ReadMap(ConsoleFontIoctls& ioctls, std::vector<GlyphPair>& map) {
  std::vector<unipair> entries;
  for (int attempt = 0; attempt < kMapReadTries; ++attempt) {
    unimapdesc desc{static_cast<unsigned short>(entries.size()),
                    entries.empty() ? nullptr : entries.data()};
    const int error = ioctls.GetUnimap(desc);
    if (error == 0) {
      map.clear();
      // A map that shrank since the last call fills only part of the buffer, so the kernel's count
      // ends the copy.
      for (std::size_t i = 0; i < desc.entry_ct && i < entries.size(); ++i) {
        map.push_back({entries[i].unicode, entries[i].fontpos});
      }
      return 0;
    }
    // ENOMEM without a larger count is a real lack of memory, and asking again with the same room
    // would not help.
    if (error != ENOMEM || desc.entry_ct <= entries.size()) return error;
    entries.resize(desc.entry_ct);
  }
  return ENOMEM;
}

// PIO_UNIMAP adds to the map in place, so the old entries are cleared first; otherwise they would
// go on pointing at positions in a font that is gone. Where the second call fails, the old map is
// already lost.
int PutMap(ConsoleFontIoctls& ioctls, const std::vector<GlyphPair>& map) {
  const unimapinit init{};
  if (const int error = ioctls.ClearUnimap(init)) return error;
  std::vector<unipair> entries = KernelMap(map);
  const unimapdesc desc{static_cast<unsigned short>(entries.size()), entries.data()};
  return ioctls.PutUnimap(desc);
}

}  // namespace

int DeviceFontIoctls::FontOp(console_font_op& op) {
  return IoctlResult(ioctl(fd_, KDFONTOP, &op));
}

int DeviceFontIoctls::GetUnimap(unimapdesc& map) {
  return IoctlResult(ioctl(fd_, GIO_UNIMAP, &map));
}

int DeviceFontIoctls::ClearUnimap(const unimapinit& init) {
  unimapinit copy = init;
  return IoctlResult(ioctl(fd_, PIO_UNIMAPCLR, &copy));
}

int DeviceFontIoctls::PutUnimap(const unimapdesc& map) {
  unimapdesc copy = map;
  return IoctlResult(ioctl(fd_, PIO_UNIMAP, &copy));
}

// The size in the operation is the room offered on the way in and the font's own size on the way
// out.
FontReading ReadConsoleFontSize(ConsoleFontIoctls& ioctls) {
  console_font_op op{};
  op.op = KD_FONT_OP_GET;
  op.width = kMostAskedWidth;
  op.height = kMostAskedHeight;
  op.charcount = kMostAskedGlyphs;
  op.data = nullptr;  // the size only
  if (const int error = ioctls.FontOp(op)) return {std::nullopt, error};
  ConsoleFontImage font;
  font.width = op.width;
  font.height = op.height;
  font.glyphCount = op.charcount;
  return {std::move(font), 0};
}

FontReading ReadConsoleFont(ConsoleFontIoctls& ioctls) {
  FontReading reading = ReadConsoleFontSize(ioctls);
  if (!reading.font) return reading;
  // A reference into the result, so the glyphs and the map filled in below are what the last line
  // returns.
  ConsoleFontImage& font = *reading.font;
  if (font.width > kMostPlainWidth || font.height > ConsoleFontImage::kGlyphRows ||
      font.glyphCount > kMostAskedGlyphs) {
    return {std::nullopt, ENOSPC};
  }
  // The kernel writes 32 rows for each glyph whatever the height, so 8 x 16 pixels with 512 glyphs
  // take 1 x 32 x 512 = 16384 bytes.
  font.glyphs.assign(font.ExpectedGlyphBytes(), 0);
  console_font_op op{};
  op.op = KD_FONT_OP_GET;
  op.width = font.width;
  op.height = font.height;
  op.charcount = font.glyphCount;
  op.data = font.glyphs.data();
  if (const int error = ioctls.FontOp(op)) return {std::nullopt, error};
  // Changed in between (setfont at the same moment): the size no longer fits the glyphs read.
  if (op.width != font.width || op.height != font.height || op.charcount != font.glyphCount) {
    return {std::nullopt, EAGAIN};
  }
  if (const int error = ReadMap(ioctls, font.map)) return {std::nullopt, error};
  return reading;
}

// The glyphs go first, since the map names positions in the new font. An error from the map step
// comes after the glyphs have changed, so a caller must not read an error as "nothing happened".
int LoadConsoleFont(ConsoleFontIoctls& ioctls, const ConsoleFontImage& font) {
  std::vector<std::uint8_t> glyphs = font.glyphs;  // the operation's data is not const
  console_font_op op{};
  op.op = KD_FONT_OP_SET;
  op.width = font.width;
  op.height = font.height;
  op.charcount = font.glyphCount;
  op.data = glyphs.data();
  if (const int error = ioctls.FontOp(op)) return error;
  return PutMap(ioctls, font.map);
}

int LoadCp437Font(ConsoleFontIoctls& ioctls, const ConsoleFontImage& own) {
  console_font_op op{};
  op.op = KD_FONT_OP_SET_DEFAULT;
  op.data = nullptr;  // the kernel's choice for the screen
  const int error = ioctls.FontOp(op);
  // `own` is used on this path only. The composed font brings its map with it, while the kernel's
  // font needs the separate PutMap below.
  if (error == ENOSYS) return LoadConsoleFont(ioctls, ComposeCp437Font(own));
  if (error != 0) return error;
  return PutMap(ioctls, Cp437GlyphMap());
}

// Works on copies on the stack and calls ioctl directly, with no allocation and no virtual call.
// The order is that of LoadConsoleFont, ending at the first failure. The glyphs and map entries
// still belong to the ConsoleFontSwap, which must be alive; the save file is left in place.
void RestoreConsoleFontSafely(int fd, const FontRestoreCalls& calls) {
  console_font_op font = calls.font;  // the kernel writes the size back
  unimapinit init{};
  unimapdesc map = calls.map;
  if (ioctl(fd, KDFONTOP, &font) != 0) return;
  if (ioctl(fd, PIO_UNIMAPCLR, &init) != 0) return;
  ioctl(fd, PIO_UNIMAP, &map);
}

// The descriptor is only borrowed: DeviceFontIoctls does not close it, so the caller keeps it open
// for as long as the swap lives.
std::unique_ptr<ConsoleFontSwap> ConsoleFontSwap::ForTerminal(int fd) {
  struct stat device {};
  if (fstat(fd, &device) != 0 || !S_ISCHR(device.st_mode)) return nullptr;
  const std::optional<int> console =
      VirtualConsoleNumber(major(device.st_rdev), minor(device.st_rdev));
  if (!console) return nullptr;
  return std::unique_ptr<ConsoleFontSwap>(
      new ConsoleFontSwap(std::make_unique<DeviceFontIoctls>(fd), VgaTextMode(),
                          FontFilePath(kFontFileDirectory, *console)));
}

ConsoleFontSwap::ConsoleFontSwap(std::unique_ptr<ConsoleFontIoctls> owned, bool vgaTextMode,
                                 std::string savePath)
    : ConsoleFontSwap(*owned, vgaTextMode, std::move(savePath)) {
  // Moving the pointer does not move the object, so the reference taken by the other constructor
  // stays good. The destructor's Restore runs before owned_ is destroyed.
  owned_ = std::move(owned);
}

ConsoleFontSwap::ConsoleFontSwap(ConsoleFontIoctls& ioctls, bool vgaTextMode, std::string savePath)
    : ioctls_(ioctls), savePath_(std::move(savePath)) {
  FontReading size = ReadConsoleFontSize(ioctls_);
  if (size.error == ENOTTY) return;
  // From here on each early return counts as a failure unless it sets another outcome.
  outcome_ = Outcome::Failed;
  if (const std::optional<ConsoleFontImage> left = ReadFontFile(savePath_)) {
    // The console still has the form's font: what it has now is not the operator's.
    if (const int error = LoadConsoleFont(ioctls_, *left)) {
      error_ = error;
      return;
    }
    // The file goes only now that the console took its font. The size is read again because it may
    // differ from the one read above.
    unlink(savePath_.c_str());
    size = ReadConsoleFontSize(ioctls_);
  }
  if (!size.font) {
    error_ = size.error;
    return;
  }
  // A large font is kept without reading it: the plain operations may not even hold it.
  const FontDecision bySize =
      DecideConsoleFont(size.font->glyphCount, size.font->width, size.font->height, {}, false);
  // This first decision was made without a map, so only LargeCell counts; any other reason waits
  // for the whole font.
  if (bySize.reason == FontReason::LargeCell) {
    outcome_ = Outcome::Kept;
    reason_ = bySize.reason;
    return;
  }
  FontReading reading = ReadConsoleFont(ioctls_);
  if (!reading.font) {
    error_ = reading.error;
    return;
  }
  saved_ = std::move(*reading.font);
  const FontDecision decision =
      DecideConsoleFont(saved_.glyphCount, saved_.width, saved_.height, saved_.map, vgaTextMode);
  reason_ = decision.reason;
  if (decision.choice == FontChoice::Keep) {
    outcome_ = Outcome::Kept;
    return;
  }
  // Kept on disk first, so that no way out leaves the form's font behind.
  if (!WriteFontFile(savePath_, saved_)) {
    error_ = errno;
    return;
  }
  if (const int error = LoadCp437Font(ioctls_, saved_)) {
    error_ = error;
    // The failed load may already have changed the glyphs. If the console refuses its own font
    // too, the file stays for a later restore.
    if (LoadConsoleFont(ioctls_, saved_) == 0) unlink(savePath_.c_str());
    return;
  }
  outcome_ = Outcome::Swapped;
  // swapped_ says whether Restore still has work to do. outcome_ stays Swapped after a Restore,
  // which is what lets Retake load the font again.
  swapped_ = true;
  savedMap_ = KernelMap(saved_.map);
  calls_.font.op = KD_FONT_OP_SET;
  calls_.font.width = saved_.width;
  calls_.font.height = saved_.height;
  calls_.font.charcount = saved_.glyphCount;
  // The prepared calls point into saved_ and savedMap_, so neither may be changed or resized from
  // here on.
  calls_.font.data = saved_.glyphs.data();
  calls_.map.entry_ct = static_cast<unsigned short>(savedMap_.size());
  calls_.map.entries = savedMap_.data();
}

ConsoleFontSwap::~ConsoleFontSwap() {
  Restore();
}

// Restore removed the file, so it is written again before the load; where that fails, the console
// is left as it is.
void ConsoleFontSwap::Retake() {
  if (outcome_ != Outcome::Swapped || !WriteFontFile(savePath_, saved_)) return;
  if (LoadCp437Font(ioctls_, saved_) == 0) swapped_ = true;
}

void ConsoleFontSwap::Restore() {
  if (!swapped_) return;
  // A refused font leaves swapped_ set, so a later call, the destructor's for one, tries again.
  if (LoadConsoleFont(ioctls_, saved_) != 0) return;
  swapped_ = false;
  unlink(savePath_.c_str());
}

const FontRestoreCalls* ConsoleFontSwap::EmergencyCalls() const {
  return outcome_ == Outcome::Swapped ? &calls_ : nullptr;
}

// An absent file is success and the console is not touched. An unreadable one gives EINVAL and
// stays where it is.
int RestoreConsoleFontFromFile(ConsoleFontIoctls& ioctls, const std::string& path) {
  if (access(path.c_str(), F_OK) != 0) return errno == ENOENT ? 0 : errno;
  const std::optional<ConsoleFontImage> font = ReadFontFile(path);
  if (!font) return EINVAL;
  if (const int error = LoadConsoleFont(ioctls, *font)) return error;
  return unlink(path.c_str()) == 0 ? 0 : errno;
}

std::optional<int> ConsoleNumberOfName(std::string_view name) {
  if (name.starts_with("/dev/")) name.remove_prefix(5);
  if (!name.starts_with("tty")) return std::nullopt;
  name.remove_prefix(3);
  // Refusing a leading zero rules out both "tty0" and "tty01", and two digits at most keep the sum
  // below 100.
  if (name.empty() || name.size() > 2 || name[0] == '0') return std::nullopt;
  int number = 0;
  for (char c : name) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + (c - '0');
  }
  if (number > 63) return std::nullopt;
  return number;
}

namespace {

// A virtual console's font operations on a descriptor of their own.
class OpenedConsoleFont : public DeviceFontIoctls {
 public:
  // Kept a second time for the close, as the base's copy is private to it.
  explicit OpenedConsoleFont(int fd) : DeviceFontIoctls(fd), fd_(fd) {}
  OpenedConsoleFont(const OpenedConsoleFont&) = delete;
  OpenedConsoleFont& operator=(const OpenedConsoleFont&) = delete;
  ~OpenedConsoleFont() override { close(fd_); }

 private:
  int fd_;
};

std::unique_ptr<ConsoleFontIoctls> OpenConsoleFont(int console) {
  const std::string device = "/dev/tty" + std::to_string(console);
  // O_NOCTTY keeps the console from becoming this process's controlling terminal.
  const int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  return std::make_unique<OpenedConsoleFont>(fd);
}

// Looks for the file before opening the console, so one with nothing to give back is never opened.
// The opener has to leave errno set when it returns null.
int RestoreConsoleFontIn(const std::string& directory, int console, const ConsoleFontOpener& open) {
  const std::string path = FontFilePath(directory, console);
  if (access(path.c_str(), F_OK) != 0) return errno == ENOENT ? 0 : errno;  // nothing to undo
  const std::unique_ptr<ConsoleFontIoctls> ioctls = open(console);
  if (!ioctls) return errno;
  return RestoreConsoleFontFromFile(*ioctls, path);
}

}  // namespace

int RestoreConsoleFontOf(int console) {
  return RestoreConsoleFontIn(std::string(kFontFileDirectory), console, OpenConsoleFont);
}

int RestoreEveryConsoleFont(const std::string& directory, const ConsoleFontOpener& open) {
  DIR* folder = opendir(directory.c_str());
  if (folder == nullptr) return errno == ENOENT ? 0 : errno;
  // The numbers are collected before any restore, because each restore removes a file from the
  // directory being read. "font-tty3" gives 3; a temporary "font-tty3.new" gives none.
  std::vector<int> consoles;
  while (const dirent* entry = readdir(folder)) {
    const std::string_view name = entry->d_name;
    if (!name.starts_with("font-")) continue;
    if (const std::optional<int> console = ConsoleNumberOfName(name.substr(5)))
      consoles.push_back(*console);
  }
  closedir(folder);
  // readdir has no fixed order; sorted, the first errno is that of the lowest console that failed.
  std::sort(consoles.begin(), consoles.end());
  int first = 0;
  for (const int console : consoles) {
    const int error = RestoreConsoleFontIn(directory, console, open);
    // An error does not end the loop: the other consoles still get their fonts.
    if (first == 0) first = error;
  }
  return first;
}

int RestoreEveryConsoleFont() {
  return RestoreEveryConsoleFont(std::string(kFontFileDirectory), OpenConsoleFont);
}

bool VgaTextMode(const std::string& vtconsoleDirectory) {
  // One read of at most 128 bytes, with the line end cut off so that "1\n" equals "1". A file that
  // cannot be read gives an empty text, which does not count as bound.
  const auto readSmall = [](const std::string& path) {
    std::string text;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buffer[128];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    close(fd);
    if (n > 0) text.assign(buffer, static_cast<std::size_t>(n));
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
  };
  DIR* directory = opendir(vtconsoleDirectory.c_str());
  if (directory == nullptr) return false;
  bool vga = false;
  while (const dirent* entry = readdir(directory)) {
    const std::string name = entry->d_name;
    // Matches at position 0 only, which also passes over "." and "..".
    if (name.rfind("vtcon", 0) != 0) continue;
    const std::string base = vtconsoleDirectory + "/" + name;
    if (readSmall(base + "/bind") == "1" && NamesVgaTextConsole(readSmall(base + "/name"))) {
      vga = true;
    }
  }
  closedir(directory);
  return vga;
}

}  // namespace halvoren
