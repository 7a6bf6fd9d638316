#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "file_layer.h"
#include "quarvell/image.h"

namespace quarvell {

// The encoding adds the 8-bit sequence s = s * EncodeMultiplier +
// EncodeIncrement (mod 256), seeded with the image length's low byte and
// advanced before each byte. The pair gives a full period of 256 from any seed.
inline constexpr std::uint8_t EncodeMultiplier = 0x6D;
inline constexpr std::uint8_t EncodeIncrement = 0x3B;

// Encodes, or decodes, image bytes in place; the seed is image.size() & 0xFF.
void EncodeImage(std::span<std::uint8_t> image);
void DecodeImage(std::span<std::uint8_t> image);
// Decodes image bytes as a loader does, seeded from the length in their
// header, which a damaged file may not hold.
void DecodeImage(std::span<std::uint8_t> image, std::uint32_t lengthInHeader);

// The image file starts with ImageLength, four bytes big-endian.
inline constexpr std::size_t ImageHeaderSize = 4;
using ImageHeader = std::array<std::uint8_t, ImageHeaderSize>;
ImageHeader HeaderFor(std::uint32_t ImageLength);
std::uint32_t LengthInHeader(std::span<const std::uint8_t, ImageHeaderSize> header);

// Writes the four-byte big-endian length and then the image bytes.
void WriteImageFile(OutputFile& file, std::span<const std::uint8_t> image);

// The sums of the image file of image.
ImageFileSums SumsOfImageFile(std::span<const std::uint8_t> image);

}  // namespace quarvell
