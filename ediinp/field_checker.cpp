/*
 * Runs one editor call against a fake backend and judges it from the keyboard side. The session is
 * itself the console's backend, so each request for a key passes through its PollKey, where the
 * effect of the previous key is compared with the state saved when that key was asked for, and
 * then the standing rules are checked. Once the call returns, the last saved state serves to check
 * the way out. The first violation is kept and later checks are skipped, but keys are still handed
 * out so that the call can end.
 */
#include "ediinp/field_checker.hpp"

#include <algorithm>
#include <optional>
#include <sstream>

#include "console/console.hpp"
#include "console/keys.hpp"
#include "ediinp/edit_input.hpp"
#include "tests/support/fake_backend.hpp"

namespace halvoren::testing {

namespace {

constexpr int kMarkerForeground = 7;
constexpr int kMarkerBackground = 0;
constexpr int kFieldForeground = 3;
constexpr int kFieldBackground = 1;
constexpr Attribute kFieldAttribute = MakeAttribute(kFieldForeground, kFieldBackground, false);

enum class KeyKind { Editing, Foreign, Dropped };

// Says what the checks expect of a key, and must agree with the key table: a key bound there but
// left out here counts as Foreign, so its working without a tone would be reported as a violation.
KeyKind Classify(const KeyEvent& key) {
  if (key.kind == KeyEvent::Kind::Extended) {
    if (!IsRecognisedExtendedKey(key.code)) return KeyKind::Dropped;
    constexpr std::uint8_t kEditorScans[] = {scan::kLeft,     scan::kRight,    scan::kHome,
                                             scan::kEnd,      scan::kIns,      scan::kDel,
                                             scan::kCtrlLeft, scan::kCtrlRight};
    return std::find(std::begin(kEditorScans), std::end(kEditorScans), key.code) !=
                   std::end(kEditorScans)
               ? KeyKind::Editing
               : KeyKind::Foreign;
  }
  const int code = key.code;
  if (code == kCtrlL) return KeyKind::Dropped;  // the console's own: it repaints, no more
  const bool editing = (code >= 32 && code <= 126) || code == kBackspace || code == kEnter ||
                       code == kEsc || code == kCtrlY;
  return editing ? KeyKind::Editing : KeyKind::Foreign;
}

bool IsCharacter(const std::optional<KeyEvent>& key, char code) {
  return key && *key == CharacterKey(static_cast<std::uint8_t>(code));
}

// Scan lines of the two modes, for 8-line cells (non-zero flag) and 14-line cells (zero).
bool ShapeIs(const Snapshot& snapshot, bool overwrite, int colorFlag) {
  const int start = overwrite ? 1 : (colorFlag != 0 ? 6 : 12);
  const int stop = colorFlag != 0 ? 7 : 14;
  return snapshot.shapeStart == start && snapshot.shapeStop == stop;
}

// Kept apart from WithoutTrailingSpaces, which the editor itself trims with, so a mistake there
// shows up as a difference. A text of spaces alone gives an empty text.
Text TrimmedOf(const Text& text) {
  const std::size_t end = text.find_last_not_of(' ');
  return end == Text::npos ? Text{} : text.substr(0, end + 1);
}

void FillWithMarkers(Console& console) {
  console.SetColor(kMarkerForeground, kMarkerBackground);
  for (int row = 1; row <= kRows; ++row) {
    Text markers;
    for (int column = 1; column <= kColumns; ++column) {
      // Neighbouring cells, across and down, hold different letters, so output that lands one cell
      // off shows up. Row 1, column 1 gets 'A' + 8, which is 'I'.
      markers += static_cast<char>('A' + (row * 7 + column) % 26);
    }
    console.Locate(row, 1);
    console.PrintText(markers);
  }
}

// What the checks compare a key's outcome with: the state when the key was asked for.
struct StateAtKey {
  Snapshot snapshot;
  Text text;
  int overwriteMode = 0;
  std::size_t tones = 0;
};

class CheckedSession : public FakeBackend {
 public:
  explicit CheckedSession(const Trial& trial) : trial_(trial) {
    FillWithMarkers(console_);
    // Markers and field differ in colour, so a cell redrawn with the same letter still counts as
    // changed, and CheckCells can demand the field's attribute.
    console_.SetColor(kFieldForeground, kFieldBackground);
    console_.Locate(trial.row, trial.column);
    before_ = console_.Screen().View();
    module_.overwriteMode = trial.overwriteMode;
    text_ = trial.initial;
    Type(trial.keys);
    // Added last, this ends a call that the trial's own keys leave open; an Enter or Esc among
    // them ends it sooner.
    Type({CharacterKey(kEnter)});
  }

  std::string Run() {
    // Goes in as the field's width and comes back as the result code, which CheckReturn compares.
    int length = trial_.width;
    try {
      EditInput(console_, module_, length, text_, trial_.colorFlag);
    } catch (const OutOfKeys&) {
      return "the editor went on waiting for keys after Enter";
    }
    if (violation_.empty()) CheckReturn(length);
    return violation_;
  }

  // Between two keys: what the last key did, then what always holds.
  std::optional<KeyEvent> PollKey() override {
    if (violation_.empty()) CheckKeyOutcome();
    if (violation_.empty()) CheckBetweenKeys();
    // Saved only after the checks, which still need the older state, and before the next key is
    // handed out.
    previous_ = Take();
    lastHanded_ = FakeBackend::PollKey();
    return lastHanded_;
  }

 private:
  StateAtKey Take() const {
    return {console_.Screen().View(), text_, module_.overwriteMode, ToneCount()};
  }

  std::size_t ToneCount() const {
    return static_cast<std::size_t>(
        std::count_if(Sounds().begin(), Sounds().end(),
                      [](const Sound& s) { return s.kind == Sound::Kind::Tone; }));
  }

  void Fail(const std::string& what) {
    if (violation_.empty()) violation_ = what;
  }

  bool Unchanged() const {
    return console_.Screen().View() == previous_.snapshot && text_ == previous_.text &&
           module_.overwriteMode == previous_.overwriteMode;
  }

  void CheckKeyOutcome() {
    if (!lastHanded_) return;  // the first call: no key handed yet
    const std::size_t tones = ToneCount() - previous_.tones;
    if (tones > 1) return Fail("one key sounded more than one tone");
    if (tones == 1) {
      if (Sounds().back().frequency != 900) return Fail("the refusal tone is not 900 Hz");
      if (!Unchanged()) return Fail("a refused key changed the field, the text or the mode");
    }
    switch (Classify(*lastHanded_)) {
      case KeyKind::Foreign:
        if (tones != 1) Fail("a key the editor does not know sounded no tone");
        break;
      case KeyKind::Dropped:
        if (tones != 0 || !Unchanged()) Fail("a key the console drops had an effect");
        break;
      case KeyKind::Editing:
        break;
    }
  }

  void CheckBetweenKeys() {
    const Snapshot& now = console_.Screen().View();
    const int start = trial_.column;
    const int length = Length(text_);
    if (module_.overwriteMode != 0 && module_.overwriteMode != -1) {
      return Fail("overwriteMode holds neither 0 nor -1");
    }
    if (length > trial_.width) return Fail("the text grew longer than the field");
    if (!now.cursorVisible) return Fail("the cursor is hidden while editing");
    if (!ShapeIs(now, module_.overwriteMode != 0, trial_.colorFlag)) {
      return Fail("the cursor shape is not the shape of the current mode");
    }
    if (now.cursorRow != trial_.row) return Fail("the cursor left the field's row");
    if (now.cursorColumn < start) return Fail("the cursor went left of the field");
    if (now.cursorColumn > start + length) return Fail("the cursor went past the end of the text");
    // column + width is at most 79, so even the position after a full field stays short of column
    // 80.
    if (now.cursorColumn >= kColumns) return Fail("the cursor reached column 80");
    CheckCells(now);
  }

  void CheckCells(const Snapshot& now) {
    // Cells run row by row from 0: row 6, column 51 and width 8 give 5 * 80 + 50 = 450 up to, but
    // not including, 458.
    const auto fieldBegin =
        static_cast<std::ptrdiff_t>((trial_.row - 1) * kColumns + (trial_.column - 1));
    const auto fieldEnd = fieldBegin + trial_.width;
    const auto& cells = now.cells;
    const auto& old = before_.cells;
    if (!std::equal(cells.begin(), cells.begin() + fieldBegin, old.begin()) ||
        !std::equal(cells.begin() + fieldEnd, cells.end(), old.begin() + fieldEnd)) {
      return Fail("a cell outside the field changed");
    }
    // For the text "ab" with two spaces after it, cells 1 and 2 must show a and b, while cells 3
    // to 8 of a field of 8 may be blank or keep their markers.
    const Text shown = TrimmedOf(text_);
    for (int i = 0; i < trial_.width; ++i) {
      const Cell& cell = cells[static_cast<std::size_t>(fieldBegin + i)];
      const Cell& was = old[static_cast<std::size_t>(fieldBegin + i)];
      if (i < Length(shown)) {
        const Cell expected{static_cast<std::uint8_t>(shown[static_cast<std::size_t>(i)]),
                            kFieldAttribute};
        if (cell != expected) {
          return Fail("field cell " + std::to_string(i + 1) + " does not show the text");
        }
      } else if (cell != was && cell != Cell{' ', kFieldAttribute}) {
        return Fail("field cell " + std::to_string(i + 1) +
                    " past the text is neither blank nor what it was");
      }
    }
  }

  // No key is asked for after the last one, so previous_ still holds the state just before the key
  // that ended the call.
  void CheckReturn(int length) {
    const Snapshot& now = console_.Screen().View();
    const bool enter = IsCharacter(lastHanded_, kEnter);
    if (!enter && !IsCharacter(lastHanded_, kEsc)) {
      return Fail("the editor returned on a key that is neither Enter nor Esc");
    }
    if (text_ != TrimmedOf(previous_.text)) {
      return Fail("the returned text is not the edited text without its trailing spaces");
    }
    // Enter on an empty text gives 0, which stays distinct from the -1 of Esc.
    if (length != (enter ? Length(text_) : -1)) return Fail("wrong result code");
    if (now.cells != previous_.snapshot.cells) return Fail("the way out redrew the field");
    if (now.cursorRow != previous_.snapshot.cursorRow ||
        now.cursorColumn != previous_.snapshot.cursorColumn) {
      return Fail("the way out moved the cursor");
    }
    // The insert shape is required even when the mode itself stays overwrite, as the check after
    // this one demands.
    if (!now.cursorVisible || !ShapeIs(now, false, trial_.colorFlag)) {
      return Fail("the cursor is not visible with the insert shape after the return");
    }
    if (module_.overwriteMode != previous_.overwriteMode)
      return Fail("the way out changed the mode");
    if (ToneCount() != previous_.tones) return Fail("the way out sounded a tone");
  }

  const Trial& trial_;
  // Takes the session as its backend. The base is complete by then but the members below are not,
  // so building the console must not lead to PollKey.
  Console console_{*this};
  EdiinpState module_;
  Text text_;
  Snapshot before_;
  StateAtKey previous_;
  std::optional<KeyEvent> lastHanded_;
  std::string violation_;
};

}  // namespace

std::string RunCheckedTrial(const Trial& trial) {
  return CheckedSession(trial).Run();
}

// The round-trip test compares trials by this line, so a field left out here would go unchecked
// there.
std::string Describe(const Trial& trial) {
  std::ostringstream out;
  out << "row " << trial.row << ", column " << trial.column << ", width " << trial.width
      << ", overwriteMode " << trial.overwriteMode << ", colorFlag " << trial.colorFlag
      << ", text \"" << trial.initial << "\", keys";
  for (const KeyEvent& key : trial.keys) {
    out << (key.kind == KeyEvent::Kind::Extended ? " x" : " c") << int{key.code};
  }
  return out.str();
}

}  // namespace halvoren::testing
