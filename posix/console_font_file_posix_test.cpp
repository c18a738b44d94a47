/*
 * Checks the saved font's file in two stages: first the encoded bytes in memory, then the same
 * bytes through real files. The memory tests take the encoding of one sample font, change one
 * thing in it and expect the decoder to give nothing. The disk tests each get a fresh directory
 * under /tmp whose "run" subdirectory is missing, so a first write there has to make it.
 */
#include "posix/console_font_file_posix.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>

namespace halvoren {
namespace {

// Two code points share glyph 300 and one uses 511, the last of 512, so shared glyphs and the
// highest index go through the tests.
ConsoleFontImage SomeFont() {
  ConsoleFontImage font;
  font.width = 8;
  font.height = 16;
  font.glyphCount = 512;
  font.glyphs.resize(font.ExpectedGlyphBytes());
  for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
    // The step 13 is odd, so any 256 bytes in a row all differ and a lost or shifted byte shows.
    font.glyphs[i] = static_cast<std::uint8_t>(i * 13 + 5);
  }
  font.map = {{0x41, 65}, {0x2550, 300}, {0x2500, 300}, {0xFFFD, 511}};
  return font;
}

TEST(FontFile, RoundTrip) {
  const ConsoleFontImage font = SomeFont();
  EXPECT_EQ(DecodeFontFile(EncodeFontFile(font)), font);
  ConsoleFontImage wide = font;
  // A width that is no multiple of 8, together with an empty map.
  wide.width = 12;
  wide.glyphCount = 256;
  wide.glyphs.resize(wide.ExpectedGlyphBytes());
  wide.map = {};
  EXPECT_EQ(DecodeFontFile(EncodeFontFile(wide)), wide);
}

TEST(FontFile, RefusesAnythingElse) {
  const std::string good = EncodeFontFile(SomeFont());
  // The magic takes 22 bytes and six 32-bit numbers follow, so the glyphs start at byte 46. The
  // byte at header - 1 is the last of the checksum.
  const std::size_t header = 22 + 24;
  const auto changed = [&good](std::size_t at, char to) {
    std::string bytes = good;
    bytes[at] = to;
    return bytes;
  };
  // Writes one header number, low byte first, and leaves the checksum as it was. Field 3 with 513
  // puts 01 02 00 00 at bytes 34 to 37.
  const auto withNumber = [&good](std::size_t field, std::uint32_t value) {
    std::string bytes = good;
    for (int i = 0; i < 4; ++i) bytes[22 + 4 * field + i] = static_cast<char>(value >> (8 * i));
    return bytes;
  };
  struct Row {
    const char* name;
    std::string bytes;
  };
  const Row rows[] = {
      {"empty", ""},
      {"the header alone", good.substr(0, header)},
      {"cut short", good.substr(0, good.size() - 1)},
      {"a byte more", good + '\0'},
      {"another magic", changed(0, 'H')},
      {"another version", withNumber(0, 2)},
      {"no width", withNumber(1, 0)},
      {"too wide", withNumber(1, 33)},
      {"too tall", withNumber(2, 33)},
      {"too many glyphs", withNumber(3, 513)},
      {"a map entry more", withNumber(4, 5)},
      {"a glyph changed", changed(header + 100, static_cast<char>(good[header + 100] ^ 1))},
      {"a map entry changed", changed(good.size() - 1, 0x7F)},
      {"a checksum changed", changed(header - 1, static_cast<char>(good[header - 1] ^ 1))},
  };
  for (const Row& row : rows) EXPECT_FALSE(DecodeFontFile(row.bytes).has_value()) << row.name;
  // A map entry for a glyph the font does not have, with a checksum that fits.
  ConsoleFontImage font = SomeFont();
  font.map.push_back({0x42, 512});
  EXPECT_FALSE(DecodeFontFile(EncodeFontFile(font)).has_value());
}

TEST(FontFile, Path) {
  EXPECT_EQ(FontFilePath("/run/halvoren", 1), "/run/halvoren/font-tty1");
  EXPECT_EQ(FontFilePath("/run/halvoren", 63), "/run/halvoren/font-tty63");
}

class FontFileOnDisk : public ::testing::Test {
 protected:
  FontFileOnDisk() {
    // An array, not a pointer to a literal: mkdtemp writes the name over the X's.
    char pattern[] = "/tmp/halvoren-fontfile-XXXXXX";
    top = mkdtemp(pattern);
    path = top + "/run/font-tty1";
  }
  ~FontFileOnDisk() override { std::system(("rm -rf '" + top + "'").c_str()); }
  std::string top;
  std::string path;
};

TEST_F(FontFileOnDisk, WrittenWholeAndPrivate) {
  ASSERT_TRUE(WriteFontFile(path, SomeFont()));
  struct stat status {};
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  ASSERT_EQ(stat((top + "/run").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0700u);
  EXPECT_NE(access((path + ".new").c_str(), F_OK), 0);
  EXPECT_EQ(ReadFontFile(path), SomeFont());

  ConsoleFontImage other = SomeFont();
  other.map.pop_back();
  ASSERT_TRUE(WriteFontFile(path, other));  // replaces the one there
  EXPECT_EQ(ReadFontFile(path), other);
}

TEST_F(FontFileOnDisk, ReadsOnlyAPrivateRegularFile) {
  ASSERT_TRUE(WriteFontFile(path, SomeFont()));
  const std::string dir = top + "/run";
  const std::string link = dir + "/link";
  // The link leads to a good file, so only its being a link can be the reason to refuse it.
  ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
  EXPECT_FALSE(ReadFontFile(link).has_value());
  const std::string fifo = dir + "/fifo";
  // Nobody writes to this fifo, so a reader that opened it the blocking way would hang here.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(ReadFontFile(fifo).has_value());
  EXPECT_FALSE(ReadFontFile(dir).has_value());
  EXPECT_FALSE(ReadFontFile(dir + "/absent").has_value());
  // Group write is the only bit added; taking it away again makes the same file readable.
  ASSERT_EQ(chmod(path.c_str(), 0620), 0);
  EXPECT_FALSE(ReadFontFile(path).has_value());
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);
  EXPECT_TRUE(ReadFontFile(path).has_value());
  std::ofstream(path, std::ios::app) << std::string(600 * 1024, 'x');
  EXPECT_FALSE(ReadFontFile(path).has_value());
}

TEST_F(FontFileOnDisk, NoDirectoryNoFile) {
  const std::string plain = top + "/plain";
  std::ofstream(plain) << "x";
  // Cleared first, so that an old value cannot pass for the errno of the failed write.
  errno = 0;
  EXPECT_FALSE(WriteFontFile(plain + "/font-tty1", SomeFont()));
  EXPECT_NE(errno, 0);
}

}  // namespace
}  // namespace halvoren
