#include "hex_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>

#include "program_fit.h"
#include "quarvell/convert.h"
#include "record_checks.h"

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

// HexValue of every pair of characters, values -816 to 399: a byte is one load.
// Speed: bench's 100 MB file in 75 ms, 137 ms with HexValue worked out per byte.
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

// A group's low, middle and high byte.
constexpr int kColumnsReadByGroup = 2 * (record::kGroupBytes - 1);

// Sums in 32 bits with wrap-around, as the image arithmetic is defined.
std::int32_t WrappingAdd(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

std::int32_t RecordAddress(std::int32_t UpperAddress) {
  return WrappingAdd(
      HexByteAt(record::kAddressColumn) * 256 + HexByteAt(record::kAddressColumn + 2),
      UpperAddress);
}

std::int32_t ExtendedLinearAddress() {
  const auto upper = static_cast<std::uint32_t>(HexByteAt(record::kDataColumn) * 256 +
                                                HexByteAt(record::kDataColumn + 2));
  return static_cast<std::int32_t>(upper << 16);
}

// The groups whose six columns read (c to c + 5) all lie before the line's end.
std::int32_t GroupsInLine(std::size_t lineLength) {
  if (lineLength < record::kDataColumn + kColumnsReadByGroup) return 0;
  return static_cast<std::int32_t>(
      (lineLength - record::kDataColumn - kColumnsReadByGroup) / record::kGroupColumns + 1);
}

// The program word at image offset 3 * word: its high, middle and low byte
// are the third, second and first byte of the group at column. By index, as
// LineBuffer is.
void PlaceWord(ProgramImage& image, std::size_t word, int column) {
  const std::size_t at = 3 * word;
  image.bytes[at] = static_cast<std::uint8_t>(HexByteAt(column + 4));
  image.bytes[at + 1] = static_cast<std::uint8_t>(HexByteAt(column + 2));
  image.bytes[at + 2] = static_cast<std::uint8_t>(HexByteAt(column));
}

// The program word of the group at column, its filler left out.
std::uint32_t WordAt(int column) {
  return static_cast<std::uint32_t>(HexByteAt(column) & 0xFF) |
         static_cast<std::uint32_t>(HexByteAt(column + 2) & 0xFF) << 8 |
         static_cast<std::uint32_t>(HexByteAt(column + 4) & 0xFF) << 16;
}

// Where a data record's program words go.
struct RecordWords {
  std::int32_t start;  // image offset
  std::int32_t groups;  // the words the line holds in full
  bool fits;  // inside the image; a record that does not fit is dropped whole
};

RecordWords WordsOfRecord(std::size_t lineLength, std::int32_t address) {
  const std::int32_t count = HexByteAt(record::kCountColumn);
  const std::int32_t packedLength = std::max(count * 3 / 4, 0);
  const std::int32_t start = address / 4 * 3;
  // A group is placed only while the line holds every column it reads.
  const std::int32_t groups = std::min(packedLength / 3, GroupsInLine(lineLength));
  return {start, groups, start >= 0 && start + packedLength <= ImageCapacity};
}

// Places a data record's program words, three bytes each, high byte first.
// By value: the image's byte stores may alias anything held in memory, and
// a copy stays in registers.
void PlaceDataRecord(ProgramImage& image, RecordWords words) {
  const auto word = static_cast<std::size_t>(words.start / 3);
  for (int placed = 0, column = record::kDataColumn; placed < words.groups;
       ++placed, column += record::kGroupColumns) {
    PlaceWord(image, word + static_cast<std::size_t>(placed), column);
  }
  image.ImageLength = std::max(image.ImageLength, words.start + 3 * words.groups);
}

// The toolchain counts program memory in program addresses, two to a word,
// where the hex file counts four bytes a word.
std::uint64_t ProgramAddress(std::int32_t byteAddress, std::int32_t group) {
  return (std::uint64_t{static_cast<std::uint32_t>(byteAddress)} +
          std::uint64_t{record::kGroupBytes} * static_cast<std::uint64_t>(group)) /
         2;
}

// What the reading follows besides the image: always what the image lacks,
// and, with a report, every check.
struct Tracking {
  ConversionReport* report = nullptr;
  std::int64_t dataRecordsPlaced = 0;
  ProgramFit fit;
  ImageWriters writers;
};

void ReadDataRecord(std::size_t lineLength, std::int32_t address, ProgramImage& image,
                    Tracking& tracking) {
  const RecordWords words = WordsOfRecord(lineLength, address);
  ConversionReport* const report = tracking.report;
  const std::int64_t line = report ? report->linesRead : 0;
  if (words.fits) {
    PlaceDataRecord(image, words);
    ++tracking.dataRecordsPlaced;
    if (report) tracking.writers.Placed(line, words.start / 3, words.groups, *report);
  } else {
    for (std::int32_t group = 0, column = record::kDataColumn; group < words.groups;
         ++group, column += record::kGroupColumns) {
      tracking.fit.Dropped(line, ProgramAddress(address, group), WordAt(column));
    }
  }
  if (report) CountDataRecord(words.fits, address, *report);
}

// Shorter lines, and lines without the record mark, are skipped.
bool IsRecordLine(std::size_t length) {
  return length >= record::kMinLength && LineBuffer[0] == ':';
}

// Reads every line up to the end-of-file record or the end of the input into
// image, counting into the tracking's report when given.
void ReadRecords(LineReader& reader, ProgramImage& image, Tracking& tracking) {
  ConversionReport* const report = tracking.report;
  std::int32_t UpperAddress = 0;
  while (!reader.AtEnd()) {
    const LineRead line = reader.ReadLine(LineBuffer);
    if (report) CheckRecordLine(LineBuffer, line.length, line.cut, *report);
    if (!IsRecordLine(line.length)) {
      if (report) ++report->linesSkipped;
      continue;
    }
    const std::int32_t type = HexByteAt(record::kTypeColumn);
    if (type == record::kData) {
      ReadDataRecord(line.length, RecordAddress(UpperAddress), image, tracking);
    } else if (type == record::kEndOfFile) {
      if (report) report->endOfFileRecord = true;
      break;
    } else if (type == record::kExtendedLinearAddress) {
      UpperAddress = ExtendedLinearAddress();
    } else if (report) {
      ++report->otherRecords;
    }
  }
}

}  // namespace

ConversionOutcome ReadHex(ByteSource source, ProgramImage& image, ConversionReport* report) {
  if (report) *report = {};
  LineReader reader(std::move(source));
  Tracking tracking;
  tracking.report = report;
  ReadRecords(reader, image, tracking);
  const ProgramFit::LeftOut leftOut = tracking.fit.Finish(image.used());
  if (report) {
    CountWordsLeftOut(leftOut.words, leftOut.first, leftOut.line, *report);
    FinishReport(image.ImageLength, *report);
  }
  return {tracking.dataRecordsPlaced, leftOut.words, leftOut.first};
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
