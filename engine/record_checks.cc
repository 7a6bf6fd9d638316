#include "record_checks.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "hex_reader.h"

namespace quarvell {
namespace {

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Strict decoding of the byte at columns column and column + 1; -1 if either
// is not a hex digit.
int StrictByteAt(const char* line, std::size_t column) {
  const int hi = HexDigitValue(line[column]);
  const int lo = HexDigitValue(line[column + 1]);
  return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

std::string Hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

std::string Printable(char c) {
  const auto code = static_cast<unsigned char>(c);
  if (code >= 0x20 && code < 0x7F) return std::string("'") + c + "'";
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", code);
  return text;
}

// The first column in [first, last) that is not a hex digit, or last.
std::size_t FirstNonHex(const char* line, std::size_t first, std::size_t last) {
  while (first < last && HexDigitValue(line[first]) >= 0) ++first;
  return first;
}

void AddNonHexProblem(const char* line, std::size_t column, std::int64_t lineNumber,
                      ConversionReport& report) {
  ++report.recordsWithNonHex;
  AddProblem(
      report, lineNumber,
      "non-hex character " + Printable(line[column]) + " at column " + std::to_string(column + 1));
}

void CheckFillers(const char* line, std::size_t dataBytes, std::int64_t lineNumber,
                  ConversionReport& report) {
  const auto address = static_cast<unsigned>(StrictByteAt(line, record::kAddressColumn) * 256 +
                                             StrictByteAt(line, record::kAddressColumn + 2));
  for (std::size_t group = 0; group + record::kGroupBytes <= dataBytes;
       group += record::kGroupBytes) {
    const int filler =
        StrictByteAt(line, record::kDataColumn + 2 * (group + record::kGroupBytes - 1));
    if (filler == 0) continue;
    ++report.nonZeroFillers;
    AddProblem(report, lineNumber,
               "filler byte of the program word at offset " + Hex(address + group, 4) + " is " +
                   Hex(static_cast<unsigned>(filler), 2) + ", not 0");
  }
}

std::string ProgramAddressText(std::uint32_t address) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%06X", address);
  return text;
}

}  // namespace

void AddProblem(ConversionReport& report, std::int64_t line, std::string text) {
  ++report.problemCount;
  // Problems found once the input is read belong before those of later lines.
  auto& problems = report.problems;
  const auto at =
      std::upper_bound(problems.begin(), problems.end(), line,
                       [](std::int64_t l, const auto& problem) { return l < problem.line; });
  if (problems.size() == ConversionReport::kMaxProblems && at == problems.end()) return;
  problems.insert(at, {line, std::move(text)});
  if (problems.size() > ConversionReport::kMaxProblems) problems.pop_back();
}

void CheckRecordLine(const char* line, std::size_t length, bool cut, ConversionReport& report) {
  const std::int64_t lineNumber = ++report.linesRead;
  if (length == 0) return;
  if (line[0] != ':') {
    AddProblem(report, lineNumber,
               "not a record: the line starts with " + Printable(line[0]) + ", not ':'");
    return;
  }
  if (length < record::kMinLength) {
    AddProblem(report, lineNumber, "record too short: " + std::to_string(length) + " characters");
    return;
  }
  if (const std::size_t bad = FirstNonHex(line, record::kCountColumn, record::kDataColumn);
      bad < record::kDataColumn) {
    AddNonHexProblem(line, bad, lineNumber, report);
    return;
  }
  const auto count = static_cast<std::size_t>(StrictByteAt(line, record::kCountColumn));
  const std::size_t recordLength = record::kMinLength + 2 * count;
  if (length < recordLength) {
    const std::size_t held = (length - record::kMinLength) / 2;
    ++report.recordsCutShort;
    AddProblem(report, lineNumber,
               cut ? "record cut at 100 characters: its count says " + std::to_string(count) +
                         " data bytes"
                   : "record holds " + std::to_string(held) + " data bytes, its count says " +
                         std::to_string(count));
    return;
  }
  if (const std::size_t bad = FirstNonHex(line, record::kDataColumn, recordLength);
      bad < recordLength) {
    AddNonHexProblem(line, bad, lineNumber, report);
    return;
  }
  unsigned sum = 0;
  for (std::size_t column = record::kCountColumn; column < recordLength; column += 2)
    sum += static_cast<unsigned>(StrictByteAt(line, column));
  if ((sum & 0xFF) != 0) {
    ++report.checksumMismatches;
    const auto stated = static_cast<unsigned>(StrictByteAt(line, recordLength - 2));
    AddProblem(report, lineNumber,
               "checksum is " + Hex(stated, 2) + ", should be " + Hex((stated - sum) & 0xFF, 2));
  }
  // A line break lost between two records leaves the second after the first.
  if (length > recordLength || cut)
    AddProblem(report, lineNumber,
               "characters after the checksum, from column " + std::to_string(recordLength + 1));
  const int type = StrictByteAt(line, record::kTypeColumn);
  const auto offset = static_cast<unsigned>(StrictByteAt(line, record::kAddressColumn) * 256 +
                                            StrictByteAt(line, record::kAddressColumn + 2));
  if (type == record::kData && count % record::kGroupBytes != 0)
    AddProblem(report, lineNumber,
               "data record with " + std::to_string(count) + " data bytes, not a multiple of 4");
  // Rounded down to its word, such a record writes bytes of two words into one.
  if (type == record::kData && offset % record::kGroupBytes != 0)
    AddProblem(report, lineNumber,
               "data record at offset " + Hex(offset, 4) + ", not a multiple of 4");
  if (type == record::kData) CheckFillers(line, count, lineNumber, report);
  // Its segment is not applied, so the data after it would land elsewhere.
  if (type == record::kExtendedSegmentAddress)
    AddProblem(report, lineNumber, "extended segment address record (type 02), not supported");
  if (type == record::kExtendedLinearAddress && count != 2)
    AddProblem(
        report, lineNumber,
        "extended linear address record with " + std::to_string(count) + " data bytes, not 2");
}

void ImageWriters::Placed(std::int64_t line, std::size_t first, std::int32_t words,
                          ConversionReport& report) {
  if (words <= 0) return;
  if (writers_.empty()) writers_.assign(ImageCapacity / 3, 0);
  const std::size_t end = first + static_cast<std::size_t>(words);
  const auto again = std::find_if(writers_.begin() + static_cast<std::ptrdiff_t>(first),
                                  writers_.begin() + static_cast<std::ptrdiff_t>(end),
                                  [](std::int64_t writer) { return writer != 0; });
  if (again != writers_.begin() + static_cast<std::ptrdiff_t>(end)) {
    const auto word = static_cast<std::uint32_t>(again - writers_.begin());
    AddProblem(report, line,
               "data record overwrites program address " + ProgramAddressText(2 * word) +
                   ", written at line " + std::to_string(*again));
  }
  std::fill(writers_.begin() + static_cast<std::ptrdiff_t>(first),
            writers_.begin() + static_cast<std::ptrdiff_t>(end), line);
}

void CountDataRecord(bool placed, std::int32_t address, ConversionReport& report) {
  if (placed) {
    ++report.dataRecordsPlaced;
    return;
  }
  ++report.dataRecordsDropped;
  if (report.firstDroppedAddresses.size() < ConversionReport::kMaxDroppedAddresses)
    report.firstDroppedAddresses.push_back(static_cast<std::uint32_t>(address));
}

void CountWordsLeftOut(std::int64_t words, std::uint32_t first, std::int64_t line,
                       ConversionReport& report) {
  report.programWordsLeftOut = words;
  report.firstWordLeftOut = first;
  if (words == 0) return;
  AddProblem(report, line,
             std::to_string(words) + (words == 1 ? " program word" : " program words") +
                 " past the end of the image, the first at program address " +
                 ProgramAddressText(first));
}

void FinishReport(std::int32_t imageLength, ConversionReport& report) {
  // The line where reading ended: the end-of-file record, or the one after the last.
  const std::int64_t endLine = report.linesRead + (report.endOfFileRecord ? 0 : 1);
  if (!report.endOfFileRecord) AddProblem(report, endLine, "no end-of-file record");
  if (report.dataRecordsPlaced == 0)
    AddProblem(report, endLine, "no data record placed in the image");
  report.imageLength = imageLength;
}

}  // namespace quarvell
