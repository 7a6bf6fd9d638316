#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "quarvell/report.h"

namespace quarvell {

// Follows the program words of the dropped data records, to tell program
// code that the image leaves out from the configuration words, EEPROM data
// and erased flash that every build leaves out. One per reading.
class ProgramFit {
 public:
  // One program word, holding value, of a dropped record at line (0 when not
  // counted).
  void Dropped(std::int64_t line, std::uint64_t programAddress, std::uint32_t value);

  // Once the input is read, with the image's used bytes: the program words
  // left out and the line that holds the first of them.
  struct LeftOut {
    std::int64_t words = 0;
    std::uint32_t first = 0;
    std::int64_t line = 0;
  };
  LeftOut Finish(std::span<const std::uint8_t> image) const;

 private:
  bool HoldsData(std::uint64_t block, std::span<const std::uint8_t> image) const;

  std::uint64_t top_ = 0;  // the highest program-memory address of a dropped word
  std::vector<std::int64_t> dataWordsByBlock_;  // dropped, not erased; by block of 0x100 addresses
  std::int64_t dataWords_ = 0;
  std::uint64_t first_ = 0;  // the lowest address of those words
  std::int64_t firstLine_ = 0;
};

}  // namespace quarvell
