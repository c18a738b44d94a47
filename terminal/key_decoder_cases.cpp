#include "terminal/key_decoder_cases.hpp"

namespace halvoren::testing {
namespace {

using namespace std::string_literals;

constexpr KeyEvent Ext(int scan) {
  return ExtendedKey(static_cast<std::uint8_t>(scan));
}
constexpr KeyEvent Chr(int code) {
  return CharacterKey(static_cast<std::uint8_t>(code));
}

constexpr KeyDecoder::Options kEraseIsBs{0x08, true};
constexpr KeyDecoder::Options kNot8bitClean{0x7F, false};
constexpr KeyDecoder::Options kLinuxConsole{0x7F, true, true};

// Grouped by terminal and by kind; a decoder still waiting at the end of a case is told that the
// wait ran out.
const std::vector<DecoderCase> kCases = {
    // xterm, and the emulators, tmux and screen that follow it: F-keys in SS3 and CSI forms.
    {"\x1bOP", {Ext(59)}},
    {"\x1bOQ", {Ext(60)}},
    {"\x1bOR", {Ext(61)}},
    {"\x1bOS", {Ext(62)}},
    {"\x1b[15~\x1b[17~\x1b[18~\x1b[19~", {Ext(63), Ext(64), Ext(65), Ext(66)}},
    {"\x1b[20~\x1b[21~\x1b[23~\x1b[24~", {Ext(67), Ext(68), Ext(133), Ext(134)}},
    // Cursor and editing keys, with DECCKM off and on.
    {"\x1b[A\x1b[B\x1b[C\x1b[D", {Ext(72), Ext(80), Ext(77), Ext(75)}},
    {"\x1bOA\x1bOB\x1bOC\x1bOD", {Ext(72), Ext(80), Ext(77), Ext(75)}},
    {"\x1b[H\x1b[F\x1bOH\x1bOF", {Ext(71), Ext(79), Ext(71), Ext(79)}},
    {"\x1b[E\x1bOE", {Ext(76), Ext(76)}},
    {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {Ext(82), Ext(83), Ext(73), Ext(81)}},
    {"\x1b[Z", {Ext(15)}},
    // xterm's modifier parameter, on letter keys and tilde keys.
    {"\x1b[1;2P\x1b[1;5P\x1b[1;3P", {Ext(84), Ext(94), Ext(104)}},
    {"\x1b[15;2~\x1b[24;5~\x1b[23;3~\x1b[24;2~", {Ext(88), Ext(138), Ext(139), Ext(136)}},
    {"\x1b[24;3~\x1b[23;5~\x1b[23;2~", {Ext(140), Ext(137), Ext(135)}},
    {"\x1b[1;7P\x1b[1;6Q\x1b[1;8S", {Ext(104), Ext(95), Ext(107)}},  // Alt > Ctrl > Shift
    {"\x1b[1;9R\x1b[1;10R", {Ext(106), Ext(106)}},                   // Meta reads as Alt
    {"\x1b[1;5D\x1b[1;5C\x1b[1;5A\x1b[1;5B", {Ext(115), Ext(116), Ext(141), Ext(145)}},
    {"\x1b[1;5H\x1b[1;5F\x1b[5;5~\x1b[6;5~", {Ext(119), Ext(117), Ext(132), Ext(118)}},
    {"\x1b[2;5~\x1b[3;5~\x1b[1;5E", {Ext(146), Ext(147), Ext(143)}},
    {"\x1b[1;3D\x1b[1;3A\x1b[5;3~\x1b[3;3~", {Ext(155), Ext(152), Ext(153), Ext(163)}},
    {"\x1b[1;2A\x1b[1;2H\x1b[2;2~\x1b[1;3E", {Ext(72), Ext(71), Ext(82), Ext(76)}},
    {"\x1b[1;2Z", {Ext(15)}},
    // The older single-parameter forms.
    {"\x1b[5D\x1bO5P\x1bO2R\x1b[2P", {Ext(115), Ext(94), Ext(86), Ext(84)}},
    // urxvt.
    {"\x1b[11~\x1b[12~\x1b[13~\x1b[14~", {Ext(59), Ext(60), Ext(61), Ext(62)}},
    {"\x1b[7~\x1b[8~", {Ext(71), Ext(79)}},
    {"\x1b[25~\x1b[26~\x1b[28~\x1b[34~", {Ext(86), Ext(87), Ext(88), Ext(93)}},
    {"\x1b[23$\x1b[24$\x1b[3$\x1b[7$", {Ext(135), Ext(136), Ext(83), Ext(71)}},
    {"\x1b[11^\x1b[21^\x1b[24^\x1b[25^", {Ext(94), Ext(103), Ext(138), Ext(96)}},
    {"\x1b[23@\x1b[24@", {Ext(137), Ext(138)}},
    {"\x1b[7^\x1b[8^\x1b[5^\x1b[6^\x1b[2^", {Ext(119), Ext(117), Ext(132), Ext(118), Ext(146)}},
    {"\x1b[a\x1b[d", {Ext(72), Ext(75)}},
    {"\x1bOa\x1bOb\x1bOc\x1bOd", {Ext(141), Ext(145), Ext(116), Ext(115)}},
    {"\x1b\x1b[A\x1b\x1b[11~\x1b\x1b[2~", {Ext(152), Ext(104), Ext(162)}},
    {"\x1b[23$y", {Ext(135), Chr('y')}},
    // st without keypad-transmit mode: Del and Ins.
    {"\x1b[P\x1b[4h", {Ext(83), Ext(82)}},
    // The Linux console.
    {"\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", {Ext(59), Ext(60), Ext(61), Ext(62), Ext(63)}},
    {"\x1b[1~\x1b[4~\x1b[G", {Ext(71), Ext(79), Ext(76)}},
    {"\x1b[P", {}, kLinuxConsole},  // Pause
    {"\x1b[[Z\x1b[[1", {Chr('1')}},
    // The application keypad.
    {"\x1bOM\x1bOp\x1bOy\x1bOk\x1bOX", {Chr(13), Chr('0'), Chr('9'), Chr('+'), Chr('=')}},
    // Control bytes and characters.
    {"a~ Z", {Chr('a'), Chr('~'), Chr(' '), Chr('Z')}},
    {"\r\t\n\x03\x19\x1c\x1f", {Chr(13), Chr(9), Chr(10), Chr(3), Chr(25), Chr(28), Chr(31)}},
    {"\x7f\x08"s + '\0', {Chr(8), Chr(8), Ext(3)}},
    {"\x7f\x08", {Chr(127), Chr(8)}, kEraseIsBs},
    // UTF-8, and what has no code page 437 code or is not UTF-8 at all.
    {"\xc3\xa9\xe2\x95\x94\xce\xb2\xe2\x96\xb6", {Chr(0x82), Chr(0xC9), Chr(0xE1), Chr(0x10)}},
    {"\xe2\x82\xac\xf0\x9f\x98\x80x", {Chr('x')}},
    {"\x80\xbfx\xc3y\xe0\x80\x80z\xed\xa0\x80!", {Chr('x'), Chr('y'), Chr('z'), Chr('!')}},
    {"\xc0\xaf\xf5\x80\x80\x80.", {Chr('.')}},
    {"\xe2\x95", {}},  // cut off, then the wait ran out
    // Bytes 128 to 255 are code page 437 codes where the terminal is not UTF-8.
    {"\x82\xc9\xff\x1b\x82", {Chr(0x82), Chr(0xC9), Chr(0xFF), Chr(0x82)}, kNot8bitClean},
    // Alt as ESC before a character.
    {"\x1bx\x1bX\x1bq\x1bm\x1b"
     "A",
     {Ext(45), Ext(45), Ext(16), Ext(50), Ext(30)}},
    {"\x1b\x31\x1b\x30\x1b-\x1b=\x1b!", {Ext(120), Ext(129), Ext(130), Ext(131), Ext(120)}},
    {"\x1b\r\x1b\x7f\x1b\t\x1b\x01", {Ext(28), Ext(14), Ext(165), Ext(30)}},
    {"\x1b \x1b,\x1b;\x1b\xc3\xa9", {Chr(' '), Ext(51), Ext(39), Chr(0x82)}},
    {"\x1b"s + '\0', {Ext(121)}},
    // Alt as ESC before a whole key sequence.
    {"\x1b\x1bOP\x1b\x1b[1;5D\x1b\x1b[Z", {Ext(104), Ext(155), Ext(165)}},
    {"\x1b\x1b[E\x1b\x1b[1;2A", {Ext(76), Ext(152)}},
    // Esc itself, and what a timeout makes of a cut sequence.
    {"\x1b", {Chr(27)}},
    {"\x1b\x1b", {Chr(27), Chr(27)}},
    {"\x1b\x1bx", {Chr(27), Ext(45)}},
    {"\x1b\x1b\x1b[B", {Chr(27), Ext(160)}},
    {"\x1b[", {Ext(26)}},
    {"\x1bO", {Ext(24)}},
    {"\x1b[1;5", {}},
    {"\x1b\x1b[1;", {Chr(27)}},
    // Unknown and malformed sequences vanish whole, and what follows them is kept.
    {"\x1b[?1;2c\x1b[>0;95;0c\x1b[200~\x1b[201~", {}},
    {"\x1b[99~a\x1b[1;5Xb\x1b[2 qc\x1bOzd", {Chr('a'), Chr('b'), Chr('c'), Chr('d')}},
    {"\x1b[1;2;3;4;5;6A\x1b[?25hx", {Chr('x')}},
    {"\x1b[1;\r\x1b[1\x1b[A", {Chr(13), Ext(72)}},
    // A sequence is a key up to 64 bytes long, however its digits are written.
    {"\x1b[" + std::string(56, '0') + "1;5D", {Ext(115)}},
    {"\x1b[" + std::string(100, '1') + "~q", {Chr('q')}},
    {"\x1b[" + std::string(100, ';') + "\x1b[Cq", {Ext(77), Chr('q')}},
    // modifyOtherKeys and the kitty keyboard protocol.
    {"\x1b[27;5;97~\x1b[27;3;97~\x1b[27;2;9~\x1b[27;5;13~", {Chr(1), Ext(30), Ext(15), Chr(10)}},
    {"\x1b[97;5u\x1b[13u\x1b[97:65;2u\x1b[27;1;233~", {Chr(1), Chr(13), Chr('A'), Chr(0x82)}},
    {"\x1b[27;5;50~\x1b[127;5u\x1b[57399u", {Ext(3), Chr(127)}},
    // A terminal's answer to a mode query is no key, nor one to a setting query.
    {"\x1b[?2026;2$yq", {Chr('q')}},
    {"\x1bP1$r2 q\x1b\\a\x1bP0$r\x1b\\b\x1bP1$r4 q\x07"
     "c",
     {Chr('a'), Chr('b'), Chr('c')}},
    // Reports nobody asked for: mouse reports (X10 with any three bytes, SGR, urxvt), cursor
    // position reports (no F3 with modifiers), a mode report in the ANSI form.
    {"\x1b[M !!x\x1b[M\x20\xff\x80y\x1b[M\x1b\x1b\x1bz", {Chr('x'), Chr('y'), Chr('z')}},
    {"\x1b[<0;12;40M\x1b[<0;12;40m\x1b[32;12;40Mz", {Chr('z')}},
    {"\x1b[12;40R\x1b[1;40R\x1b[5;1R\x1b[1;1Rz\x1b[1;5R", {Chr('z'), Ext(96)}},
    {"\x1b[4;2$yq", {Chr('q')}},
    // Strings: OSC, DCS, APC, PM, SOS, ended by BEL or ST, swallowed whole however long.
    {"\x1b]0;title\x07"
     "a\x1b]11;rgb:0000/0000/aaaa\x1b\\b",
     {Chr('a'), Chr('b')}},
    {"\x1bP1$r0m\x1b\\c\x1b_Gi=1;OK\x1b\\d\x1b^pm\x1b\\e\x1bXsos\x1b\\f",
     {Chr('c'), Chr('d'), Chr('e'), Chr('f')}},
    {"\x1b]52;c;" + std::string(300, 'A') + "\x07q\x1bP" + std::string(300, 'B') + "\x1b\\r",
     {Chr('q'), Chr('r')}},
    // An overlong string also ends at CAN or SUB, and at an ESC that begins something else.
    {"\x1b]" + std::string(100, 'x') + "\x18q\x1b_" + std::string(100, 'y') + "\x1b[Ar",
     {Chr('q'), Ext(72), Chr('r')}},
    // A string introducer with no end is Alt with that key, typed, and the keys after it.
    {"\x1b]", {Ext(27)}},
    {"\x1bXa", {Ext(45), Chr('a')}},
    {"\x1b]a\x1b[A", {Ext(27), Chr('a'), Ext(72)}},
    // The longest string held before it counts as overlong: an ESC last in it may be ST's.
    {"\x1b]" + std::string(61, 'x') + "\x1b\\q", {Chr('q')}},
    {"\x1b]" + std::string(62, 'x') + "\x1b\\q", {Chr('q')}},
    // An overlong sequence is no key however it ends, and no Esc after an ESC either; a control
    // byte cuts it short and counts.
    {"\x1b[" + std::string(70, '1') + "\rq", {Chr(13), Chr('q')}},
    {"\x1b[" + std::string(70, '0') + "1;5Dq", {Chr('q')}},
    {"\x1b\x1b[" + std::string(70, '1') + "~q", {Chr('q')}},
};

}  // namespace

const std::vector<DecoderCase>& DecoderCases() {
  return kCases;
}

}  // namespace halvoren::testing
