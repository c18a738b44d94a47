#pragma once

#include <cstdint>
#include <random>

#include "console/snapshot.hpp"

namespace halvoren::testing {

// A screen just cleared in these colours.
Snapshot BlankSnapshot(Attribute attribute = MakeAttribute(7, 0, false));

// Random edits of the kinds the console makes: clears, runs of text, blanks, single cells.
class SnapshotEditor {
 public:
  explicit SnapshotEditor(unsigned seed) : random_(seed) {}

  void Edit(Snapshot& snapshot);

  int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

 private:
  Attribute AnyAttribute();
  std::uint8_t Code();
  template <typename NextCode>
  void Run(Snapshot& snapshot, NextCode next);

  std::mt19937 random_;
};

}  // namespace halvoren::testing
