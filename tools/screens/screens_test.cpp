// The pictures tool run as the documentation runs it: the pictures read back cell by cell,
// and the committed ones the same as those the program makes now.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/guarded_exec.hpp"

// POSIX leaves the declaration of environ to the program.
extern char** environ;

namespace halvoren::screens {
namespace {

namespace fs = std::filesystem;

// The layout the reader expects. The cell size and baseline repeat the values used for drawing, so
// a change there has to be made here too.
constexpr int kRows = 25;
constexpr int kColumns = 80;
constexpr int kCellWidth = 9;
constexpr int kCellHeight = 18;
constexpr int kBaseline = 14;

// The names of the files the tool writes, and of the committed ones under docs/screens.
const char* const kPictures[] = {"title.svg", "time.svg", "time-refused.svg", "error.svg"};

// A file that cannot be opened gives an empty string, so callers have to test for that case
// themselves.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Expects well-formed UTF-8; the length comes from the lead byte alone.
std::u32string DecodeUtf8(const std::string& bytes) {
  std::u32string out;
  for (size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // The mask drops the length bits of the lead byte. For E2 95 91 the length is 3 and the mask
    // 0x0F, leaving 2; the two following bytes add six bits each and give U+2551, the double
    // vertical line.
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (int k = 1; k < length && i + k < bytes.size(); ++k) {
      c = (c << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
    }
    out += c;
    i += static_cast<size_t>(length);
  }
  return out;
}

std::string Unescaped(std::string text) {
  // &amp; comes last, so that "&amp;lt;" ends as "&lt;" and is not turned into "<".
  for (auto [entity, plain] : {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}}) {
    for (size_t at; (at = text.find(entity)) != std::string::npos;) {
      text.replace(at, std::string(entity).size(), plain);
    }
  }
  return text;
}

struct PictureCell {
  char32_t character = U' ';
  std::string foreground;
  std::string background;
};

// Row and column count from 1. The height stays in pixels, which tells an underline from a
// full-height cursor.
struct CursorMark {
  int row = 0;
  int column = 0;
  int height = 0;
};

// A picture read back into the cells it shows.
struct ReadPicture {
  std::vector<std::vector<PictureCell>> cells =
      std::vector<std::vector<PictureCell>>(kRows, std::vector<PictureCell>(kColumns));
  std::optional<CursorMark> cursor;
  int texts = 0;
  // Collected instead of asserted, so that Read can return its result and a test can report each
  // problem found.
  std::vector<std::string> problems;

  // Counts from 1, as screen positions do, and does not check the range.
  const PictureCell& At(int row, int column) const { return cells[row - 1][column - 1]; }
  std::u32string Text(int row, int column, size_t length) const {
    std::u32string text;
    for (size_t k = 0; k < length; ++k) text += At(row, column + static_cast<int>(k)).character;
    return text;
  }
};

// Converts pixels to cells by whole division: x 27 with width 27 covers columns 3 to 5, counted
// from 0. A later rectangle overwrites an earlier one, as in the picture, so the fill of the whole
// picture has to come first.
void Paint(ReadPicture& picture, int x, int y, int width, int height, const std::string& fill) {
  for (int row = y / kCellHeight; row < (y + height) / kCellHeight && row < kRows; ++row) {
    for (int column = x / kCellWidth; column < (x + width) / kCellWidth && column < kColumns;
         ++column) {
      picture.cells[row][column].background = fill;
    }
  }
}

void PlaceText(ReadPicture& picture, const std::string& xs, int y, const std::string& fill,
               const std::u32string& characters, std::vector<std::vector<bool>>& taken) {
  std::istringstream positions(xs);
  std::vector<int> x;
  for (int value; positions >> value;) x.push_back(value);
  // Characters and positions are paired by index below, so unequal numbers cannot be placed.
  if (x.size() != characters.size()) {
    picture.problems.push_back("a text with " + std::to_string(characters.size()) +
                               " characters and " + std::to_string(x.size()) + " places");
    return;
  }
  // Undoes the baseline offset: y 374 is 14 + 20 * 18 and gives row 20, counted from 0.
  const int row = (y - kBaseline) / kCellHeight;
  for (size_t k = 0; k < x.size(); ++k) {
    const int column = x[k] / kCellWidth;
    // The remainders catch what the divisions round away: x 28 would otherwise pass as column 3.
    if (row < 0 || row >= kRows || column < 0 || column >= kColumns || x[k] % kCellWidth != 0 ||
        (y - kBaseline) % kCellHeight != 0) {
      picture.problems.push_back("a character off the cells at x " + std::to_string(x[k]));
      continue;
    }
    if (taken[row][column]) picture.problems.push_back("two characters on one cell");
    taken[row][column] = true;
    picture.cells[row][column].character = characters[k];
    picture.cells[row][column].foreground = fill;
  }
}

// Walks the elements in document order and rebuilds the grid from them. Markup that the pattern
// does not match is skipped silently, so a test has to compare texts with the number of text tags
// to notice it.
ReadPicture Read(const std::string& svg) {
  // Group 1 marks a cursor, 2 to 6 belong to a rectangle and 7 to 10 to a text. The order of the
  // attributes and the capital hexadecimal digits must match the writer exactly.
  static const std::regex kElement(
      R"re(<rect( class="cursor")? x="(\d+)" y="(\d+)" width="(\d+)" height="(\d+)" fill="(#[0-9A-F]{6})"/>|<text x="([0-9 ]+)" y="(\d+)" fill="(#[0-9A-F]{6})">([^<]*)</text>)re");
  ReadPicture picture;
  std::vector<std::vector<bool>> taken(kRows, std::vector<bool>(kColumns, false));
  bool afterCursor = false;  // a block cursor redraws its character: not a cell of its own
  for (std::sregex_iterator m(svg.begin(), svg.end(), kElement), end; m != end; ++m) {
    const std::smatch& e = *m;
    if (e[2].matched) {
      const int x = std::stoi(e[2]), y = std::stoi(e[3]);
      const int width = std::stoi(e[4]), height = std::stoi(e[5]);
      if (e[1].matched) {
        // An underline at y 105 lies in row 105 / 18 + 1 = 6: the division drops its offset within
        // the cell.
        picture.cursor = CursorMark{y / kCellHeight + 1, x / kCellWidth + 1, height};
        afterCursor = true;
      } else {
        Paint(picture, x, y, width, height, e[6]);
      }
    } else if (!afterCursor) {
      ++picture.texts;
      PlaceText(picture, e[7], std::stoi(e[8]), e[9], DecodeUtf8(Unescaped(e[10])), taken);
    }
  }
  return picture;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++count;
  }
  return count;
}

// Runs the tool and keeps its output directory for the tests, which only read from it. A setup
// step that fails returns early and leaves the directory null or the status at -1; SetUp then
// fails each test with the reason.
class Pictures : public ::testing::Test {
 protected:
  // The tool runs once, into a fresh directory, for all the tests.
  static void SetUpTestSuite() {
    std::string pattern = (fs::temp_directory_path() / "halvoren-screens-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so pattern holds the real path from here on.
    if (mkdtemp(pattern.data()) == nullptr) return;
    directory_ = new fs::path(pattern);
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
    auto line = halvoren::testing::UnderTheEmulator({HALVOREN_SCREENS_TOOL, pattern}, environment);
    // The pointers refer to the strings inside line, which therefore has to stay alive and
    // unchanged until the process is spawned. Both arrays need a closing null pointer.
    std::vector<char*> argv, envp;
    for (std::string& word : line.command) argv.push_back(word.data());
    for (std::string& entry : line.environment) envp.push_back(entry.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn returns an error number directly, with 0 for success.
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return;
    int status = 0;
    waitpid(pid, &status, 0);
    // An end by a signal has no exit status and is recorded as -1, which SetUp refuses.
    toolStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  static void TearDownTestSuite() {
    // This runs even when the setup gave up early, hence the null check.
    if (directory_ != nullptr) fs::remove_all(*directory_);
    delete directory_;
    directory_ = nullptr;
  }
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so the bodies can use directory_
    // without a check.
    ASSERT_NE(directory_, nullptr) << "no temporary directory";
    ASSERT_EQ(toolStatus_, 0) << "the tool failed";
  }

  static std::string Made(const std::string& name) { return ReadFile(*directory_ / name); }
  static ReadPicture ReadMade(const std::string& name) { return Read(Made(name)); }

  static inline fs::path* directory_ = nullptr;
  static inline int toolStatus_ = -1;
};

TEST_F(Pictures, EveryPictureIsAWholeSvgOfTextCells) {
  for (const char* name : kPictures) {
    SCOPED_TRACE(name);
    const std::string svg = Made(name);
    ASSERT_FALSE(svg.empty());
    // Searching backwards from position 0 can match at the very start only, so this tests the
    // prefix.
    EXPECT_EQ(svg.rfind("<svg ", 0), 0u);
    EXPECT_TRUE(svg.ends_with("</svg>\n"));
    EXPECT_EQ(Count(svg, "<svg "), 1u);
    EXPECT_EQ(Count(svg, "<text"), Count(svg, "</text>"));
    const ReadPicture picture = Read(svg);
    // Read counts the texts it understood; the raw count of tags shows whether it missed one.
    EXPECT_EQ(picture.texts, static_cast<int>(Count(svg, "<text")))
        << "a text element the reader could not read";
    EXPECT_GT(picture.texts, 0);
    for (const auto& problem : picture.problems) ADD_FAILURE() << problem;
  }
}

TEST_F(Pictures, TitleShowsTheFramedTitleAndTheDateFieldWithItsCursor) {
  const std::string svg = Made("title.svg");
  EXPECT_NE(svg.find("Halvoren v2.0"), std::string::npos);
  const ReadPicture p = Read(svg);
  EXPECT_EQ(p.Text(21, 48, 26), U"║     Halvoren v2.0      ║");
  // The frame's edge is in column 48 and five spaces follow, so column 54 holds the first letter
  // of the title.
  EXPECT_EQ(p.At(21, 54).foreground, "#FFFF55");  // yellow
  EXPECT_EQ(p.At(21, 54).background, "#0000AA");  // on blue
  // The prompt takes 36 characters from column 15, so the date fills columns 51 to 60 and the
  // cursor below stands just behind it, in column 61.
  EXPECT_EQ(p.Text(6, 15, 46), U"Be sure to enter the correct Date:  12-22-2026");
  EXPECT_EQ(p.At(6, 51).foreground, "#00AAAA");  // cyan
  EXPECT_EQ(p.At(1, 1).background, "#0000AA");
  EXPECT_EQ(p.At(25, 80).background, "#0000AA");
  ASSERT_TRUE(p.cursor.has_value()) << "no cursor drawn";
  EXPECT_EQ(p.cursor->row, 6);
  EXPECT_EQ(p.cursor->column, 61);
  EXPECT_LT(p.cursor->height, kCellHeight) << "the editor's insert cursor is an underline";
}

TEST_F(Pictures, TimeShowsTheTimeFieldUnderTheAcceptedDate) {
  const ReadPicture p = ReadMade("time.svg");
  EXPECT_EQ(p.Text(11, 15, 41), U"Be sure to enter the correct Time:  10:30");
  EXPECT_EQ(p.Text(6, 51, 10), U"12-22-2026");
  ASSERT_TRUE(p.cursor.has_value());
  EXPECT_EQ(p.cursor->row, 11);
  // The five characters of the time fill columns 51 to 55.
  EXPECT_EQ(p.cursor->column, 56);
}

TEST_F(Pictures, RefusedTimeShowsTheQuestionAndNoCursor) {
  const ReadPicture p = ReadMade("time-refused.svg");
  EXPECT_EQ(p.Text(11, 51, 5), U"24:15");
  EXPECT_EQ(p.Text(14, 14, 36), U"I don't think that is the right time");
  EXPECT_EQ(p.Text(15, 14, 31), U"Do you want to try again? (Y/N)");
  EXPECT_FALSE(p.cursor.has_value());
}

TEST_F(Pictures, ErrorShowsTheFramedMessageYellowOnRed) {
  const std::string svg = Made("error.svg");
  EXPECT_NE(svg.find("Program Error!"), std::string::npos);
  const ReadPicture p = Read(svg);
  EXPECT_EQ(p.Text(10, 20, 40), U"Program Error!  Press any key to restart");
  EXPECT_EQ(p.Text(9, 18, 2), U"╔═");
  EXPECT_EQ(p.At(10, 20).foreground, "#FFFF55");
  // The top, message and bottom rows are sampled at the left edge, outside the frame, to show that
  // the red reaches across the screen's height.
  for (int row : {1, 10, 25}) EXPECT_EQ(p.At(row, 1).background, "#AA0000");
  EXPECT_FALSE(p.cursor.has_value());
}

// The documentation shows the program as it is: regenerate with tools/screens/make-screens.
TEST_F(Pictures, CommittedPicturesAreTheOnesTheProgramMakesNow) {
  for (const char* name : kPictures) {
    SCOPED_TRACE(name);
    const fs::path committed = fs::path(HALVOREN_SOURCE_DIR) / "docs" / "screens" / name;
    // Checked first, since ReadFile would turn a missing file into an empty text and the
    // comparison would then blame its content.
    ASSERT_TRUE(fs::exists(committed)) << committed;
    // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both pictures in full when they
    // differ.
    EXPECT_TRUE(ReadFile(committed) == Made(name))
        << committed << " differs from the program's screen; run tools/screens/make-screens";
  }
}

}  // namespace
}  // namespace halvoren::screens
