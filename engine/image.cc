/*
 * Encodes and decodes image bytes in place and writes an image behind its length. Both directions
 * seed their sequence from the span's size, so decoding needs a span of the encoded length.
 */
#include "quarvell/image.h"

#include "quarvell/file.h"

namespace quarvell {
namespace {

std::uint8_t NextSequenceValue(std::uint8_t state) {
  return static_cast<std::uint8_t>(state * EncodeMultiplier + EncodeIncrement);
}

std::uint8_t SequenceSeed(std::span<std::uint8_t> image) {
  return static_cast<std::uint8_t>(image.size() & 0xFF);
}

}  // namespace

void EncodeImage(std::span<std::uint8_t> image) {
  std::uint8_t state = SequenceSeed(image);
  for (std::uint8_t& byte : image) {
    state = NextSequenceValue(state);
    // A single byte 0xFF has seed 1, so state is 0x6D + 0x3B = 0xA8 and the sum wraps to 0xA7.
    byte = static_cast<std::uint8_t>(byte + state);
  }
}

void DecodeImage(std::span<std::uint8_t> image) {
  std::uint8_t state = SequenceSeed(image);
  for (std::uint8_t& byte : image) {
    state = NextSequenceValue(state);
    byte = static_cast<std::uint8_t>(byte - state);
  }
}

void WriteImageFile(OutputFile& file, std::span<const std::uint8_t> image) {
  const auto length = static_cast<std::uint32_t>(image.size());
  const std::uint8_t header[4] = {
      static_cast<std::uint8_t>(length >> 24), static_cast<std::uint8_t>(length >> 16),
      static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
  file.Write(header, sizeof header);
  // An empty image leaves just the header, four zero bytes.
  if (!image.empty()) file.Write(image.data(), image.size());
}

}  // namespace quarvell
