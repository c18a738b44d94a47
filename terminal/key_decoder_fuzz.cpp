// libFuzzer target: the decoder gives the same keys (and the same mode reports) however the
// bytes are cut into pieces: decoded whole, byte by byte, and in pieces of lengths drawn from
// the input itself; and as many of the keys before the wait for the rest of a sequence runs
// out. A decoder still waiting at the end is told that the wait ran out, and waits no more.
//
// Bytes: the options (bit 0: the erase character is BS, not DEL; bit 1: not UTF-8; bit 2: the
// Linux console), a seed for the cuts, then the terminal's bytes.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "terminal/key_decoder.hpp"

namespace {

using halvoren::KeyDecoder;
using halvoren::KeyEvent;

struct Outcome {
  std::vector<KeyEvent> keys;
  std::vector<KeyDecoder::ModeReport> reports;
  std::vector<KeyDecoder::SettingReport> settings;
  std::size_t keysBeforeTheTimeout = 0;
  bool stillWaiting = false;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

void Take(KeyDecoder& decoder, Outcome& outcome) {
  while (const auto key = decoder.Next()) outcome.keys.push_back(*key);
  while (const auto report = decoder.TakeModeReport()) outcome.reports.push_back(*report);
  while (auto setting = decoder.TakeSettingReport())
    outcome.settings.push_back(std::move(*setting));
}

Outcome Decode(const std::vector<std::string_view>& pieces, KeyDecoder::Options options) {
  KeyDecoder decoder(options);
  Outcome outcome;
  for (std::string_view piece : pieces) {
    decoder.Feed(piece);
    Take(decoder, outcome);
  }
  outcome.keysBeforeTheTimeout = outcome.keys.size();
  if (decoder.Waiting()) decoder.Timeout();
  Take(decoder, outcome);
  outcome.stillWaiting = decoder.Waiting();
  return outcome;
}

std::string Describe(const Outcome& outcome) {
  std::string text;
  for (const KeyEvent& key : outcome.keys) {
    text += (key.kind == KeyEvent::Kind::Extended ? "X" : "C") + std::to_string(key.code) + " ";
  }
  for (const auto& report : outcome.reports) {
    text += "mode " + std::to_string(report.mode) + "=" + std::to_string(report.value) + " ";
  }
  text += "(" + std::to_string(outcome.keysBeforeTheTimeout) + " keys before the timeout)";
  return text + (outcome.stillWaiting ? " (still waiting)" : "");
}

[[noreturn]] void Differ(const char* how, const Outcome& whole, const Outcome& other) {
  std::fprintf(stderr, "decoded whole:  %s\ndecoded %s: %s\n", Describe(whole).c_str(), how,
               Describe(other).c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  KeyDecoder::Options options;
  options.eraseByte = (data[0] & 1) ? 0x08 : 0x7F;
  options.utf8 = (data[0] & 2) == 0;
  options.linuxConsole = (data[0] & 4) != 0;
  std::minstd_rand cuts(data[1] + 1u);
  const std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);

  const Outcome whole = Decode({bytes}, options);
  if (whole.stillWaiting) Differ("whole", whole, whole);

  std::vector<std::string_view> single;
  for (std::size_t i = 0; i < bytes.size(); ++i) single.push_back(bytes.substr(i, 1));
  const Outcome byteByByte = Decode(single, options);
  if (!(byteByByte == whole)) Differ("byte by byte", whole, byteByByte);

  // Pieces of 1 to 80 bytes: across the longest sequence the decoder holds, too.
  std::vector<std::string_view> pieces;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t length = std::uniform_int_distribution<std::size_t>(1, 80)(cuts);
    pieces.push_back(bytes.substr(at, length));
    at += length;
  }
  const Outcome inPieces = Decode(pieces, options);
  if (!(inPieces == whole)) Differ("in pieces", whole, inPieces);
  return 0;
}
