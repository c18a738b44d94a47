/*
 * Runs EditInput on an in-memory console and checks what the caller gets back, what the screen
 * shows, where the cursor stands and which tones sounded. The fixture surrounds the field with
 * marker cells, so a stray write shows up as a changed code or colour. Edit queues a whole key
 * script, makes one call and returns the text and the result code. Tables of cases feed the
 * parameterised tests, while the single tests cover the right edge, the restart state, the tones
 * and the waiting. Where the state between keys matters, a hook in the backend looks at the screen
 * just before a key is handed over.
 */
#include "ediinp/edit_input.hpp"

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "console/keys.hpp"
#include "tests/support/fake_backend.hpp"

namespace halvoren {
namespace {

using testing::FakeBackend;

constexpr int kRow = 6;
constexpr int kStart = 51;
// The marker also stands for "not drawn" in the expected rows, so no script may type or start with
// a '.': it would be taken for an untouched cell.
constexpr char kMarker = '.';
constexpr Attribute kMarkerAttribute = MakeAttribute(7, 0, false);
// Must match the SetColor call in the fixture's constructor, or AttributesMatchCodes fails on each
// cell the editor draws.
constexpr Attribute kFieldAttribute = MakeAttribute(3, 1, false);
constexpr int kInsert = 0;
constexpr int kOverwrite = -1;

const KeyEvent Left = ExtendedKey(scan::kLeft);
const KeyEvent Right = ExtendedKey(scan::kRight);
const KeyEvent Home = ExtendedKey(scan::kHome);
const KeyEvent End = ExtendedKey(scan::kEnd);
const KeyEvent CtrlLeft = ExtendedKey(scan::kCtrlLeft);
const KeyEvent CtrlRight = ExtendedKey(scan::kCtrlRight);
const KeyEvent Ins = ExtendedKey(scan::kIns);
const KeyEvent Del = ExtendedKey(scan::kDel);
const KeyEvent Backspace = CharacterKey(kBackspace);
const KeyEvent CtrlY = CharacterKey(kCtrlY);
const KeyEvent Enter = CharacterKey(kEnter);
const KeyEvent Esc = CharacterKey(kEsc);

// A script key: an extended or control key, or a typed character.
struct ScriptKey {
  // Both constructors are implicit on purpose: a script such as {Home, 'x', Enter} can then mix
  // key constants and plain characters.
  ScriptKey(KeyEvent key) : event(key) {}
  // Going through uint8_t turns a negative char into its code from 128 to 255.
  ScriptKey(char typed) : event(CharacterKey(static_cast<std::uint8_t>(typed))) {}
  KeyEvent event;
};

std::vector<KeyEvent> Events(const std::vector<ScriptKey>& script) {
  std::vector<KeyEvent> events;
  for (const ScriptKey& key : script) events.push_back(key.event);
  return events;
}

// Thrown from inside PollKey because a failed expectation would not stop the editor's key loop;
// the exception leaves EditInput and ends the test.
struct PolledWithoutWaiting : std::exception {
  const char* what() const noexcept override {
    return "the editor polled an empty keyboard again without waiting for input";
  }
};

// A fake backend that lets the test look at the screen each time the editor asks for a key.
// With keysOnlyWhenWaitedFor, the operator types each key only once the editor waits for
// input, and an editor that would spin on the empty keyboard fails instead.
class WatchedBackend : public FakeBackend {
 public:
  // Runs at the start of each poll, before the key is taken, so it sees the screen as the previous
  // key left it. It also runs for polls that find no key.
  std::function<void()> beforeEachKey;
  bool keysOnlyWhenWaitedFor = false;

  std::optional<KeyEvent> PollKey() override {
    if (beforeEachKey) beforeEachKey();
    // The first poll without a typed key reports an empty keyboard and notes it. A second one
    // throws, unless SleepUntilInput has cleared the note in between.
    if (keysOnlyWhenWaitedFor && !typed_) {
      if (polledEmpty_) throw PolledWithoutWaiting{};
      polledEmpty_ = true;
      return std::nullopt;
    }
    // Cleared before the key is handed out, so one wait pays for one key and the next key needs a
    // wait of its own.
    typed_ = false;
    return FakeBackend::PollKey();
  }
  void SleepUntilInput(std::optional<TimePoint> deadline) override {
    polledEmpty_ = false;
    // With an empty queue nothing counts as typed, so the next poll reports no key again.
    typed_ = KeysLeft() > 0;
    FakeBackend::SleepUntilInput(deadline);
  }

 private:
  bool typed_ = false;
  bool polledEmpty_ = false;
};

// The editor on an in-memory console: rows kRow - 1 to kRow + 1 filled with markers in white
// on black, the field written in cyan on blue.
class EditInputTest : public ::testing::Test {
 protected:
  // The markers are printed before SetColor, while the console still has its starting colours; the
  // other order would give them the field's colours and hide stray writes.
  EditInputTest() {
    for (int row = kRow - 1; row <= kRow + 1; ++row) {
      console.Locate(row, 1);
      console.PrintText(Text(kColumns, kMarker));
    }
    console.SetColor(3, 1);
  }

  struct Outcome {
    int length;
    Text text;
  };

  // All keys are queued before the call, so a script has to end with Enter or Esc, the keys that
  // finish the edit. `length` goes in as the width and comes back as the result code.
  Outcome Edit(Text text, int width, const std::vector<ScriptKey>& script, int colorFlag = 1,
               int column = kStart) {
    console.Locate(kRow, column);
    backend.Type(Events(script));
    int length = width;
    EditInput(console, module, length, text, colorFlag);
    return {length, text};
  }

  const Snapshot& View() const { return console.Screen().View(); }

  std::string RowCodes(int row) const {
    std::string codes;
    for (int column = 1; column <= kColumns; ++column) {
      codes += static_cast<char>(View().At(row, column).code);
    }
    return codes;
  }

  // Row kRow as expected: markers around the field's cells.
  static std::string RowWithField(const std::string& field, int column = kStart) {
    // The three parts add up to 80 cells: at column 51 a six-character field gets 50 markers
    // before it and 30 - 6 = 24 after it. The field must not be longer than 81 - column, or the
    // unsigned subtraction wraps.
    return std::string(static_cast<std::size_t>(column - 1), kMarker) + field +
           std::string(static_cast<std::size_t>(kColumns + 1 - column) - field.size(), kMarker);
  }

  // Cells the editor wrote are in the field's colours; the untouched ones keep theirs.
  bool AttributesMatchCodes(int row) const {
    // The code alone decides which colour is expected, so a blank the editor drew must be in the
    // field's colours, and a cell still showing '.' must be in the markers'.
    for (int column = 1; column <= kColumns; ++column) {
      const Cell& cell = View().At(row, column);
      const Attribute expected = cell.code == kMarker ? kMarkerAttribute : kFieldAttribute;
      if (cell.attribute != expected) return false;
    }
    return true;
  }

  // Counts only 900 Hz tones; tests that must rule out any other sound also compare the size of
  // the whole sound list.
  int RefusalTones() const {
    int tones = 0;
    for (const FakeBackend::Sound& sound : backend.Sounds()) {
      if (sound.kind == FakeBackend::Sound::Kind::Tone && sound.frequency == 900) ++tones;
    }
    return tones;
  }

  // Declared before the console, which is built on it: members are constructed in this order and
  // destroyed in reverse.
  WatchedBackend backend;
  Console console{backend};
  EdiinpState module;
};

// ---------------------------------------------------------------------------------------------
// Key scripts: a field at row 6, column 51, edited by keys; what comes back and what it shows.

struct ScriptCase {
  const char* name;
  int width;
  Text initial;
  int mode;  // overwriteMode at the call
  std::vector<ScriptKey> keys;
  Text text;          // returned
  int length;         // result code
  // A space here is a cell that was really drawn, so "ab  .." differs from "ab....", although both
  // may come back as the text "ab".
  std::string field;  // the field's cells afterwards; '.' where nothing was drawn
  // Equals the width when the cursor stands just past the last cell, as after padding "ab" to a
  // width of 6.
  int cursor;         // the cursor's offset from the field's first cell afterwards
  int tones;
};

// Expected values follow from the script as a whole. In
// BackspaceAfterPaddingBlanksTheUndrawnCells, two Rights lengthen "ab" to four characters without
// drawing; Backspace removes one and redraws, which leaves "ab  .." with the cursor at offset 3;
// Enter then trims the text to "ab" and reports 2. In RightPadsWithUndrawnSpacesUpToTheWidth, four
// Rights fill the width of 6 and the fifth is refused with one tone.
const std::vector<ScriptCase>& ScriptCases() {
  // clang-format off
  static const std::vector<ScriptCase> cases{
      // name, width, initial text, mode, keys; text, length, field, cursor, tones
      {"EmptyTextMovesStayOnTheFirstCell", 8, "", kInsert, {Home, End, CtrlLeft, CtrlRight, Enter},
       "", 0, "........", 0, 0},
      {"EmptyTextRefusesLeftBackspaceDel", 8, "", kInsert, {Left, Backspace, Del, Enter},
       "", 0, "........", 0, 3},
      {"FullTextRefusesTypingAndRight", 5, "abcde", kInsert, {'x', Right, Enter},
       "abcde", 5, "abcde", 5, 2},
      {"FullTextBackspaceDeletesTheLastCharacter", 5, "abcde", kInsert, {Backspace, Enter},
       "abcd", 4, "abcd ", 4, 0},
      {"DelRefusedUntilTheCursorMovesLeft", 5, "abcde", kInsert, {Del, Left, Del, Enter},
       "abcd", 4, "abcd ", 4, 1},
      {"RightPadsWithUndrawnSpacesUpToTheWidth", 6, "ab", kInsert,
       {Right, Right, Right, Right, Right, Enter},
       "ab", 2, "ab....", 6, 1},
      {"RightInsideTheTextOnlyMoves", 6, "abc", kInsert, {Home, Right, Enter},
       "abc", 3, "abc...", 1, 0},
      {"LeadingSpacesStayTrailingSpacesGo", 6, "  a  ", kInsert, {Enter},
       "  a", 3, "  a  .", 5, 0},
      {"InsertIntoAFullFieldPushesTheLastCharacterOut", 4, "abcd", kInsert, {Home, 'x', Enter},
       "xabc", 4, "xabc", 1, 0},
      {"InsertInTheMiddle", 6, "abcd", kInsert, {Home, Right, 'x', Enter},
       "axbcd", 5, "axbcd.", 2, 0},
      {"OverwriteOnTheLastCellThenRefused", 4, "abcd", kOverwrite, {Left, 'x', 'y', Enter},
       "abcx", 4, "abcx", 4, 1},
      {"OverwriteInTheMiddleReplaces", 6, "abcd", kOverwrite, {Home, Right, 'x', Enter},
       "axcd", 4, "axcd..", 2, 0},
      {"OverwriteAfterAShorterTextAppends", 4, "ab", kOverwrite, {'c', Enter},
       "abc", 3, "abc.", 3, 0},
      {"TypingAfterPaddingDrawsTheSpaces", 6, "a", kInsert, {Right, Right, 'b', Enter},
       "a  b", 4, "a  b..", 4, 0},
      {"TypingTakesSpaceAndTildeAsCharacters", 6, "", kInsert, {' ', '~', Enter},
       " ~", 2, " ~....", 2, 0},
      {"BackspaceInTheMiddleShiftsAndBlanksTheFreedCell", 6, "abcde", kInsert,
       {Left, Left, Backspace, Enter},
       "abde", 4, "abde .", 2, 0},
      {"BackspaceAfterPaddingBlanksTheUndrawnCells", 6, "ab", kInsert,
       {Right, Right, Backspace, Enter},
       "ab", 2, "ab  ..", 3, 0},
      {"DelInTheMiddleKeepsTheCursor", 6, "abcde", kInsert, {Home, Right, Del, Enter},
       "acde", 4, "acde .", 1, 0},
      {"CtrlYBlanksTheTextAndItsPaddingOnly", 6, "ab", kInsert, {Right, Right, CtrlY, Enter},
       "", 0, "    ..", 0, 0},
      {"CtrlYThenEnterGivesTheEmptyText", 5, "abc", kInsert, {CtrlY, Enter},
       "", 0, "   ..", 0, 0},
      {"EndGoesAfterTheLastNonSpace", 8, "ab", kInsert, {Right, Right, Home, End, Enter},
       "ab", 2, "ab......", 2, 0},
      {"CtrlRightToTheNextWordStarts", 8, "ab cd ef", kInsert, {Home, CtrlRight, CtrlRight, Enter},
       "ab cd ef", 8, "ab cd ef", 6, 0},
      {"CtrlRightSkipsTheWordStartUnderTheCursor", 8, "ab c ef", kInsert,
       {Home, CtrlRight, CtrlRight, Enter},
       "ab c ef", 7, "ab c ef.", 5, 0},
      {"CtrlRightInTheLastWordGoesToTheEnd", 8, "ab cd", kInsert, {Left, CtrlRight, Enter},
       "ab cd", 5, "ab cd...", 5, 0},
      {"CtrlRightStopsOnAOneLetterLastWord", 8, "05 14 2", kInsert,
       {Home, CtrlRight, CtrlRight, Enter},
       "05 14 2", 7, "05 14 2.", 6, 0},
      {"CtrlRightAfterTrailingSpacesMovesLeft", 8, "ab  ", kInsert, {CtrlRight, Enter},
       "ab", 2, "ab  ....", 2, 0},
      {"CtrlRightAfterPaddingMovesLeft", 8, "ab", kInsert, {Right, Right, Right, CtrlRight, Enter},
       "ab", 2, "ab......", 2, 0},
      {"CtrlLeftToTheWordStartsThenTheFirstCell", 8, "ab cd ef", kInsert,
       {CtrlLeft, CtrlLeft, Enter},
       "ab cd ef", 8, "ab cd ef", 3, 0},
      {"CtrlLeftFromAWordStartGoesToTheOneBefore", 8, "ab cd ef", kInsert,
       {Left, Left, CtrlLeft, CtrlLeft, Enter},
       "ab cd ef", 8, "ab cd ef", 0, 0},
      {"CtrlLeftFromJustAfterAWordsFirstLetterGoesToItsStart", 8, "ab cd ef", kInsert,
       {Home, Right, Right, Right, Right, CtrlLeft, Enter},
       "ab cd ef", 8, "ab cd ef", 3, 0},
      {"CtrlLeftInAFirstWordGoesToTheFirstCell", 8, "abc de", kInsert,
       {Home, Right, Right, CtrlLeft, Enter},
       "abc de", 6, "abc de..", 0, 0},
      {"CtrlLeftInSpacesOnlyGoesToTheFirstCell", 6, "    ", kInsert, {CtrlLeft, Enter},
       "", 0, "    ..", 0, 0},
      {"EscKeepsTheChangesWithoutTrailingSpaces", 6, "abc", kInsert, {'d', ' ', Right, Esc},
       "abcd", -1, "abcd .", 6, 0},
      {"EscWithoutChangesTrimsTheInitialText", 6, "ab  ", kInsert, {Esc},
       "ab", -1, "ab  ..", 4, 0},
      {"KeysOutsideTheTableSoundTheToneOnly", 6, "ab", kInsert,
       {ExtendedKey(scan::kUp), ExtendedKey(scan::kF1), ExtendedKey(scan::kShiftTab),
        ExtendedKey(scan::kPageUp), ExtendedKey(scan::kCtrlHome), CharacterKey(9),
        CharacterKey(31), CharacterKey(127), CharacterKey(200), CharacterKey(0), Enter},
       "ab", 2, "ab....", 2, 10},
      {"KeysTheConsoleDropsSoundNothing", 6, "ab", kInsert,
       {ExtendedKey(scan::kKeypadCentre), ExtendedKey(scan::kCtrlUp), Enter},
       "ab", 2, "ab....", 2, 0},
  };
  // clang-format on
  return cases;
}

class EditInputScriptTest : public EditInputTest,
                            public ::testing::WithParamInterface<ScriptCase> {};

// Each case gets a fresh console and module state, so no case depends on the one before it.
TEST_P(EditInputScriptTest, GivesTheTextAndShowsTheField) {
  const ScriptCase& c = GetParam();
  module.overwriteMode = c.mode;
  const Outcome outcome = Edit(c.initial, c.width, c.keys);

  EXPECT_EQ(outcome.text, c.text);
  EXPECT_EQ(outcome.length, c.length);
  EXPECT_EQ(RowCodes(kRow), RowWithField(c.field));
  EXPECT_TRUE(AttributesMatchCodes(kRow));
  // The rows above and below must still be all markers: the editor may write on its own row only.
  EXPECT_EQ(RowCodes(kRow - 1), std::string(kColumns, kMarker));
  EXPECT_EQ(RowCodes(kRow + 1), std::string(kColumns, kMarker));
  EXPECT_EQ(View().cursorRow, kRow);
  EXPECT_EQ(View().cursorColumn, kStart + c.cursor);
  EXPECT_EQ(RefusalTones(), c.tones);
  // Together with the count above, this shows that the refusal tones were the only sounds.
  EXPECT_EQ(backend.Sounds().size(), static_cast<std::size_t>(c.tones));
  // No script in the table presses Ins, so the mode must come back as it went in.
  EXPECT_EQ(module.overwriteMode, c.mode);
  // A key left over would mean that the editor finished before the end of the script.
  EXPECT_EQ(backend.KeysLeft(), 0u);
}

INSTANTIATE_TEST_SUITE_P(KeyScripts, EditInputScriptTest, ::testing::ValuesIn(ScriptCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Refused calls.

struct RefusalCase {
  const char* name;
  // Where the cursor stands at the call, which is the field's first cell.
  int column;
  int width;
  Text text;
  int result;
};

class EditInputRefusalTest : public EditInputTest,
                             public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(EditInputRefusalTest, DrawsNothingAndChangesNothing) {
  const RefusalCase& c = GetParam();
  // Overwrite mode is not the default, so a refusal that reset the module state would be noticed.
  module.overwriteMode = kOverwrite;
  console.Locate(kRow, c.column);
  // Taken after Locate, so the comparison below covers the cursor's position and shape as well as
  // the cells.
  const Snapshot before = View();
  // This Enter must stay unread. If a call were wrongly accepted, it would end the edit, and the
  // checks below would then fail.
  backend.Type({Enter});

  int length = c.width;
  Text text = c.text;
  EditInput(console, module, length, text, 1);

  EXPECT_EQ(length, c.result);
  EXPECT_EQ(text, c.text);
  EXPECT_EQ(View(), before);
  EXPECT_EQ(module.overwriteMode, kOverwrite);
  EXPECT_EQ(backend.KeysLeft(), 1u);
  EXPECT_TRUE(backend.Sounds().empty());
}

// The fit is checked first: a width may be at most 79 - column. At column 72 that is 7, so a width
// of 8 gives -2 even when the text is too long as well. At column 79 it is 0, so a width of 0
// passes that check and gives -3 from the next one. The huge width would overflow an int if the
// column were added to it.
INSTANTIATE_TEST_SUITE_P(
    Refusals, EditInputRefusalTest,
    ::testing::Values(RefusalCase{"FieldPastColumn79", 72, 8, "ab", -2},
                      RefusalCase{"NotFittingComesBeforeTooLong", 72, 8, "abcdefghi", -2},
                      RefusalCase{"HugeWidthDoesNotFit", 10, 2147483647, "", -2},
                      RefusalCase{"ZeroWidth", 10, 0, "", -3},
                      RefusalCase{"NegativeWidth", 10, -1, "", -3},
                      RefusalCase{"TextLongerThanWidth", 10, 3, "abcd", -3},
                      RefusalCase{"ZeroWidthAtColumn79", 79, 0, "", -3}),
    [](const auto& info) { return std::string(info.param.name); });

// Column 71 is the last start that takes a width of 8, since 79 - 71 = 8. The cells are columns 71
// to 78, and after 'h' the cursor rests on 79. Both 'i' and Right are then refused, which makes
// the two tones.
TEST_F(EditInputTest, FieldEndingOnColumn78KeepsTheCursorOffColumn80) {
  int rightmost = 0;
  // Keeps the maximum over all polls, so a brief step too far right is caught even if the cursor
  // moves back later.
  backend.beforeEachKey = [&] { rightmost = std::max(rightmost, View().cursorColumn); };
  const Outcome outcome =
      Edit("", 8, {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', Right, Enter}, 1, 71);

  EXPECT_EQ(outcome.length, 8);
  EXPECT_EQ(outcome.text, "abcdefgh");
  EXPECT_EQ(rightmost, 79);
  EXPECT_EQ(View().cursorColumn, 79);
  EXPECT_EQ(View().cursorRow, kRow);
  EXPECT_EQ(RowCodes(kRow), RowWithField("abcdefgh", 71));
  EXPECT_EQ(RowCodes(kRow + 1), std::string(kColumns, kMarker));
  EXPECT_EQ(RefusalTones(), 2);
}

// ---------------------------------------------------------------------------------------------
// Modes and cursor shapes.

struct ShapeCase {
  int colorFlag;
  // Expected start and stop scan lines for each mode under this colorFlag.
  int insertStart, insertStop, overwriteStart, overwriteStop;
};

class EditInputShapeTest : public EditInputTest, public ::testing::WithParamInterface<ShapeCase> {
 protected:
  // The cursor's shape and visibility each time the editor asks for a key.
  struct Seen {
    bool visible;
    int start, stop;
    friend bool operator==(const Seen&, const Seen&) = default;
  };
  std::vector<Seen> seen;

  void SetUp() override {
    // The keys are queued before the call, so each key adds one entry, holding the shape in force
    // before that key acts.
    backend.beforeEachKey = [this] {
      seen.push_back({View().cursorVisible, View().shapeStart, View().shapeStop});
    };
  }
  Seen Now() const { return {View().cursorVisible, View().shapeStart, View().shapeStop}; }
};

TEST_P(EditInputShapeTest, InsSwitchesTheShapeAndTheModeCarriesOver) {
  const ShapeCase& c = GetParam();
  const Seen insert{true, c.insertStart, c.insertStop};
  const Seen overwrite{true, c.overwriteStart, c.overwriteStop};

  // Opens in insert mode; Ins switches to overwrite; the exit shows the insert shape.
  Edit("ab", 8, {Ins, Enter}, c.colorFlag);
  // The first entry is taken before Ins is read and the second before Enter, so the switch shows
  // between them.
  EXPECT_EQ(seen, (std::vector<Seen>{insert, overwrite}));
  EXPECT_EQ(Now(), insert);
  // Tested against zero only, because the editor treats any non-zero value as overwrite mode.
  EXPECT_NE(module.overwriteMode, 0);

  // The next call opens in overwrite mode, types over, and Esc also leaves the insert shape.
  seen.clear();
  const Outcome second = Edit("ab", 8, {Home, 'x', Esc}, c.colorFlag);
  EXPECT_EQ(second.text, "xb");
  EXPECT_EQ(seen, (std::vector<Seen>{overwrite, overwrite, overwrite}));
  EXPECT_EQ(Now(), insert);

  // Ins back to insert mode: the next call inserts.
  seen.clear();
  Edit("ab", 8, {Ins, Enter}, c.colorFlag);
  EXPECT_EQ(seen, (std::vector<Seen>{overwrite, insert}));
  EXPECT_EQ(module.overwriteMode, 0);
  const Outcome fourth = Edit("ab", 8, {Home, 'x', Enter}, c.colorFlag);
  // Inserting gives "xab"; had overwrite mode been left on, the same keys would give "xb".
  EXPECT_EQ(fourth.text, "xab");
}

// 1 and -1 must give the same shapes, since the flag is only tested for zero.
INSTANTIATE_TEST_SUITE_P(ColorFlags, EditInputShapeTest,
                         ::testing::Values(ShapeCase{1, 6, 7, 1, 7}, ShapeCase{-1, 6, 7, 1, 7},
                                           ShapeCase{0, 12, 14, 1, 14}),
                         [](const auto& info) {
                           const int flag = info.param.colorFlag;
                           // Test names may not contain a minus sign, so -1 becomes "Minus1".
                           return flag < 0 ? "Minus" + std::to_string(-flag) : std::to_string(flag);
                         });

TEST_F(EditInputTest, RestartStateOpensInInsertMode) {
  Edit("ab", 8, {Ins, Enter});
  module = EdiinpState{};
  std::vector<int> starts;
  backend.beforeEachKey = [&] { starts.push_back(View().shapeStart); };
  const Outcome outcome = Edit("ab", 8, {Home, 'x', Enter});
  EXPECT_EQ(starts.front(), 6);
  EXPECT_EQ(outcome.text, "xab");
}

// ---------------------------------------------------------------------------------------------
// Tones and waiting.

TEST_F(EditInputTest, RefusalToneIs900HzForOneTickAndTonesDoNotOverlap) {
  // The text is empty, so the cursor is at the field's start and both Lefts are refused.
  Edit("", 4, {Left, Left, Enter});
  const auto& sounds = backend.Sounds();
  // An assertion that ends the test, because sounds[1] is read below.
  ASSERT_EQ(sounds.size(), 2u);
  for (const FakeBackend::Sound& sound : sounds) {
    EXPECT_EQ(sound.kind, FakeBackend::Sound::Kind::Tone);
    EXPECT_EQ(sound.frequency, 900);
    // One tick: 22 units of 1.5 speaker-timer periods, about 57 ms.
    EXPECT_NEAR(static_cast<double>(sound.length.count()), 56640.0, 100.0);
  }
  // The second tone may start only once the first has run its full length.
  EXPECT_GE(sounds[1].at - sounds[0].at, sounds[0].length);
}

TEST_F(EditInputTest, WaitsForInputWhenNoKeyIsThere) {
  // A key the console drops reads as no key: the editor must wait, not poll again at once.
  backend.keysOnlyWhenWaitedFor = true;
  // The two extended keys are ones the console drops, one before and one after the 'c', so the
  // editor has to go back to waiting in both places.
  const Outcome outcome =
      Edit("ab", 8, {ExtendedKey(scan::kKeypadCentre), 'c', ExtendedKey(scan::kCtrlDown), Enter});
  EXPECT_EQ(outcome.text, "abc");
  // The snapshot shown while waiting is the field as it stood.
  EXPECT_EQ(backend.LastShown().At(kRow, kStart + 2).code, 'c');
  EXPECT_EQ(backend.LastShown().cursorColumn, kStart + 3);
}

}  // namespace
}  // namespace halvoren
