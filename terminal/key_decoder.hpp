#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "console/console_backend.hpp"

namespace halvoren {

// Turns the bytes a terminal sends into PC keys. Pure: bytes in, keys out; the caller tells it
// when the wait for the rest of a sequence has run out. The keys do not depend on how the bytes
// were cut into pieces. What a terminal sends that no key sends (mouse reports, cursor position
// reports, OSC, DCS, APC, PM and SOS strings, answers to queries) is swallowed whole.
class KeyDecoder {
 public:
  struct Options {
    std::uint8_t eraseByte = 0x7F;  // the terminal's erase character: reads as Backspace (8)
    bool utf8 = true;               // input characters are UTF-8, else code page 437 bytes
    bool linuxConsole = false;      // CSI P is the console's Pause key, not st's Del
  };
  // What is being dropped up to its end, across pieces of input.
  enum class Skip : std::uint8_t {
    None,
    SequenceRest,  // an overlong control sequence, up to its final byte
    StringRest,    // an overlong string, up to its terminator
  };
  // A terminal's answer to a mode query (DECRQM): `value` 1 or 3 set, 2 or 4 reset, 0 unknown.
  struct ModeReport {
    int mode = 0;
    int value = 0;
    friend bool operator==(const ModeReport&, const ModeReport&) = default;
  };
  // A terminal's answer to a setting query (DECRQSS): whether it knew the setting, and the
  // setting as the sequence that sets it, without its CSI ("2 q" for a steady block cursor).
  struct SettingReport {
    bool valid = false;
    std::string setting;
    friend bool operator==(const SettingReport&, const SettingReport&) = default;
  };

  KeyDecoder() : KeyDecoder(Options{}) {}
  explicit KeyDecoder(Options options);

  // Takes bytes as they were read.
  void Feed(std::string_view bytes);
  // The next complete key, if any.
  std::optional<KeyEvent> Next();
  // An incomplete sequence (a lone Esc, say) waits for more bytes.
  bool Waiting() const;
  // The wait for more bytes ran out: a lone Esc becomes the Esc key, a cut sequence is dropped.
  void Timeout();
  // The oldest mode report that arrived among the keys, if any.
  std::optional<ModeReport> TakeModeReport();
  // The oldest setting report that arrived among the keys, if any.
  std::optional<SettingReport> TakeSettingReport();

 private:
  void Decode(bool timedOut);

  Options options_;
  std::string buffer_;
  Skip skip_ = Skip::None;
  std::deque<KeyEvent> keys_;
  std::deque<ModeReport> modeReports_;
  std::deque<SettingReport> settingReports_;
};

// The setting report that a DCS string's body (between ESC P and its terminator) holds:
// "1$r" and the setting when the terminal knew it, "0$r" when not; none for any other string.
std::optional<KeyDecoder::SettingReport> ReadSettingReport(std::string_view body);

}  // namespace halvoren
