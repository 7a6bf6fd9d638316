#include "record_checks.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "hex_reader.h"
#include "quarvell/image.h"
#include "record.h"
#include "report_builder.h"

namespace quarvell {
namespace {

// Compares explicit ranges, so the result does not depend on the locale. The -1 lets callers tell
// a bad digit from '0'.
int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// digits is a minimum width, padded with zeros: Hex(4, 4) gives 0x0004, while a larger value keeps
// its extra digits.
std::string Hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

// Quotes printable ASCII and gives other characters as a code, so that a control character cannot
// disturb the message: a tab becomes 0x09.
std::string Printable(char c) {
  // Without the cast a byte above 0x7F could be negative where char is signed, and would print as
  // more than two hex digits.
  const auto code = static_cast<unsigned char>(c);
  if (code >= 0x20 && code < 0x7F) return std::string("'") + c + "'";
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", code);
  return text;
}

// The first column in [first, last) that is not a hex digit, or last.
std::size_t FirstNonHex(const char* line, std::size_t first, std::size_t last) {
  while (first < last && HexDigitValue(line[first]) >= 0) ++first;
  // Equal to last when the whole range is hex, so callers test for a result below last.
  return first;
}

void AddNonHexProblem(const char* line, std::size_t column, std::int64_t lineNumber,
                      ConversionReport& report) {
  ++report.recordsWithNonHex;
  AddProblem(report, lineNumber, [&] {
    return "non-hex character " + Printable(line[column]) + " at column " +
           std::to_string(column + 1);
  });
}

// The fillers of a data record at offset, with dataBytes data bytes.
void CheckFillers(const char* line, std::size_t dataBytes, unsigned offset, std::int64_t lineNumber,
                  ConversionReport& report) {
  for (std::size_t group = 0; group + record::kGroupBytes <= dataBytes;
       group += record::kGroupBytes) {
    const std::size_t column = record::kDataColumn + 2 * group;
    const int filler = StrictByteAt(line, column + record::kGroupColumns - 2);
    // Erased flash reads as all 0xFF, its filler too, where a file is padded.
    if (filler == 0 || record::IsErasedGroup(line + column)) continue;
    AddProblem(report, lineNumber, [&] {
      return "filler byte of the program word at offset " + Hex(offset + group, 4) + " is " +
             Hex(static_cast<unsigned>(filler), 2) + ", not 0";
    });
  }
}

std::string DataBytes(std::size_t count) {
  return CountedText(static_cast<std::int64_t>(count), "data byte", "data bytes");
}

// The checks that depend on a well-formed record's type.
void CheckRecordKind(const char* line, std::size_t count, bool fillers, std::int64_t lineNumber,
                     ConversionReport& report) {
  const int type = StrictByteAt(line, record::kTypeColumn);
  const auto offset = static_cast<unsigned>(StrictByteAt(line, record::kAddressColumn) * 256 +
                                            StrictByteAt(line, record::kAddressColumn + 2));
  if (type == record::kData && count % record::kGroupBytes != 0)
    AddProblem(report, lineNumber,
               [&] { return "data record with " + DataBytes(count) + ", not a multiple of 4"; });
  // Rounded down to its word, such a record writes bytes of two words into one.
  if (type == record::kData && offset % record::kGroupBytes != 0)
    AddProblem(report, lineNumber,
               [&] { return "data record at offset " + Hex(offset, 4) + ", not a multiple of 4"; });
  if (type == record::kData && fillers) CheckFillers(line, count, offset, lineNumber, report);
  // Segment 0 moves nothing.
  if (type == record::kExtendedSegmentAddress &&
      (count != 2 || StrictByteAt(line, record::kDataColumn) != 0 ||
       StrictByteAt(line, record::kDataColumn + 2) != 0))
    AddProblem(report, lineNumber,
               [&] { return "extended segment address record (type 02), not supported"; });
  if (type == record::kExtendedLinearAddress && count != 2)
    AddProblem(report, lineNumber, [&] {
      return "extended linear address record with " + DataBytes(count) + ", not 2";
    });
  if (type > record::kLastKnownType)
    AddProblem(report, lineNumber,
               [&] { return "record of unknown type " + Hex(static_cast<unsigned>(type), 2); });
}

using Warning = ConversionWarning;

void CountCorrupt(std::int64_t lineNumber, unsigned causes, ConversionReport& report) {
  if (report.corruptRecords++ == 0) report.firstCorruptLine = lineNumber;
  report.corruptCauses |= causes;
}

// The checks of a line that starts with ':'; what makes it corrupt, a record
// whose data the image may lack or hold wrongly (ConversionWarning::Cause),
// or 0.
unsigned CheckRecord(const char* line, std::size_t length, bool cut, std::int64_t lineNumber,
                     ConversionReport& report) {
  if (length < record::kMinLength) {
    AddProblem(report, lineNumber,
               [&] { return "record too short: " + std::to_string(length) + " characters"; });
    return Warning::kFewerCharacters;
  }
  if (const std::size_t bad = FirstNonHex(line, record::kCountColumn, record::kDataColumn);
      bad < record::kDataColumn) {
    AddNonHexProblem(line, bad, lineNumber, report);
    return Warning::kNonHexCharacter;
  }
  const auto count = static_cast<std::size_t>(StrictByteAt(line, record::kCountColumn));
  const std::size_t recordLength = record::kMinLength + 2 * count;
  if (length < recordLength) {
    const std::size_t held = (length - record::kMinLength) / 2;
    if (cut) {
      if (report.recordsTooLong++ == 0) report.firstRecordTooLong = lineNumber;
      AddProblem(report, lineNumber, [&] {
        return "record cut at 100 characters: its count says " + DataBytes(count);
      });
      return 0;
    }
    ++report.recordsCutShort;
    AddProblem(report, lineNumber, [&] {
      return "record holds " + DataBytes(held) + ", its count says " + std::to_string(count);
    });
    return Warning::kFewerCharacters;
  }
  if (const std::size_t bad = FirstNonHex(line, record::kDataColumn, recordLength);
      bad < recordLength) {
    AddNonHexProblem(line, bad, lineNumber, report);
    return Warning::kNonHexCharacter;
  }
  unsigned causes = 0;
  unsigned sum = 0;
  for (std::size_t column = record::kCountColumn; column < recordLength; column += 2)
    sum += static_cast<unsigned>(StrictByteAt(line, column));
  if ((sum & 0xFF) != 0) {
    ++report.checksumMismatches;
    causes |= Warning::kWrongChecksum;
    const auto stated = static_cast<unsigned>(StrictByteAt(line, recordLength - 2));
    AddProblem(report, lineNumber, [&] {
      return "checksum is " + Hex(stated, 2) + ", should be " + Hex((stated - sum) & 0xFF, 2);
    });
  }
  if (length > recordLength || cut) {
    AddProblem(report, lineNumber, [&] {
      return "characters after the checksum, from column " + std::to_string(recordLength + 1);
    });
    // A line break lost between two records leaves the second after the
    // first, never read.
    if (std::memchr(line + recordLength, ':', length - recordLength) != nullptr) {
      ++report.recordsJoined;
      causes |= Warning::kLostLineBreak;
    }
  }
  CheckRecordKind(line, count, true, lineNumber, report);
  return causes;
}

}  // namespace

void CheckRecordLine(const char* line, LineRead read, ConversionReport& report) {
  const std::int64_t lineNumber = report.linesRead;
  // A NUL hides the rest of its line from every check: whatever record it
  // held is lost.
  if (read.nul) {
    ++report.recordsWithNonHex;
    CountCorrupt(lineNumber, Warning::kNulCharacter, report);
    AddProblem(report, lineNumber,
               [&] { return "NUL character at column " + std::to_string(read.length + 1); });
    return;
  }
  if (read.length == 0) return;
  if (line[0] != ':') {
    AddProblem(report, lineNumber, [&] {
      return "not a record: the line starts with " + Printable(line[0]) + ", not ':'";
    });
    return;
  }
  if (const unsigned causes = CheckRecord(line, read.length, read.cut, lineNumber, report))
    CountCorrupt(lineNumber, causes, report);
}

void CheckSoundRecord(const char* line, std::size_t count, bool fillers, ConversionReport& report) {
  CheckRecordKind(line, count, fillers, report.linesRead, report);
}

}  // namespace quarvell
