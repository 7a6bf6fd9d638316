#include "quarvell/convert.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

#include "file_layer.h"
#include "file_seams.h"
#include "hex_reader.h"
#include "image_file.h"

namespace quarvell {
namespace {

ByteSource FileSource(InputFile& input) {
  return [&input](char* buffer, std::size_t size) { return input.Read(buffer, size); };
}

// What a pipe or a device may add after the end is looked at up to this
// much: a bootloader and an application joined behind the file read, at
// several times the size of the largest real hex file, but not an endless
// stream such as /dev/zero. A file on a disk is looked at to its end.
constexpr std::size_t kMostLookedAtAfterEnd = std::size_t{16} << 20;

// After the end, only what has arrived, so that a writer that keeps its end
// open is never waited for.
ByteSource AfterEndSource(InputFile& input) {
  const std::size_t most =
      input.IsDiskFile() ? std::numeric_limits<std::size_t>::max() : kMostLookedAtAfterEnd;
  return [&input, left = most](char* buffer, std::size_t size) mutable {
    const std::size_t got = input.ReadArrived(buffer, std::min(size, left));
    left -= got;
    return got;
  };
}

// Creates the output only now that the whole input is read, so that an
// earlier image of that name stays whole until there is a new one to write.
// Notes the image file's sums in report when asked.
void WriteOutput(InputFile& input, const FileOrStream& outputName, Encoding encoding, Sums sums,
                 ProgramImage& image, ConversionReport& report) {
  if (encoding == Encoding::kEncoded) EncodeImage(image.used());
  const std::unique_ptr<OutputFile> output = CreateOutput(outputName, input);
  WriteImageFile(*output, image.used());
  input.Close();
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
  ConversionReport report = ReadHex(FileSource(*input), AfterEndSource(*input), *image, checking);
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
  if (encoding == Encoding::kEncoded) EncodeImage(std::span(file).subspan(ImageHeaderSize));
  return file;
}

// In memory, everything has arrived.
ConversionReport ReadHexText(std::string_view text, ProgramImage& image, Checking checking) {
  const ByteSource source = [&text](char* buffer, std::size_t size) {
    const std::size_t taken = std::min(size, text.size());
    std::memcpy(buffer, text.data(), taken);
    text.remove_prefix(taken);
    return taken;
  };
  return ReadHex(source, source, image, checking);
}

}  // namespace quarvell
