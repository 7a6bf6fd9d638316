#include "quarvell/convert.h"

#include <algorithm>
#include <array>
#include <bit>
#include <memory>
#include <optional>

#include "line_reader.h"
#include "quarvell/file.h"
#include "quarvell/image.h"
#include "read_records.h"
#include "record_check.h"

namespace quarvell {

thread_local char LineBuffer[LineBufferSize];

namespace {

// HexByteAt's arithmetic on two character codes, each 0 to 255.
constexpr std::int32_t HexValue(std::int32_t hi, std::int32_t lo) {
  std::int32_t digit = lo - 0x30;
  if (digit > 9) digit = (digit & 0x0F) + 9;
  std::int32_t value = digit + (hi - 0x30) * 16;
  if (value >= 0xA0) value = (value & 0xFF) + 0x90;
  return value;
}

// Two adjacent characters as one index, in the machine's byte order.
using CharPair = std::array<unsigned char, 2>;

// LineBuffer is read by index, never through a pointer, so that a
// bounds-checked build checks every column read: the sanitizers cannot guard
// a thread_local array otherwise.
std::uint16_t PairAt(int column) {
  const CharPair pair{static_cast<unsigned char>(LineBuffer[column]),
                      static_cast<unsigned char>(LineBuffer[column + 1])};
  return std::bit_cast<std::uint16_t>(pair);
}

// HexValue of every pair of characters, so that decoding a byte costs one
// load: files of millions of records decode several bytes per record. The
// values lie between -816 and 399.
using HexValueTable = std::array<std::int16_t, std::size_t{256} * 256>;

constexpr HexValueTable MakeHexValueTable() {
  HexValueTable table{};
  for (std::int32_t hi = 0; hi < 256; ++hi) {
    for (std::int32_t lo = 0; lo < 256; ++lo) {
      const CharPair pair{static_cast<unsigned char>(hi), static_cast<unsigned char>(lo)};
      table[std::bit_cast<std::uint16_t>(pair)] = static_cast<std::int16_t>(HexValue(hi, lo));
    }
  }
  return table;
}

// Not constexpr: some compilers' evaluation limits are too low for 65536
// entries, and those fill it at start-up instead.
const HexValueTable kHexValues = MakeHexValueTable();

}  // namespace

std::int32_t HexByteAt(int column) { return kHexValues[PairAt(column)]; }

namespace {

constexpr std::int32_t kDataRecord = 0;
constexpr std::int32_t kEndOfFileRecord = 1;
constexpr std::int32_t kExtendedLinearAddressRecord = 4;
constexpr int kDataColumn = 9;
constexpr int kGroupColumns = 8;  // four data bytes: low, middle, high, filler
// The toolchain's records hold 16 bytes; these are placed without a loop.
constexpr std::int32_t kGroupsOfUsualRecord = 4;
constexpr std::size_t kColumnsReadByGroup = 6;  // a group's low, middle and high byte
constexpr std::size_t kColumnsReadByAddressRecord = 13;  // its value is at columns 9 to 12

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

// The groups whose six columns read (c to c + 5) all lie before the line's end.
std::int32_t GroupsInLine(std::size_t lineLength) {
  if (lineLength < kDataColumn + kColumnsReadByGroup) return 0;
  return static_cast<std::int32_t>(
      (lineLength - kDataColumn - kColumnsReadByGroup) / kGroupColumns + 1);
}

// The program word at image offset 3 * word: its high, middle and low byte
// are the third, second and first byte of the group at column. By index, as
// LineBuffer is.
void PlaceWord(MarkedImage& image, std::size_t word, int column) {
  const std::size_t at = 3 * word;
  image.image.bytes[at] = static_cast<std::uint8_t>(HexByteAt(column + 4));
  image.image.bytes[at + 1] = static_cast<std::uint8_t>(HexByteAt(column + 2));
  image.image.bytes[at + 2] = static_cast<std::uint8_t>(HexByteAt(column));
  image.placed[word] = true;
}

// A line at least this long holds every column the four groups read.
constexpr std::size_t kUsualRecordColumns =
    kDataColumn + (kGroupsOfUsualRecord - 1) * kGroupColumns + kColumnsReadByGroup;

// Places the toolchain's record of four groups, which needs none of the
// arithmetic on its count. Returns false when it does not fit the image.
bool PlaceUsualDataRecord(MarkedImage& image, std::int32_t address) {
  constexpr std::int32_t kPackedLength = 3 * kGroupsOfUsualRecord;
  const std::int32_t start = address / 4 * 3;
  if (start < 0 || start + kPackedLength > ImageCapacity) return false;
  const auto word = static_cast<std::size_t>(start / 3);
  PlaceWord(image, word, kDataColumn);
  PlaceWord(image, word + 1, kDataColumn + kGroupColumns);
  PlaceWord(image, word + 2, kDataColumn + 2 * kGroupColumns);
  PlaceWord(image, word + 3, kDataColumn + 3 * kGroupColumns);
  image.image.ImageLength = std::max(image.image.ImageLength, start + kPackedLength);
  return true;
}

// Places a data record's program words, three bytes each, high byte first.
// Returns false when the record does not fit the image and was dropped.
bool PlaceDataRecord(MarkedImage& image, std::size_t lineLength, std::int32_t address) {
  const std::int32_t count = HexByteAt(1);
  if (count == 4 * kGroupsOfUsualRecord && lineLength >= kUsualRecordColumns) {
    return PlaceUsualDataRecord(image, address);
  }
  const std::int32_t packedLength = std::max(count * 3 / 4, 0);
  const std::int32_t start = address / 4 * 3;
  if (start < 0 || start + packedLength > ImageCapacity) return false;

  // A group is placed only while the line holds every column it reads.
  const std::int32_t groups = std::min(packedLength / 3, GroupsInLine(lineLength));
  const auto word = static_cast<std::size_t>(start / 3);
  for (int placed = 0, column = kDataColumn; placed < groups; ++placed, column += kGroupColumns) {
    PlaceWord(image, word + static_cast<std::size_t>(placed), column);
  }
  image.image.ImageLength = std::max(image.image.ImageLength, start + 3 * groups);
  return true;
}

// Shorter lines, and lines without the record mark, are skipped.
bool IsRecordLine(std::size_t length) { return length > 10 && LineBuffer[0] == ':'; }

}  // namespace

PartEnd ReadPart(LineReader& reader, std::uint64_t limit, MarkedImage& image,
                 std::int32_t& UpperAddress, ConversionReport* report) {
  PartEnd end;
  for (;;) {
    if (reader.AtEnd()) {
      end.endOfInput = true;
      break;
    }
    if (reader.Position() >= limit) break;
    bool cut = false;
    const std::size_t length = reader.ReadLine(LineBuffer, cut);
    if (report) CheckRecordLine(LineBuffer, length, cut, *report);
    if (!IsRecordLine(length)) {
      if (report) ++report->linesSkipped;
      continue;
    }
    const std::int32_t type = HexByteAt(7);
    if (type == kDataRecord) {
      end.usedStartingUpperAddress |= !end.sawAddressRecord;
      const std::int32_t address = RecordAddress(UpperAddress);
      const bool placed = PlaceDataRecord(image, length, address);
      if (report) CountDataRecord(placed, address, *report);
    } else if (type == kEndOfFileRecord) {
      if (report) report->endOfFileRecord = true;
      end.endOfInput = true;
      break;
    } else if (type == kExtendedLinearAddressRecord) {
      end.readEarlierColumns |= reader.ColumnsWritten() < kColumnsReadByAddressRecord;
      end.sawAddressRecord = true;
      UpperAddress = ExtendedLinearAddress();
    } else if (report) {
      ++report->otherRecords;
    }
  }
  end.columnsWritten = reader.ColumnsWritten();
  return end;
}

std::optional<std::uint64_t> FindAddressRecord(LineReader& reader, std::uint64_t limit) {
  while (!reader.AtEnd() && reader.Position() < limit) {
    const std::uint64_t lineStart = reader.Position();
    bool cut = false;
    const std::size_t length = reader.ReadLine(LineBuffer, cut);
    if (IsRecordLine(length) && HexByteAt(7) == kExtendedLinearAddressRecord) {
      return lineStart;
    }
  }
  return std::nullopt;
}

void ConvertHexFile(const std::filesystem::path& inputPath, const std::filesystem::path& outputPath,
                    bool encode, ConversionReport* report) {
  InputFile input(inputPath);
  OutputFile output(outputPath, input);
  const auto image = std::make_unique<MarkedImage>();
  if (report) *report = {};
  ReadHexRecords(input, *image, report, PartStarts(input.SeekableSize()));
  if (encode) EncodeImage(image->image.used());
  WriteImageFile(output, image->image.used());
  input.Close();
  output.Close();
}

ConversionReport ScanHexFile(const std::filesystem::path& inputPath) {
  InputFile input(inputPath);
  const auto image = std::make_unique<MarkedImage>();
  ConversionReport report;
  ReadHexRecords(input, *image, &report, PartStarts(input.SeekableSize()));
  input.Close();
  return report;
}

}  // namespace quarvell
