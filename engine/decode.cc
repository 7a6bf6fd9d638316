/*
 * Decodes an image file into a new one, reading and checking the whole input before the output is
 * created, so that a refused input leaves an earlier output as it was.
 */
#include "quarvell/decode.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "file_layer.h"
#include "file_seams.h"
#include "image_file.h"
#include "image_reading.h"
#include "quarvell/image.h"

namespace quarvell {

ImageFileSums DecodeImageFile(const FileOrStream& inputName, const FileOrStream& outputName) {
  const std::unique_ptr<InputFile> input = OpenInput(inputName, kNoSeams);
  std::vector<std::uint8_t> bytes;
  const std::uint64_t fileSize = ReadImageFile(*input, bytes);
  // Must precede the span below, whose length would wrap round for fewer bytes than a header.
  if (const std::string fault = ImageSizeFault(fileSize, bytes); !fault.empty())
    throw ImageFormatError(fault);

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
