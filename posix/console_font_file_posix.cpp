/*
 * Stores a console font as a checksummed file and reads it back, yielding a font only when each
 * check passes. The file is a header of numbers, then the glyph bytes, then four bytes for each
 * map pair. Decoding bounds the header's numbers before computing with them, and only then looks
 * at size, checksum and glyph indices. Writing fills a neighbouring file, syncs it and renames it
 * over the old one, so a reader meets either the old file or the complete new one.
 */
#include "posix/console_font_file_posix.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace halvoren {
namespace {

constexpr std::string_view kMagic = "halvoren console font\n";
constexpr std::uint32_t kVersion = 1;
constexpr unsigned kMostWidth = 32;
constexpr unsigned kMostHeight = ConsoleFontImage::kGlyphRows;
constexpr unsigned kMostGlyphs = 512;
constexpr std::size_t kMostMapEntries = 0xFFFF;  // the kernel counts them in 16 bits
// magic, version, width, height, glyphs, map entries, checksum
constexpr std::size_t kHeaderBytes = kMagic.size() + 6 * 4;
// Caps what ReadFontFile allocates. The header is 22 + 24 = 46 bytes, and a glyph row 32 dots wide
// takes (32 + 7) / 8 = 4.
constexpr std::size_t kMostFileBytes =
    kHeaderBytes + std::size_t{kMostGlyphs} * kMostHeight * ((kMostWidth + 7) / 8) +
    kMostMapEntries * 4;

// Lowest byte first whatever the machine's own order: 0x0102 in two bytes becomes 02 01.
void PutNumber(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint32_t GetNumber(std::string_view in, std::size_t at, int bytes) {
  std::uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) {
    // Without the cast to unsigned char, a byte from 0x80 up could be sign-extended and set all
    // the higher bits.
    value |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
  }
  return value;
}

// FNV-1a over the glyphs and the map: a torn or altered file is never loaded into the console.
std::uint32_t Checksum(std::string_view bytes) {
  std::uint32_t hash = 2166136261U;
  for (char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619U;
  }
  return hash;
}

std::string Body(const ConsoleFontImage& font) {
  std::string body(font.glyphs.begin(), font.glyphs.end());
  for (const GlyphPair& pair : font.map) {
    PutNumber(body, pair.unicode, 2);
    PutNumber(body, pair.glyph, 2);
  }
  return body;
}

// A write may take only part of the bytes, so the rest is offered again; a signal before the first
// byte just repeats the call.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// "font" gives ".", "/font" gives "/" and "/a/font" gives "/a".
std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A rename is sure to outlast a crash only once its directory is synced. The error is kept because
// close may change errno.
bool SyncDirectory(const std::string& directory) {
  const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = fsync(fd) == 0;
  const int error = errno;
  close(fd);
  errno = error;
  return synced;
}

}  // namespace

std::string EncodeFontFile(const ConsoleFontImage& font) {
  const std::string body = Body(font);
  std::string out(kMagic);
  PutNumber(out, kVersion, 4);
  PutNumber(out, font.width, 4);
  PutNumber(out, font.height, 4);
  PutNumber(out, font.glyphCount, 4);
  PutNumber(out, static_cast<std::uint32_t>(font.map.size()), 4);
  PutNumber(out, Checksum(body), 4);
  return out + body;
}

std::optional<ConsoleFontImage> DecodeFontFile(std::string_view bytes) {
  if (bytes.size() < kHeaderBytes || bytes.size() > kMostFileBytes) return std::nullopt;
  if (bytes.substr(0, kMagic.size()) != kMagic) return std::nullopt;
  std::size_t at = kMagic.size();
  // Each call moves on four bytes, so the calls must follow the order in which EncodeFontFile puts
  // the numbers.
  const auto next = [&] {
    const std::uint32_t value = GetNumber(bytes, at, 4);
    at += 4;
    return value;
  };
  if (next() != kVersion) return std::nullopt;
  ConsoleFontImage font;
  font.width = next();
  font.height = next();
  font.glyphCount = next();
  const std::uint32_t mapEntries = next();
  const std::uint32_t checksum = next();
  if (font.width < 1 || font.width > kMostWidth || font.height < 1 || font.height > kMostHeight ||
      font.glyphCount < 1 || font.glyphCount > kMostGlyphs || mapEntries > kMostMapEntries) {
    return std::nullopt;
  }
  const std::size_t glyphBytes = font.ExpectedGlyphBytes();
  // The exact size keeps the reads below inside the body. With 4096 glyph bytes and 10 map entries
  // it must be 46 + 4096 + 40 = 4182.
  if (bytes.size() != kHeaderBytes + glyphBytes + std::size_t{mapEntries} * 4) return std::nullopt;
  const std::string_view body = bytes.substr(kHeaderBytes);
  if (Checksum(body) != checksum) return std::nullopt;
  font.glyphs.assign(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(glyphBytes));
  for (std::size_t i = 0; i < mapEntries; ++i) {
    const std::size_t entry = glyphBytes + 4 * i;
    const GlyphPair pair{static_cast<std::uint16_t>(GetNumber(body, entry, 2)),
                         static_cast<std::uint16_t>(GetNumber(body, entry + 2, 2))};
    // Indices count from 0: with 256 glyphs the last valid one is 255.
    if (pair.glyph >= font.glyphCount) return std::nullopt;
    font.map.push_back(pair);
  }
  return font;
}

std::string FontFilePath(std::string_view directory, int console) {
  return std::string(directory) + "/font-tty" + std::to_string(console);
}

// On false errno holds the first error. If only the directory's sync failed, the new file is
// already in place.
bool WriteFontFile(const std::string& path, const ConsoleFontImage& font) {
  const std::string directory = DirectoryOf(path);
  // Makes the last directory of the path only; one that exists keeps its mode.
  if (mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) return false;
  const std::string temporary = path + ".new";
  unlink(temporary.c_str());  // a torn one of an earlier run
  const int fd =
      open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  // Synced before the rename, or a crash could leave the final name on a file without its
  // contents.
  bool written = WriteAll(fd, EncodeFontFile(font)) && fsync(fd) == 0;
  int error = errno;
  if (close(fd) != 0 && written) {
    written = false;
    error = errno;
  }
  if (written && rename(temporary.c_str(), path.c_str()) == 0) return SyncDirectory(directory);
  if (written) error = errno;
  unlink(temporary.c_str());
  // unlink may have overwritten errno.
  errno = error;
  return false;
}

std::optional<ConsoleFontImage> ReadFontFile(const std::string& path) {
  // O_NONBLOCK keeps the open from waiting on a FIFO, which the S_ISREG check then turns away.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat status {};
  std::optional<ConsoleFontImage> font;
  // Asks the open descriptor, not the path, so the file checked is the file read.
  if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == geteuid() &&
      (status.st_mode & (S_IWGRP | S_IWOTH)) == 0 &&
      static_cast<std::size_t>(status.st_size) <= kMostFileBytes) {
    // The spare byte reveals growth: for a size of 100, a file grown longer fills 101 and fails
    // the comparison below.
    std::string bytes(static_cast<std::size_t>(status.st_size) + 1, '\0');
    std::size_t filled = 0;
    for (;;) {
      const ssize_t n = read(fd, bytes.data() + filled, bytes.size() - filled);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      filled += static_cast<std::size_t>(n);
      if (filled == bytes.size()) break;
    }
    // A file that grew or shrank since the look is being written by someone: no font file.
    if (filled == static_cast<std::size_t>(status.st_size)) {
      font = DecodeFontFile(std::string_view(bytes.data(), filled));
    }
  }
  close(fd);
  return font;
}

}  // namespace halvoren
