#include <algorithm>
#include <memory>
#include <vector>

#include "crc32.h"
#include "file_layer.h"
#include "file_seams.h"
#include "image_file.h"
#include "image_reading.h"
#include "quarvell/info.h"

namespace quarvell {
namespace {

// fileSize as ReadImageFile counts it, bytes the first ones, at most
// kMaxImageFileSize.
ImageFileInfo InfoOfImage(std::uint64_t fileSize, std::span<const std::uint8_t> bytes) {
  ImageFileInfo info;
  info.fileSize = fileSize;
  info.longerThanAnImageFile = fileSize > kMaxImageFileSize;
  info.hasHeader = fileSize >= ImageHeaderSize;
  if (info.hasHeader) {
    info.headerLength = LengthInHeader(bytes.first<ImageHeaderSize>());
    info.imageBytes = static_cast<std::int64_t>(fileSize - ImageHeaderSize);
    info.programWords = info.imageBytes / 3;
  }
  info.decodeFault = ImageSizeFault(fileSize, bytes);
  info.consistent = info.decodeFault.empty();
  if (!info.longerThanAnImageFile) {
    info.fileCrc32 = Crc32(bytes);
    if (info.hasHeader) info.imageCrc32 = Crc32(bytes.subspan(ImageHeaderSize));
  }
  if (info.consistent) {
    std::vector<std::uint8_t> image(bytes.begin() + ImageHeaderSize, bytes.end());
    DecodeImage(image);
    info.decoded = SumsOfImageFile(image);
  }
  return info;
}

}  // namespace

ImageFileInfo InfoOfImageFile(const FileOrStream& inputName) {
  const std::unique_ptr<InputFile> input = OpenInput(inputName, kNoSeams);
  std::vector<std::uint8_t> bytes;
  const std::uint64_t fileSize = ReadImageFile(*input, bytes);
  input->Close();
  return InfoOfImage(fileSize, bytes);
}

ImageFileInfo InfoOfImageBytes(std::span<const std::uint8_t> file) {
  // As a file is read: no further than one byte past the longest image file.
  const std::uint64_t fileSize = std::min<std::uint64_t>(file.size(), kMaxImageFileSize + 1);
  return InfoOfImage(fileSize, file.first(std::min(file.size(), kMaxImageFileSize)));
}

}  // namespace quarvell
