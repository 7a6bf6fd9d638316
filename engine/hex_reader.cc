#include "hex_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string_view>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "program_fit.h"
#include "record.h"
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

// The byte value of every pair of hex digits, of either case, and -1 for
// every other pair: the check of a whole record costs a load a byte.
HexValueTable MakeStrictValueTable() {
  HexValueTable table;
  table.fill(-1);
  constexpr std::string_view kDigits = "0123456789abcdef0123456789ABCDEF";
  for (std::size_t hi = 0; hi < kDigits.size(); ++hi) {
    for (std::size_t lo = 0; lo < kDigits.size(); ++lo) {
      const CharPair pair{static_cast<unsigned char>(kDigits[hi]),
                          static_cast<unsigned char>(kDigits[lo])};
      table[std::bit_cast<std::uint16_t>(pair)] = static_cast<std::int16_t>(hi % 16 * 16 + lo % 16);
    }
  }
  return table;
}

const HexValueTable kStrictValues = MakeStrictValueTable();

}  // namespace

std::int32_t HexByteAt(int column) { return kHexValues[PairAt(column)]; }

namespace {

#if defined(__SSE2__)
// Whether the characters at columns 1 to length - 1 of line are hex digits
// whose bytes sum to 0 modulo 256: sixteen characters a step. line must hold
// 16 bytes past length.
bool IsHexSummingToZero(const char* line, std::size_t length) {
  const __m128i columns = _mm_setr_epi8(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
  // Columns 1, 3, 5... hold the high digits, the first of each chunk's pairs.
  const __m128i highDigits = _mm_set1_epi16(0x00FF);
  int invalid = 0;
  __m128i high = _mm_setzero_si128();
  __m128i low = _mm_setzero_si128();
  for (std::size_t at = 1; at < length; at += 16) {
    const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + at));
    const __m128i inLine =
        _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(length - at + 1)), columns);
    // Codes from 0x80 on are negative, below every bound.
    const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(chars, _mm_set1_epi8('0' - 1)),
                                        _mm_cmpgt_epi8(_mm_set1_epi8('9' + 1), chars));
    const __m128i lower = _mm_or_si128(chars, _mm_set1_epi8(0x20));
    const __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(lower, _mm_set1_epi8('a' - 1)),
                                         _mm_cmpgt_epi8(_mm_set1_epi8('f' + 1), lower));
    invalid |= _mm_movemask_epi8(_mm_andnot_si128(_mm_or_si128(digit, letter), inLine));
    const __m128i value = _mm_and_si128(_mm_add_epi8(_mm_and_si128(chars, _mm_set1_epi8(0x0F)),
                                                     _mm_and_si128(letter, _mm_set1_epi8(9))),
                                        inLine);
    high = _mm_add_epi64(high, _mm_sad_epu8(_mm_and_si128(value, highDigits), _mm_setzero_si128()));
    low =
        _mm_add_epi64(low, _mm_sad_epu8(_mm_andnot_si128(highDigits, value), _mm_setzero_si128()));
  }
  const __m128i sums = _mm_add_epi64(_mm_slli_epi64(high, 4), low);
  const auto sum = static_cast<std::uint32_t>(_mm_cvtsi128_si32(sums)) +
                   static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
  return invalid == 0 && (sum & 0xFF) == 0;
}
#else
bool IsHexSummingToZero(const char* line, std::size_t length) {
  std::int32_t invalid = 0;
  std::int32_t sum = 0;
  for (std::size_t column = 1; column < length; column += 2) {
    const CharPair pair{static_cast<unsigned char>(line[column]),
                        static_cast<unsigned char>(line[column + 1])};
    const std::int32_t value = kStrictValues[std::bit_cast<std::uint16_t>(pair)];
    invalid |= value;
    sum += value;
  }
  return invalid >= 0 && (sum & 0xFF) == 0;
}
#endif

}  // namespace

bool IsSoundRecord(LineRead read, const char* inBlock) {
  if (read.cut || read.nul || read.length < record::kMinLength || LineBuffer[0] != ':')
    return false;
  const std::int32_t count = kStrictValues[PairAt(record::kCountColumn)];
  if (count < 0 || read.length != record::kMinLength + 2 * static_cast<std::size_t>(count))
    return false;
  if (inBlock != nullptr) return IsHexSummingToZero(inBlock, read.length);
  // A copy with room behind it for the last step's reads.
  std::array<char, LineBufferSize + 16> line{};
  std::memcpy(line.data(), LineBuffer, LineBufferSize);
  return IsHexSummingToZero(line.data(), read.length);
}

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

// What the reading follows besides the image and the report.
struct Tracking {
  ConversionReport& report;
  // Every check and its problems for a caller's report; otherwise only the
  // counts that warnings need, a full check only for a line that is not a
  // sound record.
  bool everyCheck;
  ProgramFit fit;
  ImageWriters writers;
};

// Placed words whose filler is not "00": none in any real build. A filler
// that the line does not hold is not known, and its record is corrupt.
std::int64_t NonZeroFillers(std::size_t lineLength, std::int32_t groups) {
  std::int64_t fillers = 0;
  for (std::int32_t group = 0; group < groups; ++group) {
    const int column = record::kDataColumn + group * record::kGroupColumns + kColumnsReadByGroup;
    if (static_cast<std::size_t>(column) + 2 <= lineLength &&
        (LineBuffer[column] != '0' || LineBuffer[column + 1] != '0'))
      ++fillers;
  }
  return fillers;
}

// A record longer than its line loses the words past the line's end.
void CountWordsLost(std::int32_t address, std::int32_t groups, ConversionReport& report) {
  const std::int32_t lost = HexByteAt(record::kCountColumn) / record::kGroupBytes - groups;
  if (lost <= 0) return;
  if (report.wordsLostToLength == 0)
    report.firstWordLostToLength = static_cast<std::uint32_t>(ProgramAddress(address, groups));
  report.wordsLostToLength += lost;
}

void ReadDataRecord(LineRead read, std::int32_t address, ProgramImage& image, Tracking& tracking) {
  const RecordWords words = WordsOfRecord(read.length, address);
  ConversionReport& report = tracking.report;
  const std::int64_t line = report.linesRead;
  if (words.fits) {
    PlaceDataRecord(image, words);
    if (tracking.everyCheck) tracking.writers.Placed(line, words.start / 3, words.groups, report);
    report.programWordsPlaced += words.groups;
    report.nonZeroFillers += NonZeroFillers(read.length, words.groups);
    if (read.cut) CountWordsLost(address, words.groups, report);
  } else {
    for (std::int32_t group = 0, column = record::kDataColumn; group < words.groups;
         ++group, column += record::kGroupColumns) {
      tracking.fit.Dropped(line, ProgramAddress(address, group), WordAt(column));
    }
  }
  CountDataRecord(words.fits, address, report);
}

// Shorter lines, and lines without the record mark, are skipped.
bool IsRecordLine(std::size_t length, const char* line) {
  return length >= record::kMinLength && line[0] == ':';
}

// Counts the records after the end-of-file record, which are never read: a
// second file joined to the first. Into a buffer of its own, as the image's
// decoding may read what LineBuffer held before.
void CountRecordsAfterEnd(LineReader& reader, ConversionReport& report) {
  char line[LineBufferSize];
  for (std::int64_t number = report.linesRead + 1; !reader.AtEnd(); ++number) {
    if (!IsRecordLine(reader.ReadLine(line).length, line)) continue;
    if (report.recordsAfterEnd++ == 0) report.firstRecordAfterEnd = number;
  }
}

// Reads every line up to the end-of-file record or the end of the input into
// image, counting into the tracking's report.
void ReadRecords(LineReader& reader, ProgramImage& image, Tracking& tracking) {
  ConversionReport& report = tracking.report;
  std::int32_t UpperAddress = 0;
  while (!reader.AtEnd()) {
    const LineRead line = reader.ReadLine(LineBuffer);
    ++report.linesRead;
    if (tracking.everyCheck || !IsSoundRecord(line, reader.LastLineInBlock()))
      CheckRecordLine(LineBuffer, line, report);
    if (!IsRecordLine(line.length, LineBuffer)) {
      ++report.linesSkipped;
      continue;
    }
    const std::int32_t type = HexByteAt(record::kTypeColumn);
    if (type == record::kData) {
      ReadDataRecord(line, RecordAddress(UpperAddress), image, tracking);
    } else if (type == record::kEndOfFile) {
      report.endOfFileRecord = true;
      CountRecordsAfterEnd(reader, report);
      return;
    } else if (type == record::kExtendedLinearAddress) {
      UpperAddress = ExtendedLinearAddress();
    } else {
      ++report.otherRecords;
      // Its segment is not applied, so the data after it would land elsewhere.
      if (type == record::kExtendedSegmentAddress && report.segmentAddressRecords++ == 0)
        report.firstSegmentAddressRecord = report.linesRead;
    }
  }
}

}  // namespace

ConversionReport ReadHex(ByteSource source, ProgramImage& image, Checking checking) {
  ConversionReport report;
  LineReader reader(std::move(source));
  Tracking tracking{report, checking != Checking::kForWarnings, {}, {}};
  ReadRecords(reader, image, tracking);
  const WordsLeftOut leftOut = tracking.fit.Finish(image.used());
  CountWordsLeftOut(leftOut, report);
  FinishReport(image.ImageLength, report);
  report.outcome.warnings = WarningsOf(report, leftOut);
  return report;
}

}  // namespace quarvell
