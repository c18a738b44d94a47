#include "terminal/key_decoder.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "terminal/key_decoder_cases.hpp"
#include "tests/support/printable_bytes.hpp"

namespace halvoren {

void PrintTo(const KeyEvent& key, std::ostream* out) {
  *out << (key.kind == KeyEvent::Kind::Extended ? "Ext " : "Char ") << int{key.code};
}

namespace {

using Keys = std::vector<KeyEvent>;
using testing::DecoderCase;
using testing::DecoderCases;

constexpr KeyEvent Ext(int scan) {
  return ExtendedKey(static_cast<std::uint8_t>(scan));
}
constexpr KeyEvent Chr(int code) {
  return CharacterKey(static_cast<std::uint8_t>(code));
}

Keys Drain(KeyDecoder& decoder) {
  Keys keys;
  while (auto key = decoder.Next()) keys.push_back(*key);
  return keys;
}

// The keys of some pieces of input, and how many of them came before the wait ran out.
struct Decoding {
  Keys keys;
  std::size_t beforeTheTimeout = 0;
};

// Feeds the pieces in turn, then lets the wait run out if the decoder is still waiting.
Decoding Decode(const std::vector<std::string>& pieces, KeyDecoder::Options options) {
  KeyDecoder decoder(options);
  Decoding decoding;
  for (const std::string& piece : pieces) {
    decoder.Feed(piece);
    for (KeyEvent key : Drain(decoder)) decoding.keys.push_back(key);
  }
  decoding.beforeTheTimeout = decoding.keys.size();
  if (decoder.Waiting()) decoder.Timeout();
  for (KeyEvent key : Drain(decoder)) decoding.keys.push_back(key);
  EXPECT_FALSE(decoder.Waiting());
  return decoding;
}

using testing::Printable;

// Every case is decoded in one piece, in two pieces split at every place, and byte by byte; a
// decoder still waiting at the end is told that the wait ran out. However the input was cut, the
// same keys come, and as many of them before the wait runs out.
TEST(KeyDecoder, TableInOnePiece) {
  for (const DecoderCase& row : DecoderCases()) {
    EXPECT_EQ(Decode({row.bytes}, row.options).keys, row.keys) << Printable(row.bytes);
  }
}

TEST(KeyDecoder, TableSplitAnywhere) {
  for (const DecoderCase& row : DecoderCases()) {
    const Decoding whole = Decode({row.bytes}, row.options);
    for (std::size_t cut = 1; cut < row.bytes.size(); ++cut) {
      const Decoding split = Decode({row.bytes.substr(0, cut), row.bytes.substr(cut)}, row.options);
      EXPECT_EQ(split.keys, row.keys) << Printable(row.bytes) << " cut after " << cut;
      EXPECT_EQ(split.beforeTheTimeout, whole.beforeTheTimeout)
          << Printable(row.bytes) << " cut after " << cut;
    }
  }
}

TEST(KeyDecoder, TableByteByByte) {
  for (const DecoderCase& row : DecoderCases()) {
    std::vector<std::string> bytes;
    for (char c : row.bytes) bytes.emplace_back(1, c);
    const Decoding single = Decode(bytes, row.options);
    EXPECT_EQ(single.keys, row.keys) << Printable(row.bytes);
    EXPECT_EQ(single.beforeTheTimeout, Decode({row.bytes}, row.options).beforeTheTimeout)
        << Printable(row.bytes);
  }
}

TEST(KeyDecoder, LoneEscWaitsForTheTimeout) {
  KeyDecoder decoder;
  decoder.Feed("\x1b");
  EXPECT_TRUE(decoder.Waiting());
  EXPECT_EQ(decoder.Next(), std::nullopt);
  decoder.Feed("\x1b");
  EXPECT_TRUE(decoder.Waiting());
  EXPECT_EQ(decoder.Next(), std::nullopt);
  decoder.Timeout();
  EXPECT_FALSE(decoder.Waiting());
  EXPECT_EQ(Drain(decoder), (Keys{Chr(27), Chr(27)}));
}

TEST(KeyDecoder, CompleteKeysNeverWait) {
  for (const char* bytes : {"a", "\x1b[A", "\x1bOP", "\x1bx", "\x1b[[A", "\xc3\xa9", "\x1b[?1c"}) {
    KeyDecoder decoder;
    decoder.Feed(bytes);
    EXPECT_FALSE(decoder.Waiting()) << Printable(bytes);
  }
  KeyDecoder decoder;
  decoder.Feed("\x1b[1;");
  EXPECT_TRUE(decoder.Waiting());
  decoder.Feed("5D");
  EXPECT_FALSE(decoder.Waiting());
  EXPECT_EQ(Drain(decoder), (Keys{Ext(115)}));
}

TEST(KeyDecoder, ModeReportsAreKeptApartFromKeys) {
  KeyDecoder decoder;
  EXPECT_EQ(decoder.TakeModeReport(), std::nullopt);
  decoder.Feed("a\x1b[?2026;");
  decoder.Feed("1$yb\x1b[?1036;4$y");
  EXPECT_EQ(Drain(decoder), (Keys{Chr('a'), Chr('b')}));
  EXPECT_EQ(decoder.TakeModeReport(), (KeyDecoder::ModeReport{2026, 1}));
  EXPECT_EQ(decoder.TakeModeReport(), (KeyDecoder::ModeReport{1036, 4}));
  EXPECT_EQ(decoder.TakeModeReport(), std::nullopt);
}

TEST(KeyDecoder, SettingReportsAreKeptApartFromKeys) {
  KeyDecoder decoder;
  EXPECT_EQ(decoder.TakeSettingReport(), std::nullopt);
  decoder.Feed("a\x1bP1$r2 ");
  decoder.Feed("q\x1b");
  decoder.Feed("\\b\x1bP0$r\x1b\\\x1bP1$r0m\x07");
  EXPECT_EQ(Drain(decoder), (Keys{Chr('a'), Chr('b')}));
  EXPECT_EQ(decoder.TakeSettingReport(), (KeyDecoder::SettingReport{true, "2 q"}));
  EXPECT_EQ(decoder.TakeSettingReport(), (KeyDecoder::SettingReport{false, ""}));
  EXPECT_EQ(decoder.TakeSettingReport(), (KeyDecoder::SettingReport{true, "0m"}));
  EXPECT_EQ(decoder.TakeSettingReport(), std::nullopt);
  EXPECT_EQ(decoder.TakeModeReport(), std::nullopt);
}

// DECRPSS: "1$r" and the setting for a setting the terminal knows, "0$r" for one it does not;
// any other DCS string is no answer.
TEST(ReadSettingReport, ReadsTheValidityAndTheSetting) {
  using Report = KeyDecoder::SettingReport;
  const struct {
    std::string_view body;
    std::optional<Report> report;
  } cases[] = {
      {"1$r2 q", Report{true, "2 q"}}, {"1$r1 q", Report{true, "1 q"}},
      {"1$r q", Report{true, " q"}},   {"1$r", Report{true, ""}},
      {"0$r", Report{false, ""}},      {"0$r2 q", Report{false, ""}},
      {"2$r2 q", std::nullopt},        {"1$s2 q", std::nullopt},
      {"$r2 q", std::nullopt},         {"", std::nullopt},
      {">|xterm(379)", std::nullopt},  {"1+r544e", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadSettingReport(c.body), c.report) << Printable(std::string(c.body));
  }
}

}  // namespace
}  // namespace halvoren
