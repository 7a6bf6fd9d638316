#include "record_checks.h"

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

void AddProblem(ConversionReport& report, std::int64_t line, std::string text) {
  if (report.problems.size() < ConversionReport::kMaxProblems)
    report.problems.push_back({line, std::move(text)});
  ++report.problemCount;
}

// The first column in [first, last) that is not a hex digit, or last.
std::size_t FirstNonHex(const char* line, std::size_t first, std::size_t last) {
  while (first < last && HexDigitValue(line[first]) >= 0) ++first;
  return first;
}

std::string NonHexText(const char* line, std::size_t column) {
  return "non-hex character " + Printable(line[column]) + " at column " +
         std::to_string(column + 1);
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

}  // namespace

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
    AddProblem(report, lineNumber, NonHexText(line, bad));
    return;
  }
  const auto count = static_cast<std::size_t>(StrictByteAt(line, record::kCountColumn));
  const std::size_t recordLength = record::kMinLength + 2 * count;
  if (length < recordLength) {
    const std::size_t held = (length - record::kMinLength) / 2;
    AddProblem(report, lineNumber,
               cut ? "record cut at 100 characters: its count says " + std::to_string(count) +
                         " data bytes"
                   : "record holds " + std::to_string(held) + " data bytes, its count says " +
                         std::to_string(count));
    return;
  }
  if (const std::size_t bad = FirstNonHex(line, record::kDataColumn, recordLength);
      bad < recordLength) {
    AddProblem(report, lineNumber, NonHexText(line, bad));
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
  const int type = StrictByteAt(line, record::kTypeColumn);
  if (type == record::kData && count % record::kGroupBytes != 0)
    AddProblem(report, lineNumber,
               "data record with " + std::to_string(count) + " data bytes, not a multiple of 4");
  if (type == record::kData) CheckFillers(line, count, lineNumber, report);
  if (type == record::kExtendedLinearAddress && count != 2)
    AddProblem(
        report, lineNumber,
        "extended linear address record with " + std::to_string(count) + " data bytes, not 2");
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

void FinishReport(std::int32_t imageLength, ConversionReport& report) {
  // The line where reading ended: the end-of-file record, or the one after the last.
  const std::int64_t endLine = report.linesRead + (report.endOfFileRecord ? 0 : 1);
  if (!report.endOfFileRecord) AddProblem(report, endLine, "no end-of-file record");
  if (report.dataRecordsPlaced == 0)
    AddProblem(report, endLine, "no data record placed in the image");
  report.imageLength = imageLength;
}

}  // namespace quarvell
