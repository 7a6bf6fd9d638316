#include "hex_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string_view>
#include <utility>

#include "program_fit.h"
#include "record.h"
#include "record_checks.h"
#include "report_builder.h"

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
// a thread_local array otherwise. Both columns by index, then one load: made
// of two loads, a pair already read was put together again byte by byte, 4%
// of a conversion's instructions.
std::uint16_t PairAt(int column) {
  static_cast<void>(LineBuffer[column + 1]);
  std::uint16_t pair;
  std::memcpy(&pair, &LineBuffer[column], sizeof pair);
  return pair;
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

// Whether the line read holds a record of exactly its count's length, which
// every column of its bytes lies in.
bool FillsItsLine(LineRead read, std::int32_t count) {
  return !read.cut && !read.nul && count >= 0 &&
         read.length == record::kMinLength + 2 * static_cast<std::size_t>(count);
}

// The low 8 bits of HexValue of every pair of characters, as the image takes
// them, with kNotHex where the pair is not two hex digits: a byte's value and
// its check in one load. Above the sum of a record's bytes, which fills at
// most a line, so that one addition a byte sums and checks them.
constexpr std::uint16_t kNotHex = 0x4000;
static_assert(kNotHex > 255 * (LineReader::kMaxLineLength / 2));

constexpr bool IsHexDigit(std::int32_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

constexpr HexValueTable MakeByteValueTable() {
  HexValueTable table{};
  for (std::int32_t hi = 0; hi < 256; ++hi) {
    for (std::int32_t lo = 0; lo < 256; ++lo) {
      const CharPair pair{static_cast<unsigned char>(hi), static_cast<unsigned char>(lo)};
      const std::int32_t value = HexValue(hi, lo) & 0xFF;
      table[std::bit_cast<std::uint16_t>(pair)] =
          static_cast<std::int16_t>(IsHexDigit(hi) && IsHexDigit(lo) ? value : kNotHex | value);
    }
  }
  return table;
}

// Not constexpr, as kHexValues is not.
const HexValueTable kByteValues = MakeByteValueTable();

unsigned ByteValueAt(int column) { return static_cast<unsigned>(kByteValues[PairAt(column)]); }

// What one pass over the bytes of a record that fills its line found.
struct RecordBytes {
  bool sound;  // hex digits only, and the right checksum
  std::int32_t fillers;  // whole groups whose filler is not 0, erased words apart
};

// Reads the record in LineBuffer, which fills its line, in one pass, a load
// a byte: each whole group's word, its filler left out, goes to
// word(group, value), and every byte to the check.
template <typename WordTaker>
RecordBytes ReadRecordBytes(std::int32_t count, WordTaker word) {
  // Counts in kNotHex the pairs that are not hex digits too.
  unsigned sum = 0;
  const auto take = [&sum](int column) {
    const unsigned value = ByteValueAt(column);
    sum += value;
    return value;
  };
  for (int column = record::kCountColumn; column < record::kDataColumn; column += 2) take(column);
  std::int32_t fillers = 0;
  int column = record::kDataColumn;
  for (std::int32_t group = 0; group < count / record::kGroupBytes;
       ++group, column += record::kGroupColumns) {
    const unsigned low = take(column);
    const unsigned middle = take(column + 2);
    const unsigned high = take(column + 4);
    const unsigned filler = take(column + 6);
    // A filler that is not two hex digits is not 0 either; erased flash
    // reads as all 0xFF, its filler too, where a file is padded.
    if (filler != 0 && !(filler == 0xFF && low == 0xFF && middle == 0xFF && high == 0xFF))
      ++fillers;
    word(group, (low & 0xFF) | (middle & 0xFF) << 8 | (high & 0xFF) << 16);
  }
  // The bytes after the last whole group, and the checksum.
  for (const int end = record::kDataColumn + 2 * count; column < end; column += 2) take(column);
  take(column);
  return {sum < kNotHex && (sum & 0xFF) == 0, fillers};
}

}  // namespace

namespace {

// The value of a pair of hex digits, or -1.
std::int32_t StrictValue(std::uint16_t pair) {
  const std::int32_t value = kByteValues[pair];
  return (value & kNotHex) != 0 ? -1 : value;
}

}  // namespace

std::int32_t StrictByteAt(const char* line, std::size_t column) {
  const CharPair pair{static_cast<unsigned char>(line[column]),
                      static_cast<unsigned char>(line[column + 1])};
  return StrictValue(std::bit_cast<std::uint16_t>(pair));
}

bool IsSoundRecord(LineRead read) {
  const std::int32_t count = StrictValue(PairAt(record::kCountColumn));
  return LineBuffer[0] == ':' && FillsItsLine(read, count) &&
         ReadRecordBytes(count, [](std::int32_t, std::uint32_t) {}).sound;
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
  // As HexByteAt reads it, once: to the compiler, every store to the image
  // may change LineBuffer.
  std::int32_t count;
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
  return {count, start, groups, start >= 0 && start + packedLength <= ImageCapacity};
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

// The program address of a record's group.
std::uint64_t ProgramAddress(std::int32_t byteAddress, std::int32_t group) {
  return ProgramAddressOf(std::uint64_t{static_cast<std::uint32_t>(byteAddress)} +
                          std::uint64_t{record::kGroupBytes} * static_cast<std::uint64_t>(group));
}

// What the reading follows besides the image and the report.
struct Tracking {
  ConversionReport& report;
  // Every check and its problems for a caller's report; otherwise only the
  // counts that warnings need, a full check only for a line that is not a
  // sound record.
  bool everyCheck;
  ProgramFit fit{};
  // By image word: the line of the record that wrote it, or 0.
  std::vector<std::int64_t> writers = std::vector<std::int64_t>(ImageCapacity / 3, 0);
  std::int32_t UpperAddress = 0;
  // The line of the type-02 record in effect when its segment is not 0, or 0.
  std::int64_t movingSegmentLine = 0;
  // The word that the last placed record ends inside, or -1.
  std::int64_t lastSplitWord = -1;
};

// Placed words whose filler is not "00": none in any real build, but for
// erased words where a file is padded. A filler that the line does not hold
// is not known, and its record is corrupt.
std::int64_t NonZeroFillers(std::size_t lineLength, std::int32_t groups) {
  std::int64_t fillers = 0;
  for (std::int32_t group = 0; group < groups; ++group) {
    const int start = record::kDataColumn + group * record::kGroupColumns;
    const int column = start + kColumnsReadByGroup;
    if (static_cast<std::size_t>(column) + 2 <= lineLength &&
        (LineBuffer[column] != '0' || LineBuffer[column + 1] != '0') &&
        !record::IsErasedGroup(LineBuffer + start))
      ++fillers;
  }
  return fillers;
}

// A record longer than its line loses the words past the line's end.
void CountWordsLost(std::int32_t address, RecordWords words, ConversionReport& report) {
  const std::int32_t groups = words.groups;
  const std::int32_t lost = words.count / record::kGroupBytes - groups;
  if (lost <= 0) return;
  if (report.recordsLosingWords++ == 0) {
    report.firstRecordLosingWords = report.linesRead;
    report.firstWordLostToLength = static_cast<std::uint32_t>(ProgramAddress(address, groups));
  }
  report.wordsLostToLength += lost;
}

// A word whose bytes two records in a row share, the first ending inside it
// and the second starting there, is placed by neither.
void CountSplitWords(std::int32_t address, std::int32_t count, Tracking& tracking) {
  const auto first = static_cast<std::uint32_t>(address);
  const std::uint32_t end = first + static_cast<std::uint32_t>(std::max(count, 0));
  const auto wordOf = [](std::uint32_t at) {
    return static_cast<std::int64_t>(at / record::kGroupBytes);
  };
  ConversionReport& report = tracking.report;
  if (first % record::kGroupBytes != 0 && wordOf(first) == tracking.lastSplitWord &&
      report.wordsSplit++ == 0) {
    report.firstSplitLine = report.linesRead - 1;
    report.firstSplitWord = static_cast<std::uint32_t>(2 * wordOf(first));
  }
  tracking.lastSplitWord = end % record::kGroupBytes != 0 ? wordOf(end) : -1;
}

// Counts again words written again from image word first on, the first of
// them with the problem it is. Out of line, as its text needs a stack canary.
[[gnu::noinline]] void CountFirstRewrite(std::size_t first, std::int32_t words, std::int64_t again,
                                         Tracking& tracking) {
  ConversionReport& report = tracking.report;
  const std::int64_t line = report.linesRead;
  std::int64_t* const writers = tracking.writers.data() + first;
  std::int32_t firstAgain = 0;
  while (writers[firstAgain] == 0) ++firstAgain;
  const std::int64_t earlier = writers[firstAgain];
  std::fill_n(writers, words, line);
  const auto address =
      static_cast<std::uint32_t>(2 * (first + static_cast<std::size_t>(firstAgain)));
  // Only every record's check reports it as a problem.
  if (tracking.everyCheck)
    AddProblem(report, line, [&] {
      return "data record overwrites program address " + ProgramAddressText(address) +
             ", written at line " + std::to_string(earlier);
    });
  if (report.wordsWrittenTwice == 0) {
    report.firstRewriteLine = line;
    report.firstRewrittenLine = earlier;
    report.firstRewrittenWord = address;
  }
  report.wordsWrittenTwice += again;
}

// Notes which record wrote each image word, and counts the words that a
// record writes again, a problem too. One pass over the words, as some files
// write most of them again: the first word written again is looked for
// only when the report needs it.
[[gnu::always_inline]] inline void NoteWriter(std::size_t first, std::int32_t words,
                                              Tracking& tracking) {
  ConversionReport& report = tracking.report;
  std::int64_t* const writers = tracking.writers.data() + first;
  std::int64_t again = 0;
  for (std::int32_t word = 0; word < words; ++word) again += writers[word] != 0 ? 1 : 0;
  if (again != 0 && (report.wordsWrittenTwice == 0 || tracking.everyCheck)) {
    CountFirstRewrite(first, words, again, tracking);
    return;
  }
  std::fill_n(writers, words, report.linesRead);
  report.wordsWrittenTwice += again;
}

// Places or drops a data record that fills its line, read and checked in
// one pass; returns its non-zero fillers.
std::int32_t ReadWholeDataRecord(LineRead read, std::int32_t address, RecordWords words,
                                 ProgramImage& image, Tracking& tracking) {
  ConversionReport& report = tracking.report;
  const std::int32_t count = words.count;
  const std::int64_t line = report.linesRead;
  std::uint8_t* const to = image.bytes.data() + words.start;
  const RecordBytes bytes =
      words.fits ? ReadRecordBytes(count,
                                   [to](std::int32_t group, std::uint32_t value) {
                                     std::uint8_t* const at = to + std::ptrdiff_t{3} * group;
                                     at[0] = static_cast<std::uint8_t>(value >> 16);
                                     at[1] = static_cast<std::uint8_t>(value >> 8);
                                     at[2] = static_cast<std::uint8_t>(value);
                                   })
                 : ReadRecordBytes(
                       count, [&tracking, line, address](std::int32_t group, std::uint32_t value) {
                         tracking.fit.Dropped(line, ProgramAddress(address, group), value);
                       });
  if (!bytes.sound) {
    CheckRecordLine(LineBuffer, read, report);
  } else if (tracking.everyCheck) {
    CheckSoundRecord(LineBuffer, static_cast<std::size_t>(count), bytes.fillers > 0, report);
  }
  return bytes.fillers;
}

// Places or drops a data record that its line holds only in part, or with
// more after it: only the groups whose columns the line holds.
std::int32_t ReadPartialDataRecord(LineRead read, std::int32_t address, RecordWords words,
                                   ProgramImage& image, Tracking& tracking) {
  ConversionReport& report = tracking.report;
  const std::int64_t line = report.linesRead;
  CheckRecordLine(LineBuffer, read, report);
  if (words.fits) {
    PlaceDataRecord(image, words);
    if (read.cut) CountWordsLost(address, words, report);
    return static_cast<std::int32_t>(NonZeroFillers(read.length, words.groups));
  }
  for (std::int32_t group = 0, column = record::kDataColumn; group < words.groups;
       ++group, column += record::kGroupColumns) {
    tracking.fit.Dropped(line, ProgramAddress(address, group), WordAt(column));
  }
  // Past the cut, the words are not known: taken as program, as many as a
  // count in hex digits says.
  const std::int32_t inRecord =
      std::max(StrictByteAt(LineBuffer, record::kCountColumn), 0) / record::kGroupBytes;
  for (std::int32_t group = words.groups; read.cut && group < inRecord; ++group)
    tracking.fit.Dropped(line, ProgramAddress(address, group), 0);
  return 0;
}

// What a placed record adds to the report.
void CountPlaced(std::int32_t address, RecordWords words, std::int32_t fillers, ProgramImage& image,
                 Tracking& tracking) {
  ConversionReport& report = tracking.report;
  image.ImageLength = std::max(image.ImageLength, words.start + 3 * words.groups);
  NoteWriter(static_cast<std::size_t>(words.start / 3), words.groups, tracking);
  ++report.outcome.dataRecordsPlaced;
  report.programWordsPlaced += words.groups;
  if (fillers > 0 && std::exchange(report.nonZeroFillers, report.nonZeroFillers + fillers) == 0)
    report.firstNonZeroFiller = report.linesRead;
  CountSplitWords(address, words.count, tracking);
  if (tracking.movingSegmentLine != 0 && words.groups > 0 &&
      std::exchange(report.wordsAtSegmentAddresses,
                    report.wordsAtSegmentAddresses + words.groups) == 0)
    report.firstMovingSegmentRecord = tracking.movingSegmentLine;
}

void CountDropped(std::int32_t address, ConversionReport& report) {
  ++report.dataRecordsDropped;
  if (report.firstDroppedAddresses.size() < ConversionReport::kMaxDroppedAddresses)
    report.firstDroppedAddresses.push_back(static_cast<std::uint32_t>(address));
}

// Reads the usual data record, as a build writes it: whole on its line,
// whole groups at a group's address, hex digits only, the right checksum,
// each filler 0 or part of an erased word. Returns false for any other line,
// leaving the tracking as it was and the image as ReadDataRecord then leaves
// it, for that to read the line. Every check and count that ReadDataRecord
// makes of such a record is here, in fewer steps. Out of line: inlined in
// the reader's loop, its sums and counts lived on the stack, 5% slower.
[[gnu::noinline]] bool ReadUsualDataRecord(LineRead read, ProgramImage& image, Tracking& tracking) {
  const unsigned count = ByteValueAt(record::kCountColumn);
  // A count that is not two hex digits is too large for a line.
  if (read.cut || read.nul || count % record::kGroupBytes != 0 ||
      read.length != record::kMinLength + 2 * std::size_t{count} || tracking.movingSegmentLine != 0)
    return false;
  const unsigned high = ByteValueAt(record::kAddressColumn);
  const unsigned low = ByteValueAt(record::kAddressColumn + 2);
  const unsigned type = ByteValueAt(record::kTypeColumn);
  const std::int32_t address =
      WrappingAdd(static_cast<std::int32_t>(high * 256 + low), tracking.UpperAddress);
  if ((high | low | type) >= kNotHex || address % record::kGroupBytes != 0) return false;
  const std::int32_t groups = static_cast<std::int32_t>(count) / record::kGroupBytes;
  const std::int32_t start = address / record::kGroupBytes * 3;
  const bool fits = address >= 0 && start + 3 * groups <= ImageCapacity;
  unsigned sum = count + high + low + type;
  bool fillers = false;
  // Each group's bytes to place(group, low, middle, high).
  const auto readGroups = [groups, &sum, &fillers](auto place) {
    for (std::int32_t group = 0, column = record::kDataColumn; group < groups;
         ++group, column += record::kGroupColumns) {
      const unsigned first = ByteValueAt(column);
      const unsigned middle = ByteValueAt(column + 2);
      const unsigned last = ByteValueAt(column + 4);
      const unsigned filler = ByteValueAt(column + 6);
      sum += first + middle + last + filler;
      if (filler != 0)
        fillers |= !(filler == 0xFF && first == 0xFF && middle == 0xFF && last == 0xFF);
      place(group, first, middle, last);
    }
  };
  bool erased = true;  // every word dropped erased flash
  if (fits) {
    // ReadDataRecord places them again where the line is not a usual record.
    std::uint8_t* const to = image.bytes.data() + start;
    readGroups([to](std::int32_t group, unsigned first, unsigned middle, unsigned last) {
      std::uint8_t* const at = to + std::ptrdiff_t{3} * group;
      at[0] = static_cast<std::uint8_t>(last);
      at[1] = static_cast<std::uint8_t>(middle);
      at[2] = static_cast<std::uint8_t>(first);
    });
  } else {
    // The words are read again once the record proves usual: held here,
    // they gave the function a stack canary.
    readGroups([&erased](std::int32_t, unsigned first, unsigned middle, unsigned last) {
      erased &= (first & middle & last & 0xFF) == 0xFF;
    });
  }
  sum += ByteValueAt(record::kDataColumn + 2 * static_cast<int>(count));
  if (sum >= kNotHex || (sum & 0xFF) != 0 || fillers) return false;
  ConversionReport& report = tracking.report;
  if (!fits) {
    // Erased main flash, most of a read of a whole flash, only moves the
    // fit's top, which the last word moves furthest.
    const std::uint64_t last = ProgramAddress(address, groups - 1);
    if (groups > 0 && erased && tracking.fit.ErasedOnlyMovesTop(last)) {
      tracking.fit.Dropped(report.linesRead, last, ProgramFit::kErased);
    } else {
      for (std::int32_t group = 0, column = record::kDataColumn; group < groups;
           ++group, column += record::kGroupColumns)
        tracking.fit.Dropped(report.linesRead, ProgramAddress(address, group), WordAt(column));
    }
    CountDropped(address, report);
    return true;
  }
  image.ImageLength = std::max(image.ImageLength, start + 3 * groups);
  NoteWriter(static_cast<std::size_t>(start / 3), groups, tracking);
  ++report.outcome.dataRecordsPlaced;
  report.programWordsPlaced += groups;
  // It starts and ends at a word's start.
  tracking.lastSplitWord = -1;
  return true;
}

void ReadDataRecord(LineRead read, ProgramImage& image, Tracking& tracking) {
  const std::int32_t address = RecordAddress(tracking.UpperAddress);
  const RecordWords words = WordsOfRecord(read.length, address);
  const std::int32_t fillers = FillsItsLine(read, words.count)
                                   ? ReadWholeDataRecord(read, address, words, image, tracking)
                                   : ReadPartialDataRecord(read, address, words, image, tracking);
  if (words.fits) {
    CountPlaced(address, words, fillers, image, tracking);
  } else {
    CountDropped(address, tracking.report);
  }
}

// Shorter lines, and lines without the record mark, are skipped.
bool IsRecordLine(std::size_t length, const char* line) {
  return length >= record::kMinLength && line[0] == ':';
}

// Where a record starts in a line that holds one behind a UTF-8 byte-order
// mark or blanks, or 0.
std::size_t RecordBehindPrefix(const char* line, std::size_t length) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  std::size_t at = 0;
  while (at < length) {
    if (line[at] == ' ' || line[at] == '\t') {
      ++at;
    } else if (std::string_view(line + at, length - at).starts_with(kByteOrderMark)) {
      at += kByteOrderMark.size();
    } else {
      break;
    }
  }
  return at > 0 && length - at >= record::kMinLength && line[at] == ':' ? at : 0;
}

// A skipped line that holds a record behind a byte-order mark or blanks
// counts when the record's loss matters: data, the end of the file, or an
// address other than the one in effect.
void CountRecordNotAtLineStart(std::size_t length, Tracking& tracking) {
  const std::size_t at = RecordBehindPrefix(LineBuffer, length);
  if (at == 0) return;
  const char* const hidden = LineBuffer + at;
  const std::int32_t type = StrictByteAt(hidden, record::kTypeColumn);
  const auto upper = [hidden] {
    return static_cast<std::uint32_t>(StrictByteAt(hidden, record::kDataColumn) * 256 +
                                      StrictByteAt(hidden, record::kDataColumn + 2))
           << 16;
  };
  const bool matters =
      type == record::kData || type == record::kEndOfFile ||
      (type == record::kExtendedLinearAddress && length - at >= record::kMinLength + 4 &&
       upper() != static_cast<std::uint32_t>(tracking.UpperAddress));
  ConversionReport& report = tracking.report;
  if (matters && report.recordsNotAtLineStart++ == 0)
    report.firstRecordNotAtLineStart = report.linesRead;
}

// Whether the first line shows UTF-16 text: its byte-order mark, or a NUL
// beside the first record mark.
bool IsUtf16(const char* line, LineRead read) {
  if (!read.nul) return false;
  const auto byte = [line](int at) { return static_cast<unsigned char>(line[at]); };
  const bool byteOrderMark = read.length >= 2 && ((byte(0) == 0xFF && byte(1) == 0xFE) ||
                                                  (byte(0) == 0xFE && byte(1) == 0xFF));
  return byteOrderMark || (read.length == 1 && line[0] == ':') ||
         (read.length == 0 && line[1] == ':');
}

// A type-02 record moves what follows by its segment, which the reading does
// not apply; segment 0 moves nothing.
void ReadSegmentAddress(Tracking& tracking) {
  ConversionReport& report = tracking.report;
  if (report.segmentAddressRecords++ == 0) report.firstSegmentAddressRecord = report.linesRead;
  const std::int32_t segment =
      HexByteAt(record::kDataColumn) * 256 + HexByteAt(record::kDataColumn + 2);
  tracking.movingSegmentLine = segment != 0 ? report.linesRead : 0;
}

void ReadLinearAddress(Tracking& tracking) {
  tracking.UpperAddress = ExtendedLinearAddress();
  // It replaces a segment, which then moves nothing.
  tracking.movingSegmentLine = 0;
  ConversionReport& report = tracking.report;
  if (HexByteAt(record::kCountColumn) != 2 && report.linearAddressesMiscounted++ == 0)
    report.firstLinearAddressMiscounted = report.linesRead;
}

// Counts the records after where reading stopped, which are never read: a
// second file joined to the first. Into a buffer of its own, as the image's
// decoding may read what LineBuffer held before.
void CountRecordsAfter(LineReader& reader, std::int64_t& records, std::int64_t& firstLine,
                       std::int64_t linesRead) {
  char line[LineBufferSize];
  for (std::int64_t number = linesRead + 1; !reader.AtEnd(); ++number) {
    if (!IsRecordLine(reader.ReadLine(line).length, line)) continue;
    if (records++ == 0) firstLine = number;
  }
}

// Reads every line up to the end-of-file record or the end of the input into
// image, counting into the tracking's report.
void ReadRecords(LineReader& reader, ProgramImage& image, Tracking& tracking) {
  ConversionReport& report = tracking.report;
  while (!reader.AtEnd()) {
    const LineRead line = reader.ReadLine(LineBuffer);
    if (++report.linesRead == 1) report.utf16 = IsUtf16(LineBuffer, line);
    if (!IsRecordLine(line.length, LineBuffer)) {
      CheckRecordLine(LineBuffer, line, report);
      ++report.linesSkipped;
      CountRecordNotAtLineStart(line.length, tracking);
      continue;
    }
    const std::int32_t type = HexByteAt(record::kTypeColumn);
    // A data record checks itself as it is read.
    if (type != record::kData && (tracking.everyCheck || !IsSoundRecord(line)))
      CheckRecordLine(LineBuffer, line, report);
    if (type == record::kData) {
      if (!ReadUsualDataRecord(line, image, tracking)) ReadDataRecord(line, image, tracking);
    } else if (type == record::kEndOfFile) {
      report.endOfFileRecord = true;
      return;
    } else if (type == record::kExtendedLinearAddress) {
      ReadLinearAddress(tracking);
    } else {
      ++report.otherRecords;
      if (type == record::kExtendedSegmentAddress) ReadSegmentAddress(tracking);
    }
  }
}

// Looks past where reading stopped, at what has arrived, for the records of
// a second file.
void CountRecordsAfterTheEnd(LineReader& reader, ByteSource afterEnd, ConversionReport& report) {
  if (report.endOfFileRecord) {
    reader.ReadOn(std::move(afterEnd));
    CountRecordsAfter(reader, report.recordsAfterEnd, report.firstRecordAfterEnd, report.linesRead);
  } else if (reader.StoppedAtMark()) {
    reader.ReadOn(std::move(afterEnd));
    CountRecordsAfter(reader, report.recordsAfterMark, report.firstRecordAfterMark,
                      report.linesRead);
  }
}

}  // namespace

ConversionReport ReadHex(ByteSource source, ByteSource afterEnd, ProgramImage& image,
                         Checking checking, ReadWords* words) {
  ConversionReport report;
  LineReader reader(std::move(source));
  Tracking tracking{report, checking != Checking::kForWarnings};
  // The one hook of a caller that keeps the words: outside the loop.
  if (words != nullptr && words->keepDropped) tracking.fit.KeepDroppedIn(words->dropped);
  ReadRecords(reader, image, tracking);
  if (words != nullptr) words->writers = std::move(tracking.writers);
  CountRecordsAfterTheEnd(reader, std::move(afterEnd), report);
  const WordsLeftOut leftOut = tracking.fit.Finish(image.used());
  CountWordsLeftOut(leftOut, report);
  FinishReport(image.ImageLength, report);
  report.outcome.warnings = WarningsOf(report, leftOut);
  return report;
}

}  // namespace quarvell
