#include "quarvell/convert.h"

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
void WriteOutput(InputFile& input, const std::filesystem::path& outputPath, bool encode,
                 ProgramImage& image) {
  if (encode) EncodeImage(image.used());
  OutputFile output(outputPath, input);
  WriteImageFile(output, image.used());
  input.Close();
  output.Close();
}

}  // namespace

void ConvertHexFile(const std::filesystem::path& inputPath, const std::filesystem::path& outputPath,
                    bool encode, ConversionReport* report) {
  InputFile input(inputPath);
  const auto image = std::make_unique<ProgramImage>();
  ReadHex(FileSource(input), *image, report);
  WriteOutput(input, outputPath, encode, *image);
}

bool ConvertHexFileStrictly(const std::filesystem::path& inputPath,
                            const std::filesystem::path& outputPath, bool encode,
                            ConversionReport& report) {
  InputFile input(inputPath);
  const auto image = std::make_unique<ProgramImage>();
  ReadHex(FileSource(input), *image, &report);
  if (report.problemCount > 0) {
    input.Close();
    return false;
  }
  WriteOutput(input, outputPath, encode, *image);
  return true;
}

}  // namespace quarvell
