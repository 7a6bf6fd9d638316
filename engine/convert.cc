/*
 * Turns hex text into a program image and writes it as an image file, encoded on request. Reading
 * fills a ProgramImage and a ConversionReport; under strict checking the report decides whether an
 * output is created at all. ImageFileOf builds such a file in memory from an image already read,
 * and ReadHexText stops at the image.
 */
#include "quarvell/convert.h"

#include <algorithm>
#include <memory>

#include "file_layer.h"
#include "file_seams.h"
#include "hex_input.h"
#include "image_file.h"

namespace quarvell {
namespace {

// Creates the output only now that the whole input is read, so that an
// earlier image of that name stays whole until there is a new one to write.
// Notes the image file's sums in report when asked.
void WriteOutput(InputFile& input, const FileOrStream& outputName, Encoding encoding, Sums sums,
                 ProgramImage& image, ConversionReport& report) {
  // Encodes in place, so the bytes written and the sums taken below are both of the encoded image.
  if (encoding == Encoding::kEncoded) EncodeImage(image.used());
  const std::unique_ptr<OutputFile> output = CreateOutput(outputName, input);
  WriteImageFile(*output, image.used());
  input.Close();
  // Until this succeeds the output counts as failed, and its destructor empties or removes a disk
  // file.
  output->Close();
  if (sums == Sums::kSkipped) return;
  const ImageFileSums written = SumsOfImageFile(image.used());
  report.imageFileCrc32 = written.fileCrc32;
  report.imageCrc32 = written.imageCrc32;
}

}  // namespace

ConversionReport ConvertHexFile(const FileOrStream& inputName, const FileOrStream& outputName,
                                Encoding encoding, Checking checking, const ReadHandler& onRead,
                                Sums sums) {
  return ConvertHexFile(kNoSeams, inputName, outputName, encoding, checking, onRead, sums);
}

ConversionReport ConvertHexFile(const FileSeams& seams, const FileOrStream& inputName,
                                const FileOrStream& outputName, Encoding encoding,
                                Checking checking, const ReadHandler& onRead, Sums sums) {
  const std::unique_ptr<InputFile> input = OpenInput(inputName, seams);
  const auto image = std::make_unique<ProgramImage>();
  ConversionReport report = ReadHexInput(*input, *image, checking);
  // Runs before the output is created, so an exception from the handler leaves an earlier file as
  // it was.
  if (onRead) onRead(report);
  if (checking == Checking::kStrict && report.problemCount > 0) {
    input->Close();
    return report;
  }
  WriteOutput(*input, outputName, encoding, sums, *image, report);
  return report;
}

std::vector<std::uint8_t> ImageFileOf(const ProgramImage& image, Encoding encoding) {
  const auto length = static_cast<std::size_t>(image.ImageLength);
  const ImageHeader header = HeaderFor(static_cast<std::uint32_t>(length));
  std::vector<std::uint8_t> file(ImageHeaderSize + length);
  std::copy(header.begin(), header.end(), file.begin());
  std::copy_n(image.bytes.begin(), length, file.begin() + ImageHeaderSize);
  // Skips the header, which stays plain; only the copy is encoded, never the caller's image.
  if (encoding == Encoding::kEncoded) EncodeImage(std::span(file).subspan(ImageHeaderSize));
  return file;
}

ConversionReport ReadHexText(std::string_view text, ProgramImage& image, Checking checking) {
  return ReadHexInMemory(text, image, checking);
}

}  // namespace quarvell
