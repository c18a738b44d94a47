/*
 * Runs the font swap against a fake console that answers the ioctls from memory, logs each call as
 * a short text and fails where it is told to. Comparing the log fixes the order of the calls, and
 * comparing the fake's font shows whether the operator's came back. The save file is a real one in
 * a fresh directory, since a killed run and the restore after it meet only there. The last tests
 * do without the fake: they check console names, a device that is no console, and VGA detection on
 * a made-up directory tree.
 */
#include "posix/console_font_posix.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "posix/console_font_file_posix.hpp"

namespace halvoren {
namespace {

using Calls = std::vector<std::string>;

// Width, height and glyph count as the call log has them, "8x16x512" for example.
std::string Size(unsigned width, unsigned height, unsigned glyphs) {
  return std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(glyphs);
}

// A font whose every glyph byte differs from its neighbours', with a map.
ConsoleFontImage MakeFont(unsigned width, unsigned height, unsigned glyphs,
                          std::vector<GlyphPair> map, std::uint8_t seed) {
  ConsoleFontImage font;
  font.width = width;
  font.height = height;
  font.glyphCount = glyphs;
  font.glyphs.resize(font.ExpectedGlyphBytes());
  for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
    // Fonts of one size with different seeds differ in every byte: seeds 1 and 7 start with 1, 8,
    // 15 and 7, 14, 21.
    font.glyphs[i] = static_cast<std::uint8_t>(i * 7 + seed);
  }
  font.map = std::move(map);
  return font;
}

// console-setup's fonts: ASCII, and the double lines on the single lines' glyphs.
std::vector<GlyphPair> FallbackMap() {
  std::vector<GlyphPair> map;
  // 95 entries, 0x20 to 0x7E, each on the glyph of the same number.
  for (std::uint16_t c = 0x20; c < 0x7F; ++c) map.push_back({c, c});
  const char32_t singles[] = {U'┌', U'┐', U'└', U'┘', U'─', U'│'};
  const char32_t doubles[] = {U'╔', U'╗', U'╚', U'╝', U'═', U'║'};
  // Each pair shares a glyph: the two top left corners are on 300, the two horizontal lines on
  // 304. That makes 12 entries, 107 with the ASCII ones, and positions above 255 that only a font
  // of 512 glyphs has.
  for (std::uint16_t i = 0; i < 6; ++i) {
    map.push_back({static_cast<std::uint16_t>(singles[i]), static_cast<std::uint16_t>(300 + i)});
    map.push_back({static_cast<std::uint16_t>(doubles[i]), static_cast<std::uint16_t>(300 + i)});
  }
  return map;
}

// The kernel's side of the font ioctls, as the virtual console drivers answer them: the font
// and map it holds now, every call in order, and the errors it is told to give.
class FakeConsole : public ConsoleFontIoctls {
 public:
  // Without a default font the fake plays the VGA console, which answers ENOSYS; with one it plays
  // a framebuffer console.
  FakeConsole(ConsoleFontImage font, bool hasDefault) : font_(std::move(font)) {
    if (hasDefault) defaultFont_ = MakeFont(8, 16, 256, {}, 99);
  }

  int FontOp(console_font_op& op) override {
    switch (op.op) {
      case KD_FONT_OP_GET: {
        // Logged before the failure is looked up, so that refused calls appear in the log too. A
        // failure set for "get" hits the size query and the reading of glyphs alike.
        calls.push_back(op.data ? "get " + Size(op.width, op.height, op.charcount) : "get size");
        if (const int error = Failure("get")) return error;
        // The glyph count is checked only where there is a buffer to fill; the cell size is
        // checked in both cases.
        if (op.data && font_.glyphCount > op.charcount) return ENOSPC;
        if (font_.width > op.width || font_.height > op.height) return ENOSPC;
        op.width = font_.width;
        op.height = font_.height;
        op.charcount = font_.glyphCount;
        // Copies the whole font, so the caller's buffer must already have the size that the size
        // query led to.
        if (op.data) std::memcpy(op.data, font_.glyphs.data(), font_.glyphs.size());
        return 0;
      }
      case KD_FONT_OP_SET: {
        calls.push_back("set " + Size(op.width, op.height, op.charcount));
        if (const int error = Failure("set")) return error;
        font_.width = op.width;
        font_.height = op.height;
        font_.glyphCount = op.charcount;
        // The glyphs are copied, so the caller's buffer may go after the call. The map is not
        // touched, and a caller that forgot to replace it would be caught when the fonts are
        // compared.
        font_.glyphs.assign(op.data, op.data + font_.ExpectedGlyphBytes());
        return 0;
      }
      case KD_FONT_OP_SET_DEFAULT: {
        calls.push_back("default");
        if (!defaultFont_) return ENOSYS;  // vgacon has no font of its own
        if (const int error = Failure("default")) return error;
        std::vector<GlyphPair> map = std::move(font_.map);
        font_ = *defaultFont_;
        font_.map = std::move(map);  // the map stays as it was
        return 0;
      }
      default:
        return EINVAL;
    }
  }
  int GetUnimap(unimapdesc& map) override {
    calls.push_back("getmap " + std::to_string(map.entry_ct));
    if (const int error = Failure("getmap")) return error;
    // Taken before entry_ct is overwritten with the true count below.
    const std::size_t room = map.entry_ct;
    for (std::size_t i = 0; i < font_.map.size() && i < room; ++i) {
      map.entries[i] = {font_.map[i].unicode, font_.map[i].glyph};
    }
    map.entry_ct = static_cast<unsigned short>(font_.map.size());
    const bool tooSmall = room < font_.map.size();
    // The map grows after the count was given, so the next request is one entry short: told 107,
    // the caller comes back with room for 107 and now finds 108.
    if (tooSmall && growMapOnce) {
      growMapOnce = false;
      font_.map.push_back({0x2603, 1});
    }
    return tooSmall ? ENOMEM : 0;
  }
  int ClearUnimap(const unimapinit&) override {
    calls.push_back("clearmap");
    if (const int error = Failure("clearmap")) return error;
    font_.map.clear();
    return 0;
  }
  int PutUnimap(const unimapdesc& map) override {
    calls.push_back("putmap " + std::to_string(map.entry_ct));
    if (const int error = Failure("putmap")) return error;
    // Adds to what is there, as the kernel does, so a map put without a clear would show its old
    // entries as well.
    for (std::size_t i = 0; i < map.entry_ct; ++i) {
      font_.map.push_back({map.entries[i].unicode, map.entries[i].fontpos});
    }
    return 0;
  }

  const ConsoleFontImage& Font() const { return font_; }
  // The failure lasts for every later call of that name until it is set to 0.
  void FailWith(const std::string& call, int error) { failures_[call] = error; }

  Calls calls;
  bool growMapOnce = false;

 private:
  int Failure(const std::string& call) {
    const auto found = failures_.find(call);
    return found == failures_.end() ? 0 : found->second;
  }

  ConsoleFontImage font_;
  std::optional<ConsoleFontImage> defaultFont_;
  std::map<std::string, int> failures_;
};

class ConsoleFontSwapTest : public ::testing::Test {
 protected:
  ConsoleFontSwapTest() {
    char pattern[] = "/tmp/halvoren-font-XXXXXX";
    directory_ = mkdtemp(pattern);
    // The "run" directory does not exist yet; writing the file makes it.
    path = directory_ + "/run/font-tty1";
  }
  // Removes only the names it knows, and rmdir fails on a directory that still holds something. A
  // test that makes other files has to remove them itself.
  ~ConsoleFontSwapTest() override {
    unlink(path.c_str());
    rmdir((directory_ + "/run").c_str());
    rmdir(directory_.c_str());
  }
  bool FileThere() const { return access(path.c_str(), F_OK) == 0; }

  std::string directory_;
  std::string path;
  const ConsoleFontImage consoleSetup = MakeFont(8, 16, 512, FallbackMap(), 1);
};

TEST_F(ConsoleFontSwapTest, VgaTextModeGetsTheComposedFontAndTheOwnBackExactly) {
  FakeConsole console(consoleSetup, false);
  {
    ConsoleFontSwap swap(console, true, path);
    EXPECT_EQ(swap.GetOutcome(), ConsoleFontSwap::Outcome::Swapped);
    EXPECT_EQ(swap.Reason(), FontReason::CostsBrightColours);
    const std::string cp437Entries = std::to_string(Cp437GlyphMap().size());
    const std::string ownEntries = std::to_string(FallbackMap().size());
    // The size is asked twice, once by the constructor and once by ReadConsoleFont. The refused
    // "default" then leads to the composed font, and nothing is changed before everything has been
    // read.
    EXPECT_EQ(console.calls,
              (Calls{"get size", "get size", "get 8x16x512", "getmap 0", "getmap " + ownEntries,
                     "default", "set 8x16x256", "clearmap", "putmap " + cp437Entries}));
    EXPECT_EQ(console.Font(), ComposeCp437Font(consoleSetup));
    EXPECT_EQ(ReadFontFile(path), consoleSetup);  // kept on disk before the change
    console.calls.clear();
    swap.Restore();
    EXPECT_EQ(console.calls, (Calls{"set 8x16x512", "clearmap", "putmap " + ownEntries}));
    EXPECT_EQ(console.Font(), consoleSetup);
    EXPECT_FALSE(FileThere());
    console.calls.clear();
  }
  // Restore cleared the flag, so the destructor that has just run made no call.
  EXPECT_EQ(console.calls, Calls{});  // restored once only
}

TEST_F(ConsoleFontSwapTest, FramebufferGetsTheKernelsFontWithTheCp437Map) {
  FakeConsole console(consoleSetup, true);
  {
    ConsoleFontSwap swap(console, false, path);
    EXPECT_EQ(swap.GetOutcome(), ConsoleFontSwap::Outcome::Swapped);
    EXPECT_EQ(swap.Reason(), FontReason::MissingGlyphs);
    const Calls& calls = console.calls;
    ASSERT_GE(calls.size(), 3u);
    // Only the last three calls are compared here: the change itself, with no "set" in it because
    // the kernel has a font of its own.
    EXPECT_EQ(Calls(calls.end() - 3, calls.end()),
              (Calls{"default", "clearmap", "putmap " + std::to_string(Cp437GlyphMap().size())}));
    // The default font leaves the operator's map in place, so this map can only come from the
    // clear and put after it.
    EXPECT_EQ(console.Font().map, Cp437GlyphMap());
    EXPECT_EQ(console.Font().glyphCount, 256u);
  }
  EXPECT_EQ(console.Font(), consoleSetup);  // the destructor gives it back
  EXPECT_FALSE(FileThere());
}

TEST_F(ConsoleFontSwapTest, KeepsFontsThatShowTheFormOrAreLarge) {
  struct Row {
    const char* name;
    ConsoleFontImage font;
    bool vga;
    FontReason reason;
    Calls calls;
  };
  // The first font is read whole and kept for its map. The second is given up after the size
  // query, before any glyph is read, which its single expected call shows.
  const Row rows[] = {
      {"the hardware's own font",
       MakeFont(8, 16, 256, Cp437GlyphMap(), 3),
       true,
       FontReason::ShowsTheForm,
       {"get size", "get size", "get 8x16x256", "getmap 0",
        "getmap " + std::to_string(Cp437GlyphMap().size())}},
      {"a large font",
       MakeFont(16, 32, 512, FallbackMap(), 4),
       false,
       FontReason::LargeCell,
       {"get size"}},
  };
  for (const Row& row : rows) {
    // The fake has a default font, so a swap would have worked: only the decision keeps the font.
    FakeConsole console(row.font, true);
    {
      ConsoleFontSwap swap(console, row.vga, path);
      EXPECT_EQ(swap.GetOutcome(), ConsoleFontSwap::Outcome::Kept) << row.name;
      EXPECT_EQ(swap.Reason(), row.reason) << row.name;
      EXPECT_EQ(swap.EmergencyCalls(), nullptr) << row.name;
    }
    EXPECT_EQ(console.calls, row.calls) << row.name;
    EXPECT_EQ(console.Font(), row.font) << row.name;
    EXPECT_FALSE(FileThere()) << row.name;
  }
}

TEST_F(ConsoleFontSwapTest, FailuresLeaveTheOwnFont) {
  struct Row {
    const char* call;
    int error;
    ConsoleFontSwap::Outcome outcome;
  };
  // The calls fail at different depths: "get" and "getmap" while reading, "default" at the first
  // change, "clearmap" and "putmap" once the glyphs have been replaced.
  const Row rows[] = {
      {"get", ENOTTY, ConsoleFontSwap::Outcome::NotAConsole},  // a pty, a serial line
      {"get", EINVAL, ConsoleFontSwap::Outcome::Failed},       // a console in graphics mode
      {"getmap", ENOMEM, ConsoleFontSwap::Outcome::Failed},
      {"getmap", EPERM, ConsoleFontSwap::Outcome::Failed},
      {"default", EINVAL, ConsoleFontSwap::Outcome::Failed},
      {"clearmap", ENOMEM, ConsoleFontSwap::Outcome::Failed},
      {"putmap", ENOMEM, ConsoleFontSwap::Outcome::Failed},
  };
  for (const Row& row : rows) {
    FakeConsole console(consoleSetup, true);
    // The failure stays on, so it also meets the attempt to put the operator's font back.
    console.FailWith(row.call, row.error);
    {
      // All rows share one path. A row whose font could not be put back leaves its file there, and
      // the swap of the next row finds it first.
      ConsoleFontSwap swap(console, false, path);
      EXPECT_EQ(swap.GetOutcome(), row.outcome) << row.call;
      if (row.outcome == ConsoleFontSwap::Outcome::Failed) {
        // The error reported is the one that stopped the swap, whatever the putting back gave.
        EXPECT_EQ(swap.Error(), row.error) << row.call;
      }
      EXPECT_EQ(swap.EmergencyCalls(), nullptr) << row.call;
    }
    if (row.call != std::string("clearmap") && row.call != std::string("putmap")) {
      EXPECT_EQ(console.Font(), consoleSetup) << row.call;
    } else {
      // The map cannot be put back either: the font at least is the operator's.
      EXPECT_EQ(console.Font().glyphs, consoleSetup.glyphs) << row.call;
    }
    if (row.error == ENOTTY) {
      EXPECT_EQ(console.calls, Calls{"get size"});
    }
    // A "set" of 256 glyphs would be the composed font, which is meant for ENOSYS alone and not
    // for other errors.
    EXPECT_EQ(std::count(console.calls.begin(), console.calls.end(), "set 8x16x256"), 0)
        << row.call;
  }
}

TEST_F(ConsoleFontSwapTest, FailedLoadPutsTheOwnFontBackAndTheFileAway) {
  FakeConsole refusing(consoleSetup, true);
  // EIO comes when the file is already written, so the swap has to put the font back and remove
  // the file as well.
  refusing.FailWith("default", EIO);
  ConsoleFontSwap failed(refusing, false, path);
  EXPECT_EQ(failed.GetOutcome(), ConsoleFontSwap::Outcome::Failed);
  EXPECT_EQ(failed.Error(), EIO);
  EXPECT_EQ(refusing.Font(), consoleSetup);
  EXPECT_FALSE(FileThere());
}

TEST_F(ConsoleFontSwapTest, MapThatGrowsIsAskedAgain) {
  FakeConsole console(consoleSetup, true);
  console.growMapOnce = true;
  const std::string entries = std::to_string(FallbackMap().size());
  const std::string grown = std::to_string(FallbackMap().size() + 1);
  ConsoleFontSwap swap(console, false, path);
  EXPECT_EQ(swap.GetOutcome(), ConsoleFontSwap::Outcome::Swapped);
  // The first three calls are the two size queries and the glyphs, so the map's requests start at
  // index 3: no room, then 107, then 108.
  EXPECT_EQ(Calls(console.calls.begin() + 3, console.calls.begin() + 6),
            (Calls{"getmap 0", "getmap " + entries, "getmap " + grown}));
  swap.Restore();
  // The entry added meanwhile belongs to the operator's map and has to come back with it.
  EXPECT_EQ(console.Font().map.size(), FallbackMap().size() + 1);
  EXPECT_EQ(console.Font().map.back(), (GlyphPair{0x2603, 1}));
}

TEST_F(ConsoleFontSwapTest, NoFileNoChange) {
  FakeConsole console(consoleSetup, true);
  // A path below a plain file cannot be made, so the save fails and the swap must end before its
  // first change.
  const std::string blocked = directory_ + "/plain";
  std::ofstream(blocked) << "a file where the directory should be";
  {
    ConsoleFontSwap swap(console, false, blocked + "/font-tty1");
    EXPECT_EQ(swap.GetOutcome(), ConsoleFontSwap::Outcome::Failed);
    EXPECT_NE(swap.Error(), 0);
  }
  // The fixture does not know this name, and its rmdir would fail with the file still there.
  unlink(blocked.c_str());
  EXPECT_EQ(std::count(console.calls.begin(), console.calls.end(), "default"), 0);
  EXPECT_EQ(console.Font(), consoleSetup);
}

TEST_F(ConsoleFontSwapTest, FileLeftByAKilledRunIsTheOperatorsFont) {
  FakeConsole console(consoleSetup, false);
  {
    // Stays alive to the end of the block, so its destructor does not give the font back before
    // the second swap has run.
    ConsoleFontSwap killed(console, true, path);
    ASSERT_TRUE(FileThere());
    // Killed: no restore ran. (The destructor's would: take its file's font as the kill left it.)
    const ConsoleFontImage left = console.Font();
    // Finds the file, loads the operator's font from it and then swaps anew. Without the file it
    // would take the composed font of 256 glyphs for the operator's.
    ConsoleFontSwap next(console, true, path);
    EXPECT_EQ(next.GetOutcome(), ConsoleFontSwap::Outcome::Swapped);
    EXPECT_EQ(ReadFontFile(path), consoleSetup);  // not the form's font left on the console
    // Composed from the same font a second time, so the console ends up as the first swap left it.
    EXPECT_EQ(console.Font(), left);
    next.Restore();
    EXPECT_EQ(console.Font(), consoleSetup);
  }
}

TEST_F(ConsoleFontSwapTest, RetakeAfterAStopLoadsTheFormsFontAgain) {
  FakeConsole console(consoleSetup, false);
  ConsoleFontSwap swap(console, true, path);
  swap.Restore();
  ASSERT_EQ(console.Font(), consoleSetup);
  // The outcome is still Swapped after the Restore, so this loads the font again.
  swap.Retake();
  EXPECT_EQ(console.Font(), ComposeCp437Font(consoleSetup));
  // Restore had removed the file; it must be back while the form's font is loaded.
  EXPECT_EQ(ReadFontFile(path), consoleSetup);
  swap.Restore();
  EXPECT_EQ(console.Font(), consoleSetup);
}

TEST_F(ConsoleFontSwapTest, EmergencyCallsHoldTheSavedFont) {
  FakeConsole console(consoleSetup, false);
  ConsoleFontSwap swap(console, true, path);
  const FontRestoreCalls* calls = swap.EmergencyCalls();
  ASSERT_NE(calls, nullptr);
  EXPECT_EQ(calls->font.op, static_cast<unsigned>(KD_FONT_OP_SET));
  EXPECT_EQ(Size(calls->font.width, calls->font.height, calls->font.charcount), "8x16x512");
  // Read through the raw pointer, as the ioctl would read it, so the swap has to be alive here.
  EXPECT_EQ(
      std::vector<std::uint8_t>(calls->font.data, calls->font.data + consoleSetup.glyphs.size()),
      consoleSetup.glyphs);
  ASSERT_EQ(calls->map.entry_ct, FallbackMap().size());
  // Compared field by field, as the kernel's unipair has no equality operator.
  for (std::size_t i = 0; i < FallbackMap().size(); ++i) {
    EXPECT_EQ(calls->map.entries[i].unicode, FallbackMap()[i].unicode);
    EXPECT_EQ(calls->map.entries[i].fontpos, FallbackMap()[i].glyph);
  }
}

TEST_F(ConsoleFontSwapTest, RestoreFromFile) {
  FakeConsole console(MakeFont(8, 16, 256, Cp437GlyphMap(), 5), true);
  // Neither the file nor its directory exists yet, which counts as done.
  EXPECT_EQ(RestoreConsoleFontFromFile(console, path), 0);  // nothing to give back
  EXPECT_EQ(console.calls, Calls{});

  ASSERT_TRUE(WriteFontFile(path, consoleSetup));
  // "set" is the first call of a load, so the map is not reached and the file has to stay.
  console.FailWith("set", EBUSY);
  EXPECT_EQ(RestoreConsoleFontFromFile(console, path), EBUSY);
  EXPECT_TRUE(FileThere());  // for the next try

  console.FailWith("set", 0);
  console.calls.clear();
  EXPECT_EQ(RestoreConsoleFontFromFile(console, path), 0);
  EXPECT_EQ(console.calls,
            (Calls{"set 8x16x512", "clearmap", "putmap " + std::to_string(FallbackMap().size())}));
  EXPECT_EQ(console.Font(), consoleSetup);
  EXPECT_FALSE(FileThere());

  // Begins like a font file but does not decode, so it must be refused before the console is
  // touched, and not removed.
  std::ofstream(path) << "halvoren console font\nbut not one";
  console.calls.clear();
  EXPECT_EQ(RestoreConsoleFontFromFile(console, path), EINVAL);
  EXPECT_EQ(console.calls, Calls{});
  EXPECT_TRUE(FileThere());
}

// The console's operations lent to the code under test, which owns what the opener gives it.
class LentConsole : public ConsoleFontIoctls {
 public:
  // The restore destroys what the opener returns. Only this wrapper goes; the fake lives on and
  // can be looked at afterwards.
  explicit LentConsole(ConsoleFontIoctls& console) : console_(console) {}
  int FontOp(console_font_op& op) override { return console_.FontOp(op); }
  int GetUnimap(unimapdesc& map) override { return console_.GetUnimap(map); }
  int ClearUnimap(const unimapinit& init) override { return console_.ClearUnimap(init); }
  int PutUnimap(const unimapdesc& map) override { return console_.PutUnimap(map); }

 private:
  ConsoleFontIoctls& console_;
};

TEST_F(ConsoleFontSwapTest, RestoreEveryKeptFontEachToItsConsole) {
  const std::string run = directory_ + "/run";
  const ConsoleFontImage terminus = MakeFont(8, 16, 512, FallbackMap(), 7);
  const ConsoleFontImage cp437 = MakeFont(8, 16, 256, Cp437GlyphMap(), 5);
  // With no directory there is nothing to open, so this opener is not called.
  EXPECT_EQ(RestoreEveryConsoleFont(run, [](int) { return nullptr; }), 0);  // no directory

  ASSERT_TRUE(WriteFontFile(FontFilePath(run, 1), consoleSetup));
  ASSERT_TRUE(WriteFontFile(FontFilePath(run, 3), terminus));
  // Written after console 3's file, so the files are not made in the order of their numbers.
  ASSERT_TRUE(WriteFontFile(FontFilePath(run, 2), terminus));
  // Neither name may be taken for a kept font: console 0 is outside 1 to 63, and "record" lacks
  // the prefix.
  std::ofstream(run + "/font-tty0") << "not a console";
  std::ofstream(run + "/record") << "not a font";
  std::map<int, FakeConsole> consoles;
  // Console 2 is left out on purpose: it has a file but cannot be opened.
  for (int console : {1, 3}) consoles.emplace(console, FakeConsole(cp437, true));
  const auto open = [&consoles](int console) -> std::unique_ptr<ConsoleFontIoctls> {
    const auto found = consoles.find(console);
    if (found == consoles.end()) {
      // The opener's part of the bargain: null together with errno, which the restore hands on as
      // its result.
      errno = ENXIO;  // tty2 is gone
      return nullptr;
    }
    return std::make_unique<LentConsole>(found->second);
  };

  // Console 2 fails between 1 and 3, so this shows both that its error is reported and that the
  // loop goes on to 3.
  EXPECT_EQ(RestoreEveryConsoleFont(run, open), ENXIO);
  EXPECT_EQ(consoles.at(1).Font(), consoleSetup);
  EXPECT_EQ(consoles.at(3).Font(), terminus);
  EXPECT_NE(access(FontFilePath(run, 1).c_str(), F_OK), 0);
  EXPECT_NE(access(FontFilePath(run, 3).c_str(), F_OK), 0);
  EXPECT_EQ(access(FontFilePath(run, 2).c_str(), F_OK), 0);  // kept for the next try
  // What is still in the directory has to go by hand, or the fixture could not remove it.
  for (const char* left : {"/font-tty0", "/record", "/font-tty2"}) unlink((run + left).c_str());
}

TEST(ConsoleNumberOfName, TtyOneToSixtyThree) {
  struct Row {
    const char* name;
    std::optional<int> number;
  };
  // 63 and 64 lie on either side of the limit. "tty01" would be a valid number but for its zero,
  // "tty100" is too long, and "tty1 " ends in a character that is no digit. An empty pair of
  // braces means no number.
  const Row rows[] = {
      {"tty1", 1},   {"/dev/tty1", 1}, {"tty63", 63},      {"tty12", 12},
      {"tty0", {}},  {"tty64", {}},    {"tty01", {}},      {"tty", {}},
      {"ttyS0", {}}, {"pts/1", {}},    {"/dev/tty1/", {}}, {"../tty1", {}},
      {"tty1 ", {}}, {"tty100", {}},   {"", {}},           {"/dev/pts/1", {}},
  };
  for (const Row& row : rows) EXPECT_EQ(ConsoleNumberOfName(row.name), row.number) << row.name;
}

TEST(ConsoleFontSwapForTerminal, NoneForWhatIsNoVirtualConsole) {
  // /dev/null is a character device too, so it gets past the check of the file type and is turned
  // down by its device numbers.
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  ASSERT_GE(null, 0);
  EXPECT_EQ(ConsoleFontSwap::ForTerminal(null), nullptr);
  close(null);
}

TEST(VgaTextMode, ABoundVgaConsole) {
  struct Console {
    const char* name;
    const char* bind;
  };
  struct Row {
    std::vector<Console> consoles;
    bool vga;
  };
  // In the second row a VGA console exists but is not bound, which must not count. The fourth
  // shows that EGA counts as well and that a line end after the 1 is cut off; the last is an empty
  // directory.
  const Row rows[] = {
      {{{"(S) dummy device", "0"}, {"(S) VGA+", "1"}}, true},
      {{{"(S) dummy device", "1"}, {"(S) VGA+", "0"}, {"(M) frame buffer device", "1"}}, false},
      {{{"(M) frame buffer device", "1"}}, false},
      {{{"(S) EGA+", "1\n"}}, true},
      {{}, false},
  };
  for (const Row& row : rows) {
    // Declared inside the loop, so each row starts again with the X's that mkdtemp replaces.
    char pattern[] = "/tmp/halvoren-vtcon-XXXXXX";
    const std::string top = mkdtemp(pattern);
    for (std::size_t i = 0; i < row.consoles.size(); ++i) {
      const std::string dir = top + "/vtcon" + std::to_string(i);
      mkdir(dir.c_str(), 0700);
      // The name gets a line end, which the reader has to cut off before it compares.
      std::ofstream(dir + "/name") << row.consoles[i].name << "\n";
      std::ofstream(dir + "/bind") << row.consoles[i].bind;
    }
    EXPECT_EQ(VgaTextMode(top), row.vga) << row.consoles.size();
    for (std::size_t i = 0; i < row.consoles.size(); ++i) {
      const std::string dir = top + "/vtcon" + std::to_string(i);
      unlink((dir + "/name").c_str());
      unlink((dir + "/bind").c_str());
      rmdir(dir.c_str());
    }
    rmdir(top.c_str());
  }
  // A missing directory means no VGA text mode, not an error.
  EXPECT_FALSE(VgaTextMode("/nonexistent/vtconsole"));
}

}  // namespace
}  // namespace halvoren
