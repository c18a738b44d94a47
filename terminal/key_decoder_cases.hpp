#pragma once

#include <string>
#include <vector>

#include "terminal/key_decoder.hpp"

namespace halvoren::testing {

// The decoder's table of cases: bytes as terminals send them and the keys they mean. The unit
// tests decode each in one piece, split anywhere and byte by byte; the fuzz target's corpus
// starts from them.
struct DecoderCase {
  std::string bytes;
  std::vector<KeyEvent> keys;
  KeyDecoder::Options options{};
};

const std::vector<DecoderCase>& DecoderCases();

}  // namespace halvoren::testing
