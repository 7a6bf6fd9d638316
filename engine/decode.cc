#include "quarvell/decode.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "file_layer.h"
#include "file_seams.h"
#include "image_file.h"
#include "quarvell/image.h"
#include "quarvell/report.h"

namespace quarvell {
namespace {

constexpr std::size_t kMaxFileSize = ImageHeaderSize + ImageCapacity;

// Reads at most kMaxFileSize bytes into bytes and returns how many the file
// holds, up to one more than that: no image file is longer, so reading stops
// there, also on an endless stream.
std::uint64_t ReadImageFile(InputFile& input, std::vector<std::uint8_t>& bytes) {
  bytes.assign(kMaxFileSize, 0);
  std::uint64_t total = 0;
  char chunk[65536];
  while (total <= kMaxFileSize) {
    const std::size_t got = input.Read(chunk, sizeof chunk);
    if (got == 0) break;
    if (total < kMaxFileSize) {
      const auto kept =
          static_cast<std::size_t>(std::min<std::uint64_t>(got, kMaxFileSize - total));
      std::copy_n(chunk, kept, bytes.begin() + static_cast<std::ptrdiff_t>(total));
    }
    total += got;
  }
  bytes.resize(total < kMaxFileSize ? total : kMaxFileSize);
  return std::min<std::uint64_t>(total, kMaxFileSize + 1);
}

void CheckImageSize(std::uint64_t fileSize, const std::vector<std::uint8_t>& bytes) {
  if (fileSize < ImageHeaderSize)
    throw ImageFormatError(
        "not an image file: " + CountedText(static_cast<std::int64_t>(fileSize), "byte", "bytes") +
        ", shorter than the 4-byte header");
  const std::uint32_t length = LengthInHeader(std::span(bytes).first<ImageHeaderSize>());
  if (length > static_cast<std::uint32_t>(ImageCapacity))
    throw ImageFormatError("not an image file: the header says " +
                           CountedText(length, "image byte", "image bytes") +
                           ", more than an image holds (" + std::to_string(ImageCapacity) + ")");
  if (fileSize > kMaxFileSize)
    throw ImageFormatError("the header says " + CountedText(length, "image byte", "image bytes") +
                           ", but the file holds more than " + std::to_string(ImageCapacity));
  if (fileSize != ImageHeaderSize + length)
    throw ImageFormatError("the header says " + CountedText(length, "image byte", "image bytes") +
                           ", but the file holds " + std::to_string(fileSize - ImageHeaderSize));
}

}  // namespace

ImageFileSums DecodeImageFile(const FileOrStream& inputName, const FileOrStream& outputName) {
  const std::unique_ptr<InputFile> input = OpenInput(inputName, kNoSeams);
  std::vector<std::uint8_t> bytes;
  const std::uint64_t fileSize = ReadImageFile(*input, bytes);
  CheckImageSize(fileSize, bytes);

  const std::span<std::uint8_t> image(bytes.data() + ImageHeaderSize,
                                      bytes.size() - ImageHeaderSize);
  DecodeImage(image);
  const std::unique_ptr<OutputFile> output = CreateOutput(outputName, *input);
  WriteImageFile(*output, image);
  input->Close();
  output->Close();
  return SumsOfImageFile(image);
}

}  // namespace quarvell
