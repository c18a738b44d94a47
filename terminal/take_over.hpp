#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "terminal/key_decoder.hpp"
#include "terminal/renderer.hpp"

namespace halvoren {

// Whether the locale that LC_ALL, LC_CTYPE and LANG name (the first of them set and not empty,
// in this order) has UTF-8 for its characters: its name's codeset, between the "." and any
// "@", is UTF-8 (as "UTF-8" or "utf8", in either case). Read from the names, as tmux does,
// and not by loading the locale, which a program that uses nothing else of it need not pay
// for; a name without a codeset is not UTF-8, as it is not in the C library's own locales.
bool LocaleNamesUtf8(const char* lcAll, const char* lcCtype, const char* lang);

// What the terminal named by TERM can do, with glyphs as UTF-8 or not. COLORTERM (none where
// unset) says whether it takes colours as red, green and blue.
TerminalTraits TraitsForTerm(std::string_view term, bool utf8, const char* colorterm = nullptr);

// What the take-over asks of the terminal named by TERM beyond what the renderer needs.
struct TakeOverModes {
  // st sends Ins and Del in their usual forms only in keypad-transmit mode. Nowhere else: urxvt,
  // mlterm and the Linux console then send the numeric keypad's own codes for its cursor and
  // editing keys whatever Num Lock says, and those read as digits.
  bool keypadTransmit = false;
  // The cursor in a colour that shows on blue (OSC 12), reset at the end (OSC 112): the stock
  // cursor colour of xterm, urxvt and tmux is black. Not on the Linux console or under screen,
  // which do not know it, nor in st, whose grey cursor shows and which cannot reset it.
  bool cursorColour = false;
  // How the terminal takes that colour: urxvt knows no reset, nor tells its colour, and gets its
  // stock black back; mlterm takes the block's colour only through its own configuration
  // sequence (OSC 5379), and empties it at the end.
  enum class CursorColourForm : std::uint8_t { Xterm, UrxvtStock, Mlterm };
  CursorColourForm cursorColourForm = CursorColourForm::Xterm;
  // The cursor shape (DECSCUSR) that the hand-back puts back: the one the terminal said it had
  // at the take-over, else its default. urxvt knows no default shape (its 0 blinks) and never
  // answers: its stock steady block.
  int cursorShapeAtHandBack = 0;
};
TakeOverModes TakeOverModesForTerm(std::string_view term);

// How the decoder reads the keys of a terminal with these traits whose erase character is
// `eraseByte` (none: a stream, or a terminal without one, gets the usual DEL).
KeyDecoder::Options DecoderOptionsFor(const TerminalTraits& traits,
                                      std::optional<std::uint8_t> eraseByte);

// The bytes that prepare the terminal once at the start (and again after a resume). Mouse
// reports that an earlier program left switched on are switched off, and stay off. The start
// asks whether the terminal knows synchronized output and, where it has DECSCUSR, which cursor
// shape it shows.
std::string SetupSequence(const TerminalTraits& traits, bool askTheTerminal,
                          const TakeOverModes& modes = {});
// Whether the terminal's answer to that question says it knows synchronized output.
bool SaysSynchronizedOutputIsKnown(const KeyDecoder::ModeReport& report);
// The cursor shape (DECSCUSR 0 to 6) that the terminal's answer names; none when the answer is
// about something else or says the terminal did not know.
std::optional<int> CursorShapeReported(const KeyDecoder::SettingReport& report);

// The bytes that hand the terminal back: colours, autowrap, cursor shape and visibility, and
// the modes the setup changed. The cursor stays where the last update left it; every update
// ended its synchronized output itself.
std::string ResetSequence(const TerminalTraits& traits, const TakeOverModes& modes = {});
// The reset as a signal handler sends it, in the middle of whatever the program was writing:
// it first cancels a sequence that the signal cut, so that the reset is read whole, and ends a
// synchronized update that the signal cut short.
std::string EmergencyResetSequence(const TerminalTraits& traits, const TakeOverModes& modes = {});

}  // namespace halvoren
