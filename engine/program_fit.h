#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

namespace quarvell {

// Program words of one region that the image leaves out: how many, the
// lowest program address and the line of the record that holds it.
struct WordsOut {
  std::int64_t words = 0;
  std::uint32_t first = 0;
  std::int64_t line = 0;
};

struct WordsLeftOut {
  WordsOut main;  // main flash, below program address 0x7F0000
  WordsOut auxiliary;  // auxiliary flash, from 0x7F0000
};

// Adjacent dropped program words, two program addresses apart, all erased
// flash or none: what a reading asked to keep them holds of them.
struct DroppedRun {
  std::uint64_t first = 0;  // program address
  std::uint64_t words = 0;
  bool erased = false;

  bool operator==(const DroppedRun&) const = default;
};

// Follows the program words of the dropped data records, to tell program
// code that the image leaves out from the configuration words, EEPROM data
// and erased flash that every build leaves out. One per reading.
class ProgramFit {
 public:
  // Program memory's layout, in program addresses: main flash ends here,
  // and auxiliary flash (dsPIC33E, PIC24E) runs from it up to 0x7FFFFE,
  // where dsPIC30F devices have their data EEPROM, from 0x7FF000 up. The
  // user and device IDs follow; configuration space starts at 0xF80000. No
  // image holds any of them.
  static constexpr std::uint64_t kMainFlashEnd = 0x7F0000;
  static constexpr std::uint64_t kEepromStart = 0x7FF000;
  static constexpr std::uint64_t kAuxiliaryEnd = 0x800000;
  static constexpr std::uint64_t kConfigurationStart = 0xF80000;
  static constexpr std::uint64_t kProgramMemoryEnd = 0x1000000;
  // The rule's blocks of 0x100 program addresses.
  static constexpr int kBlockShift = 8;
  // Erased flash reads as this.
  static constexpr std::uint32_t kErased = 0xFFFFFF;

  // One program word, holding value, of a dropped record at line. Erased
  // main flash, most of what a read of a whole flash drops, only moves the
  // top, here in the reader's loop.
  void Dropped(std::int64_t line, std::uint64_t programAddress, std::uint32_t value) {
    if (value == kErased && programAddress < quickBelow_) {
      top_ = std::max(top_, programAddress);
      return;
    }
    DroppedWord(line, programAddress, value);
  }

  // Whether an erased word at programAddress only moves the top, so that a
  // record of erased words there can move it once, by its last word.
  bool ErasedOnlyMovesTop(std::uint64_t programAddress) const {
    return programAddress < quickBelow_;
  }

  // Once the input is read, with the image's used bytes.
  WordsLeftOut Finish(std::span<const std::uint8_t> image) const;

  // Keeps every dropped word from now on in runs, in the order dropped,
  // for a caller that lists what the input holds; nothing else reads them.
  // Erased main flash then takes the longer way, which keeps it.
  void KeepDroppedIn(std::vector<DroppedRun>& runs) {
    kept_ = &runs;
    quickBelow_ = 0;
  }

 private:
  // The dropped words that hold data, not erased flash, of one block of 0x100
  // program addresses.
  struct Block {
    std::int64_t words = 0;
    std::uint64_t lowest = 0;
    std::uint64_t highest = 0;
  };
  struct Region {
    std::int64_t words = 0;
    std::uint64_t first = 0;
    std::int64_t line = 0;

    void Add(std::int64_t atLine, std::uint64_t address);
  };

  void DroppedWord(std::int64_t line, std::uint64_t programAddress, std::uint32_t value);
  void Keep(std::uint64_t programAddress, std::uint32_t value);
  bool HoldsData(std::uint64_t address, std::span<const std::uint8_t> image) const;
  bool IsConfigurationBlock(std::uint64_t block, std::span<const std::uint8_t> image) const;

  std::uint64_t top_ = 0;  // the highest main-flash address of a dropped word
  std::vector<Block> blocks_;  // main flash, by block
  Region main_;
  Region auxiliary_;
  bool auxiliaryCode_ = false;  // auxiliary words that cannot be data EEPROM
  bool configurationSpace_ = false;  // words at 0xF80000 up
  std::vector<DroppedRun>* kept_ = nullptr;
  // Erased words below it only move the top.
  std::uint64_t quickBelow_ = kMainFlashEnd;
};

}  // namespace quarvell
