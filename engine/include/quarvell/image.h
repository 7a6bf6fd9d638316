#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace quarvell {

// The image holds three bytes per 24-bit program word, high byte first.
inline constexpr std::int32_t ImageCapacity = 98047;

struct ProgramImage {
  ProgramImage() { bytes.fill(0xFF); }

  std::array<std::uint8_t, ImageCapacity> bytes;
  // Highest end offset reached by a data record; only bytes below it are
  // written out.
  std::int32_t ImageLength = 0;

  std::span<std::uint8_t> used() { return {bytes.data(), static_cast<std::size_t>(ImageLength)}; }
};

// The length and the CRC-32/ISO-HDLC sums of an image file: of the whole
// file, and of the image bytes alone, as a device that loaded it reports
// them.
struct ImageFileSums {
  std::int32_t imageLength = 0;
  std::uint32_t fileCrc32 = 0;
  std::uint32_t imageCrc32 = 0;

  bool operator==(const ImageFileSums&) const = default;
};

}  // namespace quarvell
