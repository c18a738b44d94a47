#include "terminal/take_over.hpp"

namespace halvoren {

namespace {

constexpr std::string_view kAutowrapOff = "\x1b[?7l";
constexpr std::string_view kAutowrapOn = "\x1b[?7h";
// xterm sends Alt+letter as an Esc prefix only with metaSendsEscape; saved and put back.
constexpr std::string_view kMetaSendsEscapeSaveAndSet = "\x1b[?1036s\x1b[?1036h";
constexpr std::string_view kMetaSendsEscapeRestore = "\x1b[?1036r";
constexpr std::string_view kCursorHidden = "\x1b[?25l";
constexpr std::string_view kCursorShown = "\x1b[?25h";
constexpr std::string_view kAskSynchronizedOutput = "\x1b[?2026$p";
constexpr std::string_view kAskCursorShape = "\x1bP$q q\x1b\\";
constexpr std::string_view kSynchronizedOutputEnd = "\x1b[?2026l";
constexpr std::string_view kColoursDefault = "\x1b[0m";
constexpr std::string_view kCharacterSetsDefault = "\x0f\x1b)B";
constexpr std::string_view kLinuxCursorShapeDefault = "\x1b[?0c";
constexpr std::string_view kCursorNormallyVisible = "\x1b[34h";  // GNU screen's cnorm
// Mouse reports: X10, normal, button-event and any-event tracking, and the SGR and urxvt forms.
constexpr std::string_view kMouseReportsOff =
    "\x1b[?9l\x1b[?1000l\x1b[?1002l\x1b[?1003l\x1b[?1006l\x1b[?1015l";
// Cursor keys and keypad in their application forms (DECCKM, DECKPAM), and back.
constexpr std::string_view kKeypadTransmitOn = "\x1b[?1h\x1b=";
constexpr std::string_view kKeypadTransmitOff = "\x1b[?1l\x1b>";
// Yellow, which shows on blue and on cyan. Not white: xterm draws a cursor of its window's
// background colour (white by default) in its foreground colour, black.
constexpr std::string_view kCursorColourSet = "\x1b]12;rgb:ff/ff/55\x1b\\";
// With the ';': mlterm takes what follows a bare "112" for the colour, up to a later string end.
// With BEL: urxvt, which does not know it, shows the backslash of ST.
constexpr std::string_view kCursorColourReset = "\x1b]112;\x07";
constexpr std::string_view kUrxvtStockCursorColour = "\x1b]12;rgb:00/00/00\x07";
constexpr std::string_view kMltermCursorColourSet = "\x1b]5379;cursor_bg_color=#ffff55\x07";
constexpr std::string_view kMltermCursorColourReset = "\x1b]5379;cursor_bg_color=\x07";
// Cancels a sequence that a signal cut in the middle, so that the reset after it is read whole.
constexpr std::string_view kCancelSequence = "\x18";

// The cursor shapes DECSCUSR knows, and the end of its sequence after the number.
constexpr int kLastCursorShape = 6;
constexpr std::string_view kCursorShapeFinal = " q";
// urxvt's own cursor, a steady block.
constexpr int kSteadyBlock = 2;

// The synchronized-output mode and the answers that say the terminal knows it.
constexpr int kSynchronizedOutputMode = 2026;
constexpr int kModeSet = 1;
constexpr int kModeReset = 2;

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

namespace {

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

bool LocaleNamesUtf8(const char* lcAll, const char* lcCtype, const char* lang) {
  std::string_view name;
  for (const char* candidate : {lcAll, lcCtype, lang}) {
    if (candidate != nullptr && *candidate != '\0') {
      name = candidate;
      break;
    }
  }
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return false;
  std::string_view codeset = name.substr(dot + 1);
  codeset = codeset.substr(0, codeset.find('@'));
  return SameLetters(codeset, "UTF-8") || SameLetters(codeset, "utf8");
}

namespace {

// The terminals that say, by COLORTERM or by their own TERM (for an ssh session that did not
// pass COLORTERM on), that they take colours as red, green and blue.
bool TakesDirectColour(std::string_view term, std::string_view colorterm) {
  return colorterm == "truecolor" || colorterm == "24bit" || term == "xterm-kitty" ||
         StartsWith(term, "alacritty") || term.find("-direct") != std::string_view::npos;
}

}  // namespace

namespace {

// DEC's VT100, VT102 and VT220, and their terminfo entries' variants ("vt100-am", "vt220-8bit").
bool NamesAVt220OrOlder(std::string_view term) {
  return StartsWith(term, "vt100") || StartsWith(term, "vt102") || StartsWith(term, "vt220");
}

}  // namespace

TerminalTraits TraitsForTerm(std::string_view term, bool utf8, const char* colorterm) {
  TerminalTraits traits;
  traits.utf8 = utf8;
  if (NamesAVt220OrOlder(term)) {
    // Their erase leaves the default colours, and the cursor has one shape.
    traits.vt220Only = true;
    traits.backColorErase = false;
    traits.cursorStyle = TerminalTraits::CursorStyle::None;
  } else if (StartsWith(term, "linux")) {
    // The console's sixteen colours are the PC's own: its palette numbers show them.
    traits.cursorStyle = TerminalTraits::CursorStyle::LinuxConsole;
  } else if (StartsWith(term, "screen")) {
    // screen neither erases with the background colour nor knows DECSCUSR, nor colours as red,
    // green and blue, whatever COLORTERM it inherited; its cursor can only be very visible. (tmux
    // does erase with the background, whatever its terminfo entry says; but inside tmux TERM may
    // read "screen" too.)
    traits.backColorErase = false;
    traits.cursorStyle = TerminalTraits::CursorStyle::VeryVisible;
  } else {
    traits.directColour = TakesDirectColour(term, colorterm != nullptr ? colorterm : "");
  }
  return traits;
}

TakeOverModes TakeOverModesForTerm(std::string_view term) {
  TakeOverModes modes;
  const bool st = term == "st" || StartsWith(term, "st-");
  modes.keypadTransmit = st;
  const bool urxvt = StartsWith(term, "rxvt");
  modes.cursorColour =
      !st && !StartsWith(term, "linux") && !StartsWith(term, "screen") && !NamesAVt220OrOlder(term);
  if (urxvt) {
    modes.cursorShapeAtHandBack = kSteadyBlock;
    modes.cursorColourForm = TakeOverModes::CursorColourForm::UrxvtStock;
  }
  if (StartsWith(term, "mlterm")) modes.cursorColourForm = TakeOverModes::CursorColourForm::Mlterm;
  return modes;
}

KeyDecoder::Options DecoderOptionsFor(const TerminalTraits& traits,
                                      std::optional<std::uint8_t> eraseByte) {
  KeyDecoder::Options options;
  if (eraseByte) options.eraseByte = *eraseByte;
  options.utf8 = traits.utf8;
  options.linuxConsole = traits.cursorStyle == TerminalTraits::CursorStyle::LinuxConsole;
  return options;
}

std::string SetupSequence(const TerminalTraits& traits, bool askTheTerminal,
                          const TakeOverModes& modes) {
  const bool linuxConsole = traits.cursorStyle == TerminalTraits::CursorStyle::LinuxConsole;
  // A VT100 or VT220 takes only DEC's own modes: a strict one stops reading at any other.
  const bool xtermModes = !linuxConsole && !traits.vt220Only;
  std::string bytes(kAutowrapOff);
  if (xtermModes) bytes += kMetaSendsEscapeSaveAndSet;
  if (!traits.vt220Only) bytes += kMouseReportsOff;
  if (modes.keypadTransmit) bytes += kKeypadTransmitOn;
  if (modes.cursorColour) bytes += kCursorColourSet;
  if (modes.cursorColour && modes.cursorColourForm == TakeOverModes::CursorColourForm::Mlterm) {
    bytes += kMltermCursorColourSet;
  }
  bytes += kCursorHidden;
  // The Linux console has no synchronized output, and old kernels print unknown sequences.
  if (askTheTerminal && xtermModes) bytes += kAskSynchronizedOutput;
  if (askTheTerminal && traits.cursorStyle == TerminalTraits::CursorStyle::Decscusr) {
    bytes += kAskCursorShape;
  }
  return bytes;
}

bool SaysSynchronizedOutputIsKnown(const KeyDecoder::ModeReport& report) {
  return report.mode == kSynchronizedOutputMode &&
         (report.value == kModeSet || report.value == kModeReset);
}

std::optional<int> CursorShapeReported(const KeyDecoder::SettingReport& report) {
  const std::string_view setting = report.setting;
  if (!report.valid || setting.size() != kCursorShapeFinal.size() + 1 ||
      !setting.ends_with(kCursorShapeFinal)) {
    return std::nullopt;
  }
  const int shape = setting[0] - '0';
  if (shape < 0 || shape > kLastCursorShape) return std::nullopt;
  return shape;
}

std::string ResetSequence(const TerminalTraits& traits, const TakeOverModes& modes) {
  std::string bytes(kColoursDefault);
  // Without UTF-8 the updates take their line pieces from G1, shifted in: G0 in use again and
  // G1 back to ASCII, also after an update cut in the middle.
  if (!traits.utf8) bytes += kCharacterSetsDefault;
  bytes += kAutowrapOn;
  switch (traits.cursorStyle) {
    case TerminalTraits::CursorStyle::Decscusr:
      bytes += "\x1b[" + std::to_string(modes.cursorShapeAtHandBack) + " q";
      break;
    case TerminalTraits::CursorStyle::LinuxConsole:
      bytes += kLinuxCursorShapeDefault;
      break;
    case TerminalTraits::CursorStyle::VeryVisible:
      bytes += kCursorNormallyVisible;
      break;
    case TerminalTraits::CursorStyle::None:
      break;
  }
  bytes += kCursorShown;
  if (traits.cursorStyle != TerminalTraits::CursorStyle::LinuxConsole && !traits.vt220Only) {
    bytes += kMetaSendsEscapeRestore;
  }
  if (modes.keypadTransmit) bytes += kKeypadTransmitOff;
  if (modes.cursorColour) {
    switch (modes.cursorColourForm) {
      case TakeOverModes::CursorColourForm::Xterm:
        bytes += kCursorColourReset;
        break;
      case TakeOverModes::CursorColourForm::UrxvtStock:
        bytes += kUrxvtStockCursorColour;
        break;
      case TakeOverModes::CursorColourForm::Mlterm:
        bytes += kCursorColourReset;
        bytes += kMltermCursorColourReset;
        break;
    }
  }
  return bytes;
}

std::string EmergencyResetSequence(const TerminalTraits& traits, const TakeOverModes& modes) {
  std::string bytes(kCancelSequence);
  // Only here: kitty warns of the end of a synchronized update that never began.
  if (traits.synchronizedOutput) bytes += kSynchronizedOutputEnd;
  return bytes + ResetSequence(traits, modes);
}

}  // namespace halvoren
