#pragma once

#include <cstddef>

#include "text/text.hpp"

namespace halvoren {

// A text that always holds exactly N characters: storing keeps the first N and pads with
// spaces.
template <std::size_t N>
class FixedText {
 public:
  FixedText() : value_(N, ' ') {}
  FixedText& operator=(const Text& text) {
    value_ = text.substr(0, N);
    value_.resize(N, ' ');
    return *this;
  }
  const Text& Get() const { return value_; }
  static constexpr int Width() { return static_cast<int>(N); }

 private:
  Text value_;
};

}  // namespace halvoren
