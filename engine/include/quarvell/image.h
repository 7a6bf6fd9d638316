#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>

#include "quarvell/stream.h"

namespace quarvell {

class OutputFile;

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

// The encoding adds the 8-bit sequence s = s * EncodeMultiplier +
// EncodeIncrement (mod 256), seeded with the image length's low byte and
// advanced before each byte. The pair gives a full period of 256 from any seed.
inline constexpr std::uint8_t EncodeMultiplier = 0x6D;
inline constexpr std::uint8_t EncodeIncrement = 0x3B;

// Encodes, or decodes, image bytes in place; the seed is image.size() & 0xFF.
void EncodeImage(std::span<std::uint8_t> image);
void DecodeImage(std::span<std::uint8_t> image);

// The image file starts with ImageLength, four bytes big-endian.
inline constexpr std::size_t ImageHeaderSize = 4;
using ImageHeader = std::array<std::uint8_t, ImageHeaderSize>;
ImageHeader HeaderFor(std::uint32_t ImageLength);
std::uint32_t LengthInHeader(std::span<const std::uint8_t, ImageHeaderSize> header);

// Writes the four-byte big-endian length and then the image bytes.
void WriteImageFile(OutputFile& file, std::span<const std::uint8_t> image);

// The length and the CRC-32/ISO-HDLC sums of the image file of image: of the
// whole file, and of the image bytes alone, as a device that loaded it
// reports them.
struct ImageFileSums {
  std::int32_t imageLength = 0;
  std::uint32_t fileCrc32 = 0;
  std::uint32_t imageCrc32 = 0;

  bool operator==(const ImageFileSums&) const = default;
};
ImageFileSums SumsOfImageFile(std::span<const std::uint8_t> image);

// Reads an encoded image file and writes it decoded, with the same header;
// returns the sums of the file written. Raises IoError on a file failure and
// ImageFormatError when the file's size does not match its header.
ImageFileSums DecodeImageFile(const FileName& input, const FileName& output);

class ImageFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace quarvell
