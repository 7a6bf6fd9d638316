// Feeds arbitrary bytes to the converter as an input file and checks what must
// hold for every input, however malformed: the conversion never fails, the
// image file is well formed, encoding round-trips, and the result depends on
// nothing but the input and the line buffer's contents at the start.

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "line_reader.h"
#include "quarvell/convert.h"
#include "quarvell/file.h"
#include "quarvell/image.h"
#include "read_records.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

void Require(bool condition) {
  if (!condition) __builtin_trap();
}

// One folder per process, so that parallel fuzzing jobs never share a file;
// every input reuses the same few paths in it.
class WorkDir {
 public:
  WorkDir() : path_(fs::temp_directory_path() / ("quarvell-fuzz-" + std::to_string(::getpid()))) {
    fs::create_directories(path_);
  }
  ~WorkDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  WorkDir(const WorkDir&) = delete;
  WorkDir& operator=(const WorkDir&) = delete;

  fs::path operator/(const char* name) const { return path_ / name; }

 private:
  fs::path path_;
};

const WorkDir& Dir() {
  static const WorkDir dir;
  return dir;
}

void WriteFile(const fs::path& path, std::string_view bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  file.close();
  Require(file.good());
}

struct ImageFile {
  std::uint32_t header = 0;
  Bytes image;

  bool operator==(const ImageFile&) const = default;
};

// Reads an image file, requiring that its size matches its header and that
// the header stays within the image's capacity.
ImageFile ReadImageFile(const fs::path& path) {
  Bytes bytes(fs::file_size(path));
  std::ifstream file(path, std::ios::binary);
  file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  Require(file.good() && bytes.size() >= 4);
  ImageFile result;
  for (std::size_t i = 0; i < 4; ++i) result.header = result.header << 8 | bytes[i];
  Require(result.header <= static_cast<std::uint32_t>(quarvell::ImageCapacity));
  Require(bytes.size() == 4 + std::size_t{result.header});
  result.image.assign(bytes.begin() + 4, bytes.end());
  return result;
}

// Nothing clears the line buffer between conversions, and a short line's
// record reads columns an earlier line left behind, so every conversion here
// starts from the same contents.
void ResetLineBuffer() { std::memset(quarvell::LineBuffer, 0, sizeof quarvell::LineBuffer); }

// Every line read is counted at most once, as skipped, placed, dropped, of
// another type or the end-of-file record, and the lists stay within bounds.
void RequireConsistentCounts(const quarvell::ConversionReport& report) {
  Require(report.linesSkipped + report.dataRecordsPlaced + report.dataRecordsDropped +
              report.otherRecords + (report.endOfFileRecord ? 1 : 0) <=
          report.linesRead);
  Require(report.firstDroppedAddresses.size() <=
          std::min(quarvell::ConversionReport::kMaxDroppedAddresses,
                   static_cast<std::size_t>(report.dataRecordsDropped)));
  Require(report.problems.size() <= quarvell::ConversionReport::kMaxProblems);
  Require(static_cast<std::int64_t>(report.problems.size()) <= report.problemCount);
}

ImageFile Convert(const char* input, bool encode) {
  ResetLineBuffer();
  quarvell::ConvertHexFile(Dir() / input, Dir() / "image.bin", encode);
  return ReadImageFile(Dir() / "image.bin");
}

// The input, shorter than a block, behind one line of NUL bytes long enough
// that the reader's block boundary falls in the middle of the input. That
// line is skipped and leaves the line buffer all NUL, as ResetLineBuffer
// does, so the image must not change.
std::string PaddedToBlockBoundary(std::string_view input) {
  const std::size_t inputStart = quarvell::LineReader::kBlockSize - (input.size() + 1) / 2;
  std::string padded(inputStart - 1, '\0');
  padded += '\n';
  padded += input;
  return padded;
}

// Where to divide the input in three parts (two when the second division
// would fall at its end): where its first two bytes say.
std::vector<std::uint64_t> Division(std::string_view input) {
  const std::uint64_t size = input.size();
  const auto at = [&](std::size_t index, std::uint64_t from) {
    return from + 1 + static_cast<unsigned char>(input[index]) * (size - from - 1) / 256;
  };
  const std::uint64_t first = at(0, 0);
  const std::uint64_t second = at(1, first);
  if (second >= size) return {0, first};
  return {0, first, second};
}

// Reading in parts on several threads, as large files are, leaves the image,
// the line buffer and the report that reading line by line does.
void RequireSameInParts(std::string_view input, const ImageFile& plain,
                        const quarvell::ConversionReport& report, std::string_view lineBuffer) {
  if (input.size() < 2) return;
  ResetLineBuffer();
  quarvell::InputFile file(Dir() / "input.hex");
  const auto image = std::make_unique<quarvell::MarkedImage>();
  quarvell::ConversionReport partsReport;
  quarvell::ReadHexRecords(file, *image, &partsReport, Division(input));
  Require(std::string_view(quarvell::LineBuffer, quarvell::LineBufferSize) == lineBuffer);
  Require(partsReport == report);
  Require(static_cast<std::uint32_t>(image->image.ImageLength) == plain.header);
  Require(std::equal(plain.image.begin(), plain.image.end(), image->image.bytes.begin()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  WriteFile(Dir() / "input.hex", input);

  const ImageFile plain = Convert("input.hex", false);
  Require(Convert("input.hex", false) == plain);

  ImageFile encoded = Convert("input.hex", true);
  Require(encoded.header == plain.header);
  quarvell::DecodeImage(encoded.image);
  Require(encoded.image == plain.image);

  ResetLineBuffer();
  const quarvell::ConversionReport report = quarvell::ScanHexFile(Dir() / "input.hex");
  Require(report.imageLength == static_cast<std::int32_t>(plain.header));
  RequireConsistentCounts(report);
  RequireSameInParts(input, plain, report,
                     std::string(quarvell::LineBuffer, quarvell::LineBufferSize));

  if (input.size() < quarvell::LineReader::kBlockSize) {  // longer ones cross it anyway
    WriteFile(Dir() / "padded.hex", PaddedToBlockBoundary(input));
    Require(Convert("padded.hex", false) == plain);
  }
  return 0;
}
