#include "program_fit.h"

#include <algorithm>

namespace quarvell {
namespace {

constexpr std::uint64_t kBlocks = ProgramFit::kMainFlashEnd >> ProgramFit::kBlockShift;

}  // namespace

void ProgramFit::Region::Add(std::int64_t atLine, std::uint64_t address) {
  if (words++ == 0 || address < first) {
    first = address;
    line = atLine;
  }
}

void ProgramFit::DroppedWord(std::int64_t line, std::uint64_t programAddress, std::uint32_t value) {
  if (kept_ != nullptr) Keep(programAddress, value);
  if (programAddress >= kConfigurationStart && programAddress < kProgramMemoryEnd)
    configurationSpace_ = true;
  if (programAddress >= kAuxiliaryEnd) return;
  if (programAddress >= kMainFlashEnd) {
    if (value == kErased) return;
    auxiliary_.Add(line, programAddress);
    // Data EEPROM words are 16 bits: code uses the upper byte.
    if (programAddress < kEepromStart || (value >> 16) != 0) auxiliaryCode_ = true;
    return;
  }
  top_ = std::max(top_, programAddress);
  if (value == kErased) return;
  if (blocks_.empty()) blocks_.resize(kBlocks);
  Block& block = blocks_[programAddress >> kBlockShift];
  if (block.words++ == 0) block.lowest = block.highest = programAddress;
  block.lowest = std::min(block.lowest, programAddress);
  block.highest = std::max(block.highest, programAddress);
  main_.Add(line, programAddress);
}

void ProgramFit::Keep(std::uint64_t programAddress, std::uint32_t value) {
  const bool erased = value == kErased;
  std::vector<DroppedRun>& runs = *kept_;
  if (!runs.empty() && runs.back().erased == erased &&
      runs.back().first + 2 * runs.back().words == programAddress) {
    ++runs.back().words;
    return;
  }
  runs.push_back({programAddress, 1, erased});
}

// Whether the word at address, dropped or in the image, holds data other
// than erased flash.
bool ProgramFit::HoldsData(std::uint64_t address, std::span<const std::uint8_t> image) const {
  if (blocks_[address >> kBlockShift].highest == address &&
      blocks_[address >> kBlockShift].words > 0)
    return true;
  const std::uint64_t offset = address / 2 * 3;
  if (offset + 3 > image.size()) return false;
  return std::any_of(image.begin() + static_cast<std::ptrdiff_t>(offset),
                     image.begin() + static_cast<std::ptrdiff_t>(offset + 3),
                     [](std::uint8_t byte) { return byte != 0xFF; });
}

// The configuration words at the top of the flash a build uses stand in its
// last block, apart from the program: the word below the lowest of them
// holds no data. A program that runs on into the block has one there.
bool ProgramFit::IsConfigurationBlock(std::uint64_t block,
                                      std::span<const std::uint8_t> image) const {
  const std::uint64_t lowest = blocks_[block].lowest;
  return lowest == 0 || !HoldsData(lowest - 2, image);
}

WordsLeftOut ProgramFit::Finish(std::span<const std::uint8_t> image) const {
  WordsLeftOut leftOut;
  // Auxiliary flash counts only where it cannot be data EEPROM: below
  // 0x7FF000, or a word that uses the upper byte.
  if (auxiliaryCode_)
    leftOut.auxiliary = {auxiliary_.words, static_cast<std::uint32_t>(auxiliary_.first),
                         auxiliary_.line};
  if (main_.words == 0) return leftOut;
  // The image's last word stands for the placed records' highest.
  const std::uint64_t lastInImage = image.size() >= 3 ? 2 * (image.size() / 3 - 1) : 0;
  const std::uint64_t top = std::max(top_, lastInImage) >> kBlockShift;
  // Devices with configuration space have none in their flash.
  const bool exempt =
      !configurationSpace_ && blocks_[top].words > 0 && IsConfigurationBlock(top, image);
  const std::int64_t words = main_.words - (exempt ? blocks_[top].words : 0);
  if (words > 0) leftOut.main = {words, static_cast<std::uint32_t>(main_.first), main_.line};
  return leftOut;
}

}  // namespace quarvell
