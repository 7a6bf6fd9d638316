#include "quarvell/convert.h"

#include <algorithm>
#include <memory>

#include "line_reader.h"
#include "quarvell/file.h"
#include "quarvell/image.h"
#include "record_check.h"

namespace quarvell {

thread_local char LineBuffer[LineBufferSize];

std::int32_t HexByteAt(int column) {
  const std::int32_t hi = static_cast<unsigned char>(LineBuffer[column]);
  const std::int32_t lo = static_cast<unsigned char>(LineBuffer[column + 1]);
  std::int32_t digit = lo - 0x30;
  if (digit > 9) digit = (digit & 0x0F) + 9;
  std::int32_t value = digit + (hi - 0x30) * 16;
  if (value >= 0xA0) value = (value & 0xFF) + 0x90;
  return value;
}

namespace {

constexpr std::int32_t kDataRecord = 0;
constexpr std::int32_t kEndOfFileRecord = 1;
constexpr std::int32_t kExtendedLinearAddressRecord = 4;
constexpr int kDataColumn = 9;
constexpr int kGroupColumns = 8;  // four data bytes: low, middle, high, filler

// Sums in 32 bits with wrap-around, as the image arithmetic is defined.
std::int32_t WrappingAdd(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

std::int32_t RecordAddress(std::int32_t UpperAddress) {
  return WrappingAdd(HexByteAt(3) * 256 + HexByteAt(5), UpperAddress);
}

std::int32_t ExtendedLinearAddress() {
  const auto upper = static_cast<std::uint32_t>(HexByteAt(9) * 256 + HexByteAt(11));
  return static_cast<std::int32_t>(upper << 16);
}

// Places a data record's program words, three bytes each, high byte first.
// Returns false when the record does not fit the image and was dropped.
bool PlaceDataRecord(ProgramImage& image, std::size_t lineLength, std::int32_t address) {
  const std::int32_t count = HexByteAt(1);
  const std::int32_t packedLength = std::max(count * 3 / 4, 0);
  const std::int32_t start = address / 4 * 3;
  if (start < 0 || start + packedLength > ImageCapacity) return false;

  // A group is placed only while the line holds every column it reads.
  const std::int32_t groups = packedLength / 3;
  std::int32_t placed = 0;
  for (int column = kDataColumn;
       placed < groups && static_cast<std::size_t>(column + 5) < lineLength;
       column += kGroupColumns, ++placed) {
    std::uint8_t* word = &image.bytes[static_cast<std::size_t>(start + 3 * placed)];
    word[0] = static_cast<std::uint8_t>(HexByteAt(column + 4));
    word[1] = static_cast<std::uint8_t>(HexByteAt(column + 2));
    word[2] = static_cast<std::uint8_t>(HexByteAt(column));
  }
  image.ImageLength = std::max(image.ImageLength, start + 3 * placed);
  return true;
}

void ReadHexRecords(InputFile& input, ProgramImage& image, ConversionReport* report) {
  LineReader reader(input);
  std::int32_t UpperAddress = 0;
  std::int64_t lineNumber = 0;  // counted here too, so a plain conversion needs no report
  while (!reader.AtEnd()) {
    bool cut = false;
    const std::size_t length = reader.ReadLine(LineBuffer, cut);
    ++lineNumber;
    if (report) CheckRecordLine(LineBuffer, length, cut, lineNumber, *report);
    if (length <= 10 || LineBuffer[0] != ':') {
      if (report) ++report->linesSkipped;
      continue;
    }
    const std::int32_t type = HexByteAt(7);
    if (type == kDataRecord) {
      const std::int32_t address = RecordAddress(UpperAddress);
      const bool placed = PlaceDataRecord(image, length, address);
      if (report) CountDataRecord(placed, address, *report);
    } else if (type == kEndOfFileRecord) {
      if (report) report->endOfFileRecord = true;
      break;
    } else if (type == kExtendedLinearAddressRecord) {
      UpperAddress = ExtendedLinearAddress();
    } else if (report) {
      ++report->otherRecords;
    }
  }
  if (report) FinishReport(image.ImageLength, *report);
}

}  // namespace

void ConvertHexFile(const std::filesystem::path& inputPath, const std::filesystem::path& outputPath,
                    bool encode, ConversionReport* report) {
  InputFile input(inputPath);
  OutputFile output(outputPath, input);
  const auto image = std::make_unique<ProgramImage>();
  if (report) *report = {};
  ReadHexRecords(input, *image, report);
  if (encode) EncodeImage(image->used());
  WriteImageFile(output, image->used());
  input.Close();
  output.Close();
}

ConversionReport ScanHexFile(const std::filesystem::path& inputPath) {
  InputFile input(inputPath);
  const auto image = std::make_unique<ProgramImage>();
  ConversionReport report;
  ReadHexRecords(input, *image, &report);
  input.Close();
  return report;
}

}  // namespace quarvell
