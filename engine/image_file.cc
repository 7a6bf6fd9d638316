#include "image_file.h"

#include "crc32.h"

namespace quarvell {
namespace {

std::uint8_t NextSequenceValue(std::uint8_t state) {
  return static_cast<std::uint8_t>(state * EncodeMultiplier + EncodeIncrement);
}

// Adds the sequence seeded with length's low byte to the image bytes, or
// with sign -1 subtracts it.
void ApplySequence(std::span<std::uint8_t> image, std::size_t length, int sign) {
  auto state = static_cast<std::uint8_t>(length & 0xFF);
  for (std::uint8_t& byte : image) {
    state = NextSequenceValue(state);
    byte = static_cast<std::uint8_t>(byte + sign * state);
  }
}

}  // namespace

void EncodeImage(std::span<std::uint8_t> image) { ApplySequence(image, image.size(), 1); }

void DecodeImage(std::span<std::uint8_t> image) { ApplySequence(image, image.size(), -1); }

void DecodeImage(std::span<std::uint8_t> image, std::uint32_t lengthInHeader) {
  ApplySequence(image, lengthInHeader, -1);
}

// A length of 98047 gives 00 01 7E FF.
ImageHeader HeaderFor(std::uint32_t ImageLength) {
  return {static_cast<std::uint8_t>(ImageLength >> 24),
          static_cast<std::uint8_t>(ImageLength >> 16), static_cast<std::uint8_t>(ImageLength >> 8),
          static_cast<std::uint8_t>(ImageLength)};
}

std::uint32_t LengthInHeader(std::span<const std::uint8_t, ImageHeaderSize> header) {
  // Widened before shifting, as a promoted int shifted by 24 could reach its sign bit.
  return std::uint32_t{header[0]} << 24 | std::uint32_t{header[1]} << 16 |
         std::uint32_t{header[2]} << 8 | std::uint32_t{header[3]};
}

void WriteImageFile(OutputFile& file, std::span<const std::uint8_t> image) {
  const ImageHeader header = HeaderFor(static_cast<std::uint32_t>(image.size()));
  file.Write(header.data(), header.size());
  if (!image.empty()) file.Write(image.data(), image.size());
}

ImageFileSums SumsOfImageFile(std::span<const std::uint8_t> image) {
  const auto length = static_cast<std::uint32_t>(image.size());
  // The header's CRC is carried into the image's, so the file sum needs no joined buffer.
  return {static_cast<std::int32_t>(length), Crc32(image, Crc32(HeaderFor(length))), Crc32(image)};
}

}  // namespace quarvell
