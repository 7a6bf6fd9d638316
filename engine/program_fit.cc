#include "program_fit.h"

#include <algorithm>

namespace quarvell {
namespace {

// Program memory ends here: dsPIC30F data EEPROM and the configuration space
// lie above, and no image holds them.
constexpr std::uint64_t kProgramMemoryEnd = 0x7F0000;
constexpr std::uint32_t kErased = 0xFFFFFF;
constexpr int kBlockShift = 8;  // blocks of 0x100 program addresses
constexpr std::uint64_t kBlocks = kProgramMemoryEnd >> kBlockShift;
constexpr std::uint64_t kImageBytesPerBlock = 3 * ((std::uint64_t{1} << kBlockShift) / 2);

}  // namespace

void ProgramFit::Dropped(std::int64_t line, std::uint64_t programAddress, std::uint32_t value) {
  if (programAddress >= kProgramMemoryEnd) return;
  top_ = std::max(top_, programAddress);
  if (value == kErased) return;
  if (dataWordsByBlock_.empty()) dataWordsByBlock_.assign(kBlocks, 0);
  ++dataWordsByBlock_[programAddress >> kBlockShift];
  if (dataWords_++ == 0 || programAddress < first_) {
    first_ = programAddress;
    firstLine_ = line;
  }
}

// Whether the block's words, dropped or in the image, hold data other than
// erased flash.
bool ProgramFit::HoldsData(std::uint64_t block, std::span<const std::uint8_t> image) const {
  if (dataWordsByBlock_[block] > 0) return true;
  const std::size_t begin = std::min<std::uint64_t>(block * kImageBytesPerBlock, image.size());
  const std::size_t end = std::min<std::uint64_t>(begin + kImageBytesPerBlock, image.size());
  return std::any_of(image.begin() + static_cast<std::ptrdiff_t>(begin),
                     image.begin() + static_cast<std::ptrdiff_t>(end),
                     [](std::uint8_t byte) { return byte != 0xFF; });
}

ProgramFit::LeftOut ProgramFit::Finish(std::span<const std::uint8_t> image) const {
  if (dataWords_ == 0) return {};
  // The configuration words at the top of the flash a build uses stand in
  // its last block: what lies below that block is program, and so is what
  // lies in it when the program runs on up to it.
  // The image's last word stands for the placed records' highest.
  const std::uint64_t lastInImage = image.size() >= 3 ? 2 * (image.size() / 3 - 1) : 0;
  const std::uint64_t top = std::max(top_, lastInImage) >> kBlockShift;
  const bool programBelowTop = top > 0 && HoldsData(top - 1, image);
  const std::int64_t words = dataWords_ - (programBelowTop ? 0 : dataWordsByBlock_[top]);
  if (words == 0) return {};
  return {words, static_cast<std::uint32_t>(first_), firstLine_};
}

}  // namespace quarvell
