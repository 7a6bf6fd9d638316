#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "file_layer.h"
#include "image_file.h"
#include "quarvell/image.h"

namespace quarvell {

// No image file is longer: the header and a full image.
inline constexpr std::size_t kMaxImageFileSize = ImageHeaderSize + ImageCapacity;

// Reads at most kMaxImageFileSize bytes of input into bytes and returns how
// many the file holds, up to one more than that: reading stops there, also
// on an endless stream.
std::uint64_t ReadImageFile(InputFile& input, std::vector<std::uint8_t>& bytes);

// What decode refuses an image file of fileSize bytes (as ReadImageFile
// counts them) for, bytes its first ones: the words of its ImageFormatError;
// empty when the size matches the header.
std::string ImageSizeFault(std::uint64_t fileSize, std::span<const std::uint8_t> bytes);

}  // namespace quarvell
