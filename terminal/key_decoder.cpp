#include "terminal/key_decoder.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>

#include "terminal/cp437.hpp"
#include "terminal/pc_keys.hpp"

namespace halvoren {
namespace {

using pc_keys::NamedKey;

constexpr char kEscByte = 0x1B;
// A sequence longer than this is noise; its bytes are dropped up to its final byte.
constexpr std::size_t kLongestSequence = 64;

// What one key's worth of bytes means.
struct Decoded {
  enum class Kind : std::uint8_t { Nothing, Named, Character, Report, SettingReport };
  Kind kind = Kind::Nothing;
  NamedKey key{};
  KeyEvent plain{};  // Character: what the key gives alone
  int modifiers = 0;
  KeyDecoder::ModeReport report{};
  KeyDecoder::SettingReport setting{};
};

Decoded Nothing() {
  return {};
}
Decoded Named(NamedKey key, int modifiers = 0) {
  return {Decoded::Kind::Named, key, {}, modifiers, {}};
}
Decoded Character(KeyEvent plain, int modifiers = 0) {
  return {Decoded::Kind::Character, {}, plain, modifiers, {}};
}

// `consumed` bytes mean `decoded`; 0 bytes: the input so far is the start of something longer.
struct Step {
  std::size_t consumed = 0;
  Decoded decoded;
};

// A control sequence, CSI (ESC [) or SS3 (ESC O), split into its parts.
struct Sequence {
  enum class Scan : std::uint8_t { Complete, Incomplete, Malformed, Overlong };
  Scan scan = Scan::Incomplete;
  std::size_t length = 0;  // Complete and Malformed: the bytes it takes
  char introducer = 0;
  bool linuxFunctionKey = false;    // the Linux console's CSI [ A to CSI [ E
  char marker = 0;                  // a private marker such as '?' before the parameters
  std::array<int, 4> parameters{};  // -1: left empty
  int count = 0;
  bool unusual = false;  // more parameters or intermediates than any key uses
  char intermediate = 0;
  char final = 0;

  int Parameter(int index, int fallback) const {
    return index < count && parameters[index] >= 0 ? parameters[index] : fallback;
  }
  // The xterm modifier: CSI 1;m X, or the older single-parameter CSI m X.
  int Modifiers() const {
    if (count == 0 || count > 2) return 0;
    return pc_keys::ModifiersOfParameter(Parameter(count - 1, 1));
  }
  // The parameters a key ending in a letter sends: none, the modifier alone, or 1 and the
  // modifier. Anything else is a report (a cursor position report CSI row;column R is no F3).
  bool KeyParameters() const {
    if (count == 0) return true;
    if (count == 1) return IsModifier(Parameter(0, 1), 1);
    return count == 2 && Parameter(0, 1) == 1 && IsModifier(Parameter(1, -1), 2);
  }
  static bool IsModifier(int parameter, int lowest) {
    return parameter >= lowest && parameter <= kHighestModifier;
  }
  // 1 + Shift 1 + Alt 2 + Ctrl 4 + Meta 8.
  static constexpr int kHighestModifier = 16;
};

bool IsFinal(unsigned char c) {
  return c >= 0x40 && c <= 0x7E;
}

// `s` starts with ESC [ or ESC O.
Sequence ScanSequence(std::string_view s) {
  Sequence seq;
  seq.introducer = s[1];
  std::size_t i = 2;
  if (seq.introducer == '[' && i < s.size() && s[i] == '[') {
    if (s.size() < 4) return seq;
    seq.linuxFunctionKey = true;
    seq.final = s[3];
    seq.scan = IsFinal(s[3]) ? Sequence::Scan::Complete : Sequence::Scan::Malformed;
    seq.length = IsFinal(s[3]) ? 4 : 3;
    return seq;
  }
  if (seq.introducer == '[' && i < s.size() && s[i] >= '<' && s[i] <= '?') seq.marker = s[i++];
  bool started = false;
  bool inSubParameter = false;  // after ':', whose alternatives no key needs
  const auto finish = [&](Sequence::Scan scan, std::size_t length) {
    if (started) ++seq.count;
    seq.scan = scan;
    seq.length = length;
    return seq;
  };
  for (; i < s.size(); ++i) {
    // Decided at the same byte however the input was cut: past this, the sequence is noise.
    if (i >= kLongestSequence) return finish(Sequence::Scan::Overlong, i);
    const unsigned char c = s[i];
    if (c >= 0x30 && c <= 0x3F) {
      if (seq.intermediate != 0) seq.unusual = true;
      if (!started) {
        started = true;
        if (seq.count < static_cast<int>(seq.parameters.size())) seq.parameters[seq.count] = -1;
      }
      if (c == ';') {
        ++seq.count;
        inSubParameter = false;
        if (seq.count < static_cast<int>(seq.parameters.size())) {
          seq.parameters[seq.count] = -1;
        } else {
          seq.unusual = true;
        }
      } else if (c == ':') {
        inSubParameter = true;
      } else if (c <= '9' && !inSubParameter &&
                 seq.count < static_cast<int>(seq.parameters.size())) {
        int& value = seq.parameters[seq.count];
        value = value < 0 ? c - '0' : std::min(value * 10 + (c - '0'), 1'000'000);
      } else if (c > '9') {
        seq.unusual = true;
      }
    } else if (c >= 0x20 && c <= 0x2F) {
      // urxvt ends Shift+key with '$' after one number, an intermediate byte elsewhere (as in
      // the mode reports, CSI ? n;v $ y and CSI n;v $ y).
      if (c == '$' && seq.introducer == '[' && seq.marker == 0 && seq.intermediate == 0 &&
          seq.count == 0) {
        seq.final = '$';
        return finish(Sequence::Scan::Complete, i + 1);
      }
      if (seq.intermediate != 0) seq.unusual = true;
      seq.intermediate = static_cast<char>(c);
    } else if (IsFinal(c)) {
      seq.final = static_cast<char>(c);
      return finish(Sequence::Scan::Complete, i + 1);
    } else {
      return finish(Sequence::Scan::Malformed, i);  // a control byte cuts the sequence short
    }
  }
  return finish(Sequence::Scan::Incomplete, s.size());
}

// An X10 mouse report: CSI M and three bytes of button and position, any bytes at all.
bool IsX10MouseReport(const Sequence& seq) {
  return seq.introducer == '[' && !seq.linuxFunctionKey && seq.final == 'M' && seq.count == 0 &&
         seq.marker == 0 && seq.intermediate == 0 && seq.length == 3;
}
constexpr std::size_t kMouseReportBytes = 3;

// The keys ending in a letter, the same after CSI and SS3.
std::optional<NamedKey> LetterKey(char final) {
  switch (final) {
    case 'A':
      return NamedKey::Up;
    case 'B':
      return NamedKey::Down;
    case 'C':
      return NamedKey::Right;
    case 'D':
      return NamedKey::Left;
    case 'E':
      return NamedKey::Centre;
    case 'F':
      return NamedKey::End;
    case 'H':
      return NamedKey::Home;
    case 'P':
      return NamedKey::F1;
    case 'Q':
      return NamedKey::F2;
    case 'R':
      return NamedKey::F3;
    case 'S':
      return NamedKey::F4;
    default:
      return std::nullopt;
  }
}

// urxvt's modified arrows: lower case a to d (Shift after CSI, Ctrl after SS3).
std::optional<NamedKey> LowerCaseArrow(char final) {
  if (final < 'a' || final > 'd') return std::nullopt;
  return LetterKey(static_cast<char>(final - 'a' + 'A'));
}

// The numbers of the keys that end in '~' (or urxvt's '$', '^', '@').
struct TildeKey {
  int number;
  NamedKey key;
  int modifiers;
};
constexpr TildeKey kTildeKeys[] = {
    {1, NamedKey::Home, 0},
    {2, NamedKey::Ins, 0},
    {3, NamedKey::Del, 0},
    {4, NamedKey::End, 0},
    {5, NamedKey::PageUp, 0},
    {6, NamedKey::PageDown, 0},
    {7, NamedKey::Home, 0},
    {8, NamedKey::End, 0},
    {11, NamedKey::F1, 0},
    {12, NamedKey::F2, 0},
    {13, NamedKey::F3, 0},
    {14, NamedKey::F4, 0},
    {15, NamedKey::F5, 0},
    {17, NamedKey::F6, 0},
    {18, NamedKey::F7, 0},
    {19, NamedKey::F8, 0},
    {20, NamedKey::F9, 0},
    {21, NamedKey::F10, 0},
    {23, NamedKey::F11, 0},  // also urxvt's and the console's Shift+F1: read as F11
    {24, NamedKey::F12, 0},  // likewise Shift+F2
    {25, NamedKey::F3, pc_keys::kShift},
    {26, NamedKey::F4, pc_keys::kShift},
    {28, NamedKey::F5, pc_keys::kShift},
    {29, NamedKey::F6, pc_keys::kShift},
    {31, NamedKey::F7, pc_keys::kShift},
    {32, NamedKey::F8, pc_keys::kShift},
    {33, NamedKey::F9, pc_keys::kShift},
    {34, NamedKey::F10, pc_keys::kShift},
};

int UrxvtModifiers(char final) {
  switch (final) {
    case '$':
      return pc_keys::kShift;
    case '^':
      return pc_keys::kCtrl;
    case '@':
      return pc_keys::kCtrl | pc_keys::kShift;
    default:
      return 0;
  }
}

// modifyOtherKeys and the kitty protocol: a character by its code point, with modifiers.
Decoded OtherKey(int codePoint, int parameter) {
  const int modifiers = pc_keys::ModifiersOfParameter(parameter);
  if (codePoint == 8 || codePoint == 127) return Character(CharacterKey(8), modifiers);
  const auto code = UnicodeToCp437(static_cast<char32_t>(codePoint));
  if (codePoint < 0 || !code) return Nothing();
  return Character(CharacterKey(*code), modifiers);
}

Decoded InterpretSs3(const Sequence& seq) {
  if (seq.intermediate != 0 || seq.unusual || !seq.KeyParameters()) return Nothing();
  if (const auto key = LetterKey(seq.final)) return Named(*key, seq.Modifiers());
  if (const auto key = LowerCaseArrow(seq.final)) return Named(*key, pc_keys::kCtrl);
  // The application keypad.
  if (seq.final == 'M') return Character(CharacterKey(13), seq.Modifiers());
  if (seq.final == 'X') return Character(CharacterKey('='), seq.Modifiers());
  if (seq.final >= 'j' && seq.final <= 'y') {
    constexpr std::string_view kKeypad = "*+,-./0123456789";
    return Character(CharacterKey(static_cast<std::uint8_t>(kKeypad[seq.final - 'j'])),
                     seq.Modifiers());
  }
  return Nothing();
}

Decoded InterpretCsi(const Sequence& seq, const KeyDecoder::Options& options) {
  if (seq.linuxFunctionKey) {
    if (seq.final >= 'A' && seq.final <= 'E') return Named(pc_keys::FunctionKey(seq.final - '@'));
    return Nothing();
  }
  if (seq.marker == '?' && seq.intermediate == '$' && seq.final == 'y' && seq.count == 2) {
    Decoded report;
    report.kind = Decoded::Kind::Report;
    report.report = {seq.Parameter(0, 0), seq.Parameter(1, 0)};
    return report;
  }
  if (seq.marker != 0 || seq.intermediate != 0 || seq.unusual) return Nothing();
  // st without keypad-transmit mode: Del as CSI P, Ins as CSI 4 h. CSI P is the Linux
  // console's Pause key.
  if (seq.final == 'P' && seq.count == 0) {
    return options.linuxConsole ? Nothing() : Named(NamedKey::Del);
  }
  if (seq.final == 'h' && seq.count == 1 && seq.Parameter(0, 0) == 4) return Named(NamedKey::Ins);
  if (seq.final == 'G' && seq.count == 0) return Named(NamedKey::Centre);
  const bool letterKey = LetterKey(seq.final) || LowerCaseArrow(seq.final) || seq.final == 'Z';
  if (letterKey && !seq.KeyParameters()) return Nothing();
  if (const auto key = LetterKey(seq.final)) return Named(*key, seq.Modifiers());
  if (const auto key = LowerCaseArrow(seq.final)) return Named(*key, pc_keys::kShift);
  if (seq.final == 'Z') return Character(CharacterKey(9), pc_keys::kShift | seq.Modifiers());
  const int modifier = seq.Parameter(1, 1);
  if (!Sequence::IsModifier(modifier, 1)) return Nothing();
  if (seq.final == 'u' && seq.count >= 1 && seq.count <= 2) {
    return OtherKey(seq.Parameter(0, -1), modifier);
  }
  if (seq.final == '~' && seq.count == 3 && seq.Parameter(0, 0) == 27) {
    return OtherKey(seq.Parameter(2, -1), modifier);
  }
  const bool tilde = seq.final == '~' || UrxvtModifiers(seq.final) != 0;
  if (!tilde || seq.count < 1 || seq.count > 2) return Nothing();
  if (UrxvtModifiers(seq.final) != 0 && seq.count != 1) return Nothing();
  for (const TildeKey& key : kTildeKeys) {
    if (key.number == seq.Parameter(0, 0)) {
      return Named(key.key, key.modifiers | UrxvtModifiers(seq.final) |
                                pc_keys::ModifiersOfParameter(seq.Parameter(1, 1)));
    }
  }
  return Nothing();
}

Decoded Interpret(const Sequence& seq, const KeyDecoder::Options& options) {
  return seq.introducer == 'O' ? InterpretSs3(seq) : InterpretCsi(seq, options);
}

Decoded WithAlt(Decoded decoded) {
  decoded.modifiers |= pc_keys::kAlt;
  return decoded;
}

bool IsContinuation(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

}  // namespace

KeyDecoder::KeyDecoder(Options options) : options_(options) {}

void KeyDecoder::Feed(std::string_view bytes) {
  buffer_.append(bytes);
  Decode(false);
}

std::optional<KeyEvent> KeyDecoder::Next() {
  if (keys_.empty()) return std::nullopt;
  const KeyEvent key = keys_.front();
  keys_.pop_front();
  return key;
}

bool KeyDecoder::Waiting() const {
  return !buffer_.empty() || skip_ != Skip::None;
}

void KeyDecoder::Timeout() {
  Decode(true);
}

std::optional<KeyDecoder::SettingReport> ReadSettingReport(std::string_view body) {
  constexpr std::string_view kValid = "1$r";
  constexpr std::string_view kInvalid = "0$r";
  if (body.starts_with(kValid)) return KeyDecoder::SettingReport{true, std::string(body.substr(3))};
  if (body.starts_with(kInvalid)) return KeyDecoder::SettingReport{false, {}};
  return std::nullopt;
}

std::optional<KeyDecoder::SettingReport> KeyDecoder::TakeSettingReport() {
  if (settingReports_.empty()) return std::nullopt;
  SettingReport report = std::move(settingReports_.front());
  settingReports_.pop_front();
  return report;
}

std::optional<KeyDecoder::ModeReport> KeyDecoder::TakeModeReport() {
  if (modeReports_.empty()) return std::nullopt;
  const ModeReport report = modeReports_.front();
  modeReports_.pop_front();
  return report;
}

namespace {

// One key that does not start with ESC: a control byte, a character, or a UTF-8 sequence.
Step DecodeCharacter(std::string_view s, const KeyDecoder::Options& options, bool timedOut) {
  const auto byte = static_cast<unsigned char>(s[0]);
  if (byte == 0) return {1, Character(ExtendedKey(3))};  // Ctrl+2
  if (byte == options.eraseByte) return {1, Character(CharacterKey(8))};
  if (byte < 0x80 || !options.utf8) return {1, Character(CharacterKey(byte))};

  std::size_t length = 0;
  char32_t codePoint = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (byte >= 0xC2 && byte <= 0xDF) {
    length = 2;
    codePoint = byte & 0x1F;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    length = 3;
    codePoint = byte & 0x0F;
    if (byte == 0xE0) low = 0xA0;   // no overlong forms
    if (byte == 0xED) high = 0x9F;  // no surrogates
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    length = 4;
    codePoint = byte & 0x07;
    if (byte == 0xF0) low = 0x90;
    if (byte == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return {1, Nothing()};
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= s.size()) return {timedOut ? s.size() : 0, Nothing()};
    const auto next = static_cast<unsigned char>(s[i]);
    if (!IsContinuation(next) || (i == 1 && (next < low || next > high))) return {i, Nothing()};
    codePoint = (codePoint << 6) | (next & 0x3F);
  }
  const auto code = UnicodeToCp437(codePoint);
  return {length, code ? Character(CharacterKey(*code)) : Nothing()};
}

using Skip = KeyDecoder::Skip;

constexpr char kBel = 0x07;
constexpr char kCan = 0x18;  // cancels a sequence or string
constexpr char kSub = 0x1A;  // likewise

// The introducers of the strings a terminal may send: OSC, DCS, SOS, PM and APC.
bool IsStringIntroducer(char c) {
  return c == ']' || c == 'P' || c == 'X' || c == '^' || c == '_';
}

// Where a string that began before `from` ends: just after BEL or ST (ESC \\); none when its
// end is not there yet (among the first `most` bytes). A string being dropped also ends at CAN or
// SUB, which cancel it, and just before any other ESC, which cuts it short and begins what
// follows. A string still held as a candidate is no string if anything but BEL or ST ends it.
enum class StringEnding { Found, NotYet, NoString };
struct StringScan {
  StringEnding ending;
  std::size_t length = 0;  // Found: the bytes up to and with the terminator
};

StringScan ScanString(std::string_view s, std::size_t from, std::size_t most, bool dropping) {
  for (std::size_t i = from; i < s.size() && i < most; ++i) {
    const char c = s[i];
    if (c == kBel) return {StringEnding::Found, i + 1};
    if (dropping && (c == kCan || c == kSub)) return {StringEnding::Found, i + 1};
    if (c != kEscByte) continue;
    if (i + 1 == s.size()) return {StringEnding::NotYet};  // ST's second byte may follow
    if (s[i + 1] == '\\') return {StringEnding::Found, i + 2};
    return dropping ? StringScan{StringEnding::Found, i} : StringScan{StringEnding::NoString};
  }
  return {StringEnding::NotYet};
}

// ESC and a string introducer: a string that a terminal sent whole, swallowed; or, where its
// end does not come before the wait runs out or something else ends it, Alt with the
// introducer, typed, and what follows it. A string longer than any answer worth the wait is
// dropped up to its end, however long.
Step DecodeString(std::string_view s, bool timedOut, Skip& skip) {
  const Step typed{2, WithAlt(Character(CharacterKey(static_cast<std::uint8_t>(s[1]))))};
  const StringScan scan = ScanString(s, 2, kLongestSequence, false);
  if (scan.ending == StringEnding::Found) {
    const std::size_t terminator = s[scan.length - 1] == kBel ? 1 : 2;
    const auto setting =
        s[1] == 'P' ? ReadSettingReport(s.substr(2, scan.length - 2 - terminator)) : std::nullopt;
    if (!setting) return {scan.length, Nothing()};
    Decoded answer;
    answer.kind = Decoded::Kind::SettingReport;
    answer.setting = *setting;
    return {scan.length, answer};
  }
  if (scan.ending == StringEnding::NoString) return typed;
  // Only once the byte after the candidate's last is there: an ESC last among them may be ST's.
  if (s.size() > kLongestSequence) {
    skip = Skip::StringRest;
    return {kLongestSequence, Nothing()};
  }
  return timedOut ? typed : Step{0, Nothing()};
}

// A control sequence after ESC (or after ESC ESC, `prefix` 1, where it is Alt with the key).
Step DecodeSequence(std::string_view s, std::size_t prefix, const KeyDecoder::Options& options,
                    bool timedOut, Skip& skip) {
  const Step wait{0, Nothing()};
  const Sequence seq = ScanSequence(s.substr(prefix));
  switch (seq.scan) {
    case Sequence::Scan::Complete: {
      if (IsX10MouseReport(seq)) {
        const std::size_t whole = prefix + seq.length + kMouseReportBytes;
        if (s.size() >= whole) return {whole, Nothing()};
        return timedOut ? Step{s.size(), Nothing()} : wait;
      }
      const Decoded key = Interpret(seq, options);
      return {prefix + seq.length, prefix > 0 ? WithAlt(key) : key};
    }
    case Sequence::Scan::Malformed:
      return {prefix + seq.length, Nothing()};
    case Sequence::Scan::Overlong:
      skip = Skip::SequenceRest;
      return {prefix + seq.length, Nothing()};
    case Sequence::Scan::Incomplete:
      break;
  }
  if (!timedOut) return wait;
  // Nothing came after ESC [ or ESC O: the user typed Alt with that character.
  if (prefix == 0 && s.size() == 2) {
    return {2, WithAlt(Character(CharacterKey(static_cast<std::uint8_t>(s[1]))))};
  }
  return {s.size(), Nothing()};
}

// Input that starts with ESC: a control sequence, a string, Alt with a key, or the Esc key.
Step DecodeEscape(std::string_view s, const KeyDecoder::Options& options, bool timedOut,
                  Skip& skip) {
  const Step esc{1, Character(CharacterKey(27))};
  const Step wait{0, Nothing()};
  if (s.size() == 1) return timedOut ? esc : wait;
  if (s[1] == '[' || s[1] == 'O') return DecodeSequence(s, 0, options, timedOut, skip);
  if (IsStringIntroducer(s[1])) return DecodeString(s, timedOut, skip);
  if (s[1] == kEscByte) {
    // ESC before a whole key sequence is Alt with that key; otherwise the first ESC is Esc.
    if (s.size() == 2) return timedOut ? esc : wait;
    if (s[2] != '[' && s[2] != 'O') return esc;
    // An overlong sequence is noise whatever came before it, not an Esc.
    const Sequence::Scan scan = ScanSequence(s.substr(1)).scan;
    if (scan == Sequence::Scan::Incomplete && !timedOut) return wait;
    if (scan == Sequence::Scan::Complete || scan == Sequence::Scan::Overlong) {
      return DecodeSequence(s, 1, options, timedOut, skip);
    }
    return esc;
  }
  const Step key = DecodeCharacter(s.substr(1), options, timedOut);
  if (key.consumed == 0) return wait;
  return {1 + key.consumed, WithAlt(key.decoded)};
}

// Drops the rest of an overlong sequence or string; the bytes it took.
std::size_t SkipRest(std::string_view s, bool timedOut, Skip& skip) {
  if (skip == Skip::SequenceRest) {
    std::size_t i = 0;
    while (i < s.size() && static_cast<unsigned char>(s[i]) >= 0x20 &&
           static_cast<unsigned char>(s[i]) <= 0x3F) {
      ++i;
    }
    if (i == s.size()) return i;  // more may follow
    skip = Skip::None;
    return IsFinal(static_cast<unsigned char>(s[i])) ? i + 1 : i;
  }
  const StringScan scan = ScanString(s, 0, s.size(), true);
  if (scan.ending == StringEnding::Found) {
    skip = Skip::None;
    return scan.length;
  }
  // No end yet: all of it goes, but for an ESC at the very end, which may begin ST.
  if (!s.empty() && s.back() == kEscByte && !timedOut) return s.size() - 1;
  return s.size();
}

}  // namespace

void KeyDecoder::Decode(bool timedOut) {
  std::size_t at = 0;
  while (at < buffer_.size()) {
    const std::string_view rest = std::string_view(buffer_).substr(at);
    if (skip_ != Skip::None) {
      const std::size_t skipped = SkipRest(rest, timedOut, skip_);
      at += skipped;
      if (skipped == 0 && skip_ != Skip::None) break;  // an ESC that may begin ST waits
      continue;
    }
    const Step step = rest[0] == kEscByte ? DecodeEscape(rest, options_, timedOut, skip_)
                                          : DecodeCharacter(rest, options_, timedOut);
    if (step.consumed == 0) break;
    at += step.consumed;
    const Decoded& decoded = step.decoded;
    switch (decoded.kind) {
      case Decoded::Kind::Nothing:
        break;
      case Decoded::Kind::Named:
        keys_.push_back(pc_keys::NamedKeyEvent(decoded.key, decoded.modifiers));
        break;
      case Decoded::Kind::Character:
        keys_.push_back(pc_keys::CharacterKeyEvent(decoded.plain, decoded.modifiers));
        break;
      case Decoded::Kind::Report:
        modeReports_.push_back(decoded.report);
        break;
      case Decoded::Kind::SettingReport:
        settingReports_.push_back(decoded.setting);
        break;
    }
  }
  buffer_.erase(0, at);
  if (timedOut) skip_ = Skip::None;
}

}  // namespace halvoren
