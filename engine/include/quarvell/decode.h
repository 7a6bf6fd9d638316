#pragma once

#include <stdexcept>

#include "quarvell/file.h"
#include "quarvell/image.h"

namespace quarvell {

// Reads an encoded image file and writes it decoded, with the same header;
// returns the sums of the file written. Raises IoError on a file failure and
// ImageFormatError when the file's size does not match its header.
ImageFileSums DecodeImageFile(const FileOrStream& input, const FileOrStream& output);

class ImageFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace quarvell
