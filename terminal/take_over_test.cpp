// What the terminal named by TERM is taken to be, and the bytes that take it over and hand it
// back.
#include "terminal/take_over.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

#include "terminal/snapshot_editor.hpp"
#include "tests/support/printable_bytes.hpp"

namespace halvoren {
namespace {

using Style = TerminalTraits::CursorStyle;

// A TERM as a test name: "screen.xterm-256color" as screen_xterm_256color; none as Unset.
std::string TermName(std::string_view term) {
  if (term.empty()) return "Unset";
  std::string name(term);
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

// The locale's name says whether its characters are UTF-8; the first name set decides.
struct LocaleCase {
  const char* name;
  const char* lcAll;
  const char* lcCtype;
  const char* lang;
  bool utf8;
};

class LocaleNamesUtf8Test : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(LocaleNamesUtf8Test, ReadsTheCodesetOfTheFirstNameSet) {
  const LocaleCase& c = GetParam();
  EXPECT_EQ(LocaleNamesUtf8(c.lcAll, c.lcCtype, c.lang), c.utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Names, LocaleNamesUtf8Test,
    ::testing::Values(LocaleCase{"LangAlone", nullptr, nullptr, "en_US.UTF-8", true},
                      LocaleCase{"LowerCaseAndNoDash", nullptr, nullptr, "C.utf8", true},
                      LocaleCase{"EitherCase", nullptr, nullptr, "de_DE.Utf-8", true},
                      LocaleCase{"WithAModifier", nullptr, nullptr, "ca_ES.UTF-8@valencia", true},
                      LocaleCase{"AnotherCodeset", nullptr, nullptr, "de_DE.ISO-8859-1", false},
                      LocaleCase{"NoCodeset", nullptr, nullptr, "en_US", false},
                      LocaleCase{"ModifierNotCodeset", nullptr, nullptr, "de_DE@euro", false},
                      LocaleCase{"CodesetOnlyBeginsSo", nullptr, nullptr, "en_US.UTF-80", false},
                      LocaleCase{"Nothing", nullptr, nullptr, nullptr, false},
                      LocaleCase{"CtypeBeforeLang", nullptr, "C", "en_US.UTF-8", false},
                      LocaleCase{"AllBeforeCtype", "C.UTF-8", "POSIX", nullptr, true},
                      LocaleCase{"AllBeforeLang", "POSIX", nullptr, "en_US.UTF-8", false},
                      LocaleCase{"EmptyCountsAsUnset", "", "", "C.UTF-8", true}),
    [](const auto& test) { return std::string(test.param.name); });

struct TraitsCase {
  const char* term;
  bool backColorErase;
  Style cursorStyle;
};

class TraitsForTermTest : public ::testing::TestWithParam<TraitsCase> {};

TEST_P(TraitsForTermTest, FollowsTheTerminalFamily) {
  const TraitsCase& c = GetParam();
  const TerminalTraits traits = TraitsForTerm(c.term, false);
  EXPECT_EQ(traits.backColorErase, c.backColorErase);
  EXPECT_EQ(traits.cursorStyle, c.cursorStyle);
  EXPECT_FALSE(traits.utf8);
  EXPECT_FALSE(traits.synchronizedOutput);  // only ever after the terminal said so
  EXPECT_TRUE(TraitsForTerm(c.term, true).utf8);
  EXPECT_EQ(traits.vt220Only, std::string_view(c.term).starts_with("vt") &&
                                  !std::string_view(c.term).starts_with("vt320"));
}

INSTANTIATE_TEST_SUITE_P(
    Terms, TraitsForTermTest,
    ::testing::Values(
        TraitsCase{"linux", true, Style::LinuxConsole},
        TraitsCase{"linux-16color", true, Style::LinuxConsole},
        TraitsCase{"screen", false, Style::VeryVisible},
        TraitsCase{"screen.xterm-256color", false, Style::VeryVisible},
        TraitsCase{"screen-256color", false, Style::VeryVisible},
        TraitsCase{"tmux-256color", true, Style::Decscusr},
        TraitsCase{"tmux", true, Style::Decscusr},
        TraitsCase{"xterm-256color", true, Style::Decscusr},
        TraitsCase{"rxvt-unicode", true, Style::Decscusr}, TraitsCase{"vt220", false, Style::None},
        TraitsCase{"vt100", false, Style::None}, TraitsCase{"vt102", false, Style::None},
        TraitsCase{"vt100-am", false, Style::None}, TraitsCase{"vt320", true, Style::Decscusr},
        TraitsCase{"", true, Style::Decscusr}),
    [](const ::testing::TestParamInfo<TraitsCase>& param) { return TermName(param.param.term); });

// Colours as red, green and blue where COLORTERM says the terminal takes them, or where TERM
// names a terminal that does; never on the Linux console or under GNU screen.
TEST(TraitsForTerm, TakesDirectColourWhereTheTerminalSaysSo) {
  const struct {
    const char* term;
    const char* colorterm;
    bool direct;
  } cases[] = {
      {"xterm-256color", "truecolor", true},
      {"xterm-256color", "24bit", true},
      {"xterm-256color", nullptr, false},
      {"xterm-256color", "", false},
      {"xterm-256color", "yes", false},
      {"xterm-256color", "rxvt-xpm", false},
      {"xterm-kitty", nullptr, true},
      {"alacritty", nullptr, true},
      {"alacritty-direct", nullptr, true},
      {"xterm-direct", nullptr, true},
      {"konsole-direct", nullptr, true},
      {"tmux-256color", "truecolor", true},
      {"tmux-256color", nullptr, false},
      {"rxvt-unicode-256color", nullptr, false},
      {"vt100", nullptr, false},
      {"vt220", nullptr, false},
      {"", nullptr, false},
      {"linux", "truecolor", false},
      {"screen", "truecolor", false},
      {"screen.xterm-256color", "truecolor", false},
      {"screen-256color", nullptr, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TraitsForTerm(c.term, true, c.colorterm).directColour, c.direct)
        << "TERM=" << c.term << " COLORTERM=" << (c.colorterm ? c.colorterm : "(unset)");
  }
}

// What the program sends to take the terminal named by TERM over and to hand it back.
std::string SetupFor(std::string_view term, bool askForSynchronizedOutput) {
  return SetupSequence(TraitsForTerm(term, true), askForSynchronizedOutput,
                       TakeOverModesForTerm(term));
}
std::string ResetFor(std::string_view term) {
  return ResetSequence(TraitsForTerm(term, true), TakeOverModesForTerm(term));
}

struct SequenceCase {
  const char* term;
  std::string expected;
};

std::string SequenceName(const ::testing::TestParamInfo<SequenceCase>& param) {
  return TermName(param.param.term);
}

class SetupSequenceTest : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(SetupSequenceTest, IsExactlyTheseBytes) {
  const SequenceCase& c = GetParam();
  EXPECT_EQ(SetupFor(c.term, true), c.expected);
}

// Every terminal: autowrap off, mouse reports off, the cursor hidden. Beyond that, each gets
// what it knows and needs.
const std::string kMouseOff = "\x1b[?9l\x1b[?1000l\x1b[?1002l\x1b[?1003l\x1b[?1006l\x1b[?1015l";
const std::string kAutowrapOffAndMeta = "\x1b[?7l\x1b[?1036s\x1b[?1036h";
const std::string kYellowCursor = "\x1b]12;rgb:ff/ff/55\x1b\\";
// The questions: synchronized output (DECRQM) and the cursor's shape (DECRQSS).
const std::string kAsk = "\x1b[?2026$p\x1bP$q q\x1b\\";
INSTANTIATE_TEST_SUITE_P(
    Terms, SetupSequenceTest,
    ::testing::Values(
        SequenceCase{"xterm-256color",
                     kAutowrapOffAndMeta + kMouseOff + kYellowCursor + "\x1b[?25l" + kAsk},
        // mlterm colours its block only through its own configuration sequence.
        SequenceCase{"mlterm", kAutowrapOffAndMeta + kMouseOff + kYellowCursor +
                                   "\x1b]5379;cursor_bg_color=#ffff55\x07\x1b[?25l" + kAsk},
        SequenceCase{"xterm-kitty",
                     kAutowrapOffAndMeta + kMouseOff + kYellowCursor + "\x1b[?25l" + kAsk},
        SequenceCase{"rxvt-unicode-256color",
                     kAutowrapOffAndMeta + kMouseOff + kYellowCursor + "\x1b[?25l" + kAsk},
        SequenceCase{"tmux-256color",
                     kAutowrapOffAndMeta + kMouseOff + kYellowCursor + "\x1b[?25l" + kAsk},
        // screen knows no cursor colour and no cursor shape.
        SequenceCase{"screen", kAutowrapOffAndMeta + kMouseOff + "\x1b[?25l\x1b[?2026$p"},
        // st: keypad-transmit mode for its Ins and Del; its own grey cursor shows.
        SequenceCase{"st-256color",
                     kAutowrapOffAndMeta + kMouseOff + "\x1b[?1h\x1b=\x1b[?25l" + kAsk},
        // Neither the meta mode nor the query: old Linux consoles print what they do not know.
        SequenceCase{"linux", "\x1b[?7l" + kMouseOff + "\x1b[?25l"},
        // A VT100 or VT220 gets DEC's own modes only.
        SequenceCase{"vt100", "\x1b[?7l\x1b[?25l"}, SequenceCase{"vt102", "\x1b[?7l\x1b[?25l"},
        SequenceCase{"vt220", "\x1b[?7l\x1b[?25l"}),
    SequenceName);

TEST(SetupSequence, AfterAResumeDoesNotAskAgain) {
  EXPECT_EQ(SetupFor("xterm", false),
            kAutowrapOffAndMeta + kMouseOff + kYellowCursor + "\x1b[?25l");
}

class ResetSequenceTest : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(ResetSequenceTest, IsExactlyTheseBytes) {
  const SequenceCase& c = GetParam();
  EXPECT_EQ(ResetFor(c.term), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Terms, ResetSequenceTest,
    ::testing::Values(
        SequenceCase{"xterm", "\x1b[0m\x1b[?7h\x1b[0 q\x1b[?25h\x1b[?1036r\x1b]112;\x07"},
        SequenceCase{"tmux", "\x1b[0m\x1b[?7h\x1b[0 q\x1b[?25h\x1b[?1036r\x1b]112;\x07"},
        // urxvt: its stock black cursor and steady block, for it knows neither reset.
        SequenceCase{"rxvt-unicode",
                     "\x1b[0m\x1b[?7h\x1b[2 q\x1b[?25h\x1b[?1036r\x1b]12;rgb:00/00/00\x07"},
        SequenceCase{"mlterm",
                     "\x1b[0m\x1b[?7h\x1b[0 q\x1b[?25h\x1b[?1036r\x1b]112;\x07"
                     "\x1b]5379;cursor_bg_color=\x07"},
        // screen has no DECSCUSR and no cursor colour: its cursor normally visible again.
        SequenceCase{"screen", "\x1b[0m\x1b[?7h\x1b[34h\x1b[?25h\x1b[?1036r"},
        SequenceCase{"st", "\x1b[0m\x1b[?7h\x1b[0 q\x1b[?25h\x1b[?1036r\x1b[?1l\x1b>"},
        // Never DECSCUSR on the Linux console; its own cursor sequence instead.
        SequenceCase{"linux", "\x1b[0m\x1b[?7h\x1b[?0c\x1b[?25h"},
        SequenceCase{"vt100", "\x1b[0m\x1b[?7h\x1b[?25h"},
        SequenceCase{"vt220", "\x1b[0m\x1b[?7h\x1b[?25h"}),
    SequenceName);

TEST(ResetSequence, PutsBackTheCursorShapeTheTerminalReported) {
  TakeOverModes modes = TakeOverModesForTerm("xterm");
  modes.cursorShapeAtHandBack = 4;
  EXPECT_EQ(ResetSequence(TraitsForTerm("xterm", true), modes),
            "\x1b[0m\x1b[?7h\x1b[4 q\x1b[?25h\x1b[?1036r\x1b]112;\x07");
  EXPECT_EQ(EmergencyResetSequence(TraitsForTerm("xterm", true), modes),
            "\x18\x1b[0m\x1b[?7h\x1b[4 q\x1b[?25h\x1b[?1036r\x1b]112;\x07");
}

// Every update ends its own synchronized output: only a signal cuts one short.
TEST(ResetSequence, EndsSynchronizedOutputOnlyInAnEmergency) {
  TerminalTraits traits = TraitsForTerm("xterm", true);
  traits.synchronizedOutput = true;
  EXPECT_EQ(ResetSequence(traits, TakeOverModesForTerm("xterm")),
            "\x1b[0m\x1b[?7h\x1b[0 q\x1b[?25h\x1b[?1036r\x1b]112;\x07");
  EXPECT_EQ(EmergencyResetSequence(traits, TakeOverModesForTerm("xterm")),
            "\x18\x1b[?2026l\x1b[0m\x1b[?7h\x1b[0 q\x1b[?25h\x1b[?1036r\x1b]112;\x07");
}

TEST(ResetSequence, PutsTheCharacterSetsBackWhereUpdatesShiftedInLineDrawing) {
  for (const char* term : {"xterm", "linux", "screen"}) {
    SCOPED_TRACE(term);
    EXPECT_EQ(ResetSequence(TraitsForTerm(term, true), TakeOverModesForTerm(term)).find('\x0f'),
              std::string::npos);
    const std::string reset = ResetSequence(TraitsForTerm(term, false), TakeOverModesForTerm(term));
    EXPECT_NE(reset.find("\x0f\x1b)B"), std::string::npos) << testing::Printable(reset);
  }
}

TEST(EmergencyResetSequence, CancelsACutSequenceThenResets) {
  for (const char* term : {"xterm", "linux", "st"}) {
    SCOPED_TRACE(term);
    EXPECT_EQ(EmergencyResetSequence(TraitsForTerm(term, true), TakeOverModesForTerm(term)),
              "\x18" + ResetFor(term));
  }
}

// The first control or escape sequence in `bytes` that a VT220 does not know (DEC's own set,
// and SGR with any parameters, which a terminal without colours ignores); empty when all are.
std::string FirstUnknownToAVt220(std::string_view bytes) {
  const std::string_view controls = "\x07\x08\x0a\x0d\x0e\x0f\x18";
  const std::string_view escapes[] = {"\x1b(B", "\x1b)B", "\x1b)0", "\x1b=", "\x1b>"};
  // Private modes: cursor keys, 132 columns, origin, reverse screen, autowrap, the cursor.
  const std::string_view privateModes[] = {"1", "3", "5", "6", "7", "25"};
  for (std::size_t i = 0; i < bytes.size();) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte >= 0x20 && byte != 0x7F) {
      ++i;
      continue;
    }
    if (byte != 0x1b) {
      if (controls.find(bytes[i]) == std::string_view::npos) return std::string(1, bytes[i]);
      ++i;
      continue;
    }
    const std::string_view rest = bytes.substr(i);
    if (!rest.starts_with("\x1b[")) {
      const auto known = std::find_if(std::begin(escapes), std::end(escapes),
                                      [&](std::string_view e) { return rest.starts_with(e); });
      if (known == std::end(escapes)) return std::string(rest.substr(0, 3));
      i += known->size();
      continue;
    }
    std::size_t end = 2;
    while (end < rest.size() && (rest[end] < 0x40 || rest[end] > 0x7E)) ++end;
    if (end == rest.size()) return std::string(rest);
    const std::string_view sequence = rest.substr(0, end + 1);
    const std::string_view parameters = sequence.substr(2, sequence.size() - 3);
    const char final = sequence.back();
    bool known = false;
    if (parameters.starts_with('?')) {
      known = (final == 'h' || final == 'l') &&
              std::find(std::begin(privateModes), std::end(privateModes), parameters.substr(1)) !=
                  std::end(privateModes);
    } else if (parameters.find_first_not_of("0123456789;") == std::string_view::npos) {
      known = std::string_view("ABCDHJKmr").find(final) != std::string_view::npos ||
              ((final == 'h' || final == 'l') && parameters == "4");
    }
    if (!known) return std::string(sequence);
    i += sequence.size();
  }
  return {};
}

TEST(FirstUnknownToAVt220, FindsWhatAVt220DoesNotKnow) {
  EXPECT_EQ(FirstUnknownToAVt220("\x1b[?7l\x1b[0;36;44m\x1b[2J\x1b[3;5Hab\x0e\x1b)0q\x0f"), "");
  for (std::string_view unknown :
       {"\x1b[?1036r", "\x1b[?2026$p", "\x1b[?1049l", "\x1b[?1000l", "\x1b[34h", "\x1b[3 q",
        "\x1b]112;\x07", "\x1bP$q q\x1b\\", "\x1b[?0c", "\x1b[5X", "\x1b[", "\x1b"}) {
    EXPECT_NE(FirstUnknownToAVt220("ab\x1b[H" + std::string(unknown) + "cd"), "")
        << testing::Printable(std::string(unknown));
  }
}

// A whole run's bytes on a VT100, VT102 or VT220, in either locale: the take-over, the first
// screen, updates, a mend, a repaint, the notice of a small terminal, the hand-back, a signal's.
TEST(SetupSequence, AVt220GetsOnlyWhatItKnowsAllThroughARun) {
  for (const char* term : {"vt100", "vt102", "vt220"}) {
    for (const bool utf8 : {false, true}) {
      SCOPED_TRACE(std::string(term) + (utf8 ? " UTF-8" : " C"));
      const TerminalTraits traits = TraitsForTerm(term, utf8);
      const TakeOverModes modes = TakeOverModesForTerm(term);
      std::string run = SetupSequence(traits, true, modes);
      Renderer renderer(traits);
      renderer.SetTerminalSize(50, 160);
      Snapshot snapshot = testing::BlankSnapshot(MakeAttribute(3, 1, false));
      testing::SnapshotEditor editor(7);
      for (int update = 0; update < 40; ++update) {
        editor.Edit(snapshot);
        snapshot.cursorVisible = update % 3 != 0;
        snapshot.shapeStart = update % 2 == 0 ? 0 : 6;
        run += renderer.Render(snapshot);
      }
      ScreenDamage damage;
      damage.cells.set(100);
      damage.outside = true;
      renderer.Damage(damage);
      run += renderer.Render(snapshot);
      run += renderer.RenderAgain();
      renderer.SetTerminalSize(20, 60);
      run += renderer.Render(snapshot);
      run += ResetSequence(traits, modes) + EmergencyResetSequence(traits, modes);
      EXPECT_EQ(testing::Printable(FirstUnknownToAVt220(run)), "");
      if (!utf8) {
        EXPECT_NE(run.find("\x1b)0\x0e"), std::string::npos) << "no line drawing";
      }
    }
  }
}

// The setup asks with DECRQM for mode 2026; the answer names the mode and whether it is set
// (1) or reset (2); anything else means the terminal does not know it.
TEST(SaysSynchronizedOutputIsKnown, OnlyForTheModeSetOrReset) {
  const struct {
    KeyDecoder::ModeReport report;
    bool known;
  } cases[] = {
      {{2026, 1}, true},  {{2026, 2}, true},  {{2026, 0}, false}, {{2026, 3}, false},
      {{2026, 4}, false}, {{2027, 1}, false}, {{25, 2}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SaysSynchronizedOutputIsKnown(c.report), c.known)
        << c.report.mode << ";" << c.report.value;
  }
}

// The setup asks with DECRQSS for the cursor's shape; a valid answer names DECSCUSR's number.
TEST(CursorShapeReported, OnlyAValidAnswerAboutTheCursorShape) {
  const struct {
    KeyDecoder::SettingReport report;
    std::optional<int> shape;
  } cases[] = {
      {{true, "2 q"}, 2},
      {{true, "1 q"}, 1},
      {{true, "0 q"}, 0},
      {{true, "6 q"}, 6},
      {{true, "7 q"}, std::nullopt},
      {{true, "12 q"}, std::nullopt},
      {{true, " q"}, std::nullopt},
      {{true, "2q"}, std::nullopt},
      {{true, "2 r"}, std::nullopt},
      {{true, "0m"}, std::nullopt},
      {{false, "2 q"}, std::nullopt},
      {{false, ""}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CursorShapeReported(c.report), c.shape) << c.report.valid << " " << c.report.setting;
  }
}

TEST(DecoderOptionsFor, TakesTheEraseCharacterTheGlyphsAndTheLinuxConsole) {
  const KeyDecoder::Options xterm = DecoderOptionsFor(TraitsForTerm("xterm", true), 0x08);
  EXPECT_EQ(xterm.eraseByte, 0x08);
  EXPECT_TRUE(xterm.utf8);
  EXPECT_FALSE(xterm.linuxConsole);

  const KeyDecoder::Options console =
      DecoderOptionsFor(TraitsForTerm("linux", false), std::nullopt);
  EXPECT_EQ(console.eraseByte, 0x7F) << "without an erase character of its own: DEL";
  EXPECT_FALSE(console.utf8);
  EXPECT_TRUE(console.linuxConsole);
}

}  // namespace
}  // namespace halvoren
