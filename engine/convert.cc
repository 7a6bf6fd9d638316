#include "quarvell/convert.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "hex_reader.h"
#include "quarvell/file.h"

namespace quarvell {
namespace {

ByteSource FileSource(InputFile& input) {
  return [&input](char* buffer, std::size_t size) { return input.Read(buffer, size); };
}

// Creates the output only now that the whole input is read, so that an
// earlier image of that name stays whole until there is a new one to write.
// Notes the image file's sums in report when given.
void WriteOutput(InputFile& input, const FileName& outputName, bool encode, ProgramImage& image,
                 ConversionReport* report) {
  if (encode) EncodeImage(image.used());
  const std::unique_ptr<OutputFile> output = CreateOutput(outputName, input);
  WriteImageFile(*output, image.used());
  input.Close();
  output->Close();
  if (report) {
    const ImageFileSums sums = SumsOfImageFile(image.used());
    report->imageFileCrc32 = sums.fileCrc32;
    report->imageCrc32 = sums.imageCrc32;
  }
}

}  // namespace

ConversionOutcome ConvertHexFile(const FileName& inputName, const FileName& outputName, bool encode,
                                 ConversionReport* report, const ReadHandler& onRead) {
  const std::unique_ptr<InputFile> input = OpenInput(inputName);
  const auto image = std::make_unique<ProgramImage>();
  ConversionOutcome outcome = ReadHex(FileSource(*input), *image, report);
  if (onRead) onRead(outcome);
  WriteOutput(*input, outputName, encode, *image, report);
  return outcome;
}

bool ConvertHexFileStrictly(const FileName& inputName, const FileName& outputName, bool encode,
                            ConversionReport& report) {
  const std::unique_ptr<InputFile> input = OpenInput(inputName);
  const auto image = std::make_unique<ProgramImage>();
  ReadHex(FileSource(*input), *image, &report);
  if (report.problemCount > 0) {
    input->Close();
    return false;
  }
  WriteOutput(*input, outputName, encode, *image, &report);
  return true;
}

ConversionOutcome ReadHexText(std::string_view text, ProgramImage& image,
                              ConversionReport* report) {
  return ReadHex(
      [&text](char* buffer, std::size_t size) {
        const std::size_t taken = std::min(size, text.size());
        std::memcpy(buffer, text.data(), taken);
        text.remove_prefix(taken);
        return taken;
      },
      image, report);
}

}  // namespace quarvell
