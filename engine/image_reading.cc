/*
 * Loads an image file into a bounded buffer, then checks its size against the length in its
 * header. The count from the first function feeds the second, which relies on it being capped.
 */
#include "image_reading.h"

#include <algorithm>

#include "quarvell/report.h"

namespace quarvell {

std::uint64_t ReadImageFile(InputFile& input, std::vector<std::uint8_t>& bytes) {
  bytes.assign(kMaxImageFileSize, 0);
  std::uint64_t total = 0;
  char chunk[65536];
  // At exactly the maximum, one more read tells a full file from a longer one.
  while (total <= kMaxImageFileSize) {
    const std::size_t got = input.Read(chunk, sizeof chunk);
    if (got == 0) break;
    if (total < kMaxImageFileSize) {
      // After a 65536-byte chunk, 32515 of the 98051 bytes remain to be kept; the rest only
      // counts.
      const auto kept =
          static_cast<std::size_t>(std::min<std::uint64_t>(got, kMaxImageFileSize - total));
      std::copy_n(chunk, kept, bytes.begin() + static_cast<std::ptrdiff_t>(total));
    }
    total += got;
  }
  // Drops the zero padding a shorter file leaves.
  bytes.resize(total < kMaxImageFileSize ? total : kMaxImageFileSize);
  return std::min<std::uint64_t>(total, kMaxImageFileSize + 1);
}

std::string ImageSizeFault(std::uint64_t fileSize, std::span<const std::uint8_t> bytes) {
  if (fileSize < ImageHeaderSize)
    return "not an image file: " +
           CountedText(static_cast<std::int64_t>(fileSize), "byte", "bytes") +
           ", shorter than the 4-byte header";
  // Needs the four bytes checked for above.
  const std::uint32_t length = LengthInHeader(bytes.first<ImageHeaderSize>());
  if (length > static_cast<std::uint32_t>(ImageCapacity))
    return "not an image file: the header says " +
           CountedText(length, "image byte", "image bytes") + ", more than an image holds (" +
           std::to_string(ImageCapacity) + ")";
  // The count is capped here, so no exact size can be given.
  if (fileSize > kMaxImageFileSize)
    return "the header says " + CountedText(length, "image byte", "image bytes") +
           ", but the file holds more than " + std::to_string(ImageCapacity);
  if (fileSize != ImageHeaderSize + length)
    return "the header says " + CountedText(length, "image byte", "image bytes") +
           ", but the file holds " + std::to_string(fileSize - ImageHeaderSize);
  return {};
}

}  // namespace quarvell
