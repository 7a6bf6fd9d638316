#include "report.h"

#include <cstdio>
#include <string>
#include <utility>

namespace quarvell {
namespace {

constexpr std::size_t kHeaderLength = 9;  // ":", count, address, type
constexpr std::size_t kMinRecordLength = kHeaderLength + 2;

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
  const auto address = static_cast<unsigned>(StrictByteAt(line, 3) * 256 + StrictByteAt(line, 5));
  for (std::size_t group = 0; group + 4 <= dataBytes; group += 4) {
    const int filler = StrictByteAt(line, kHeaderLength + 2 * (group + 3));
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
  if (length == 0 || line[0] != ':') return;
  if (length < kMinRecordLength) {
    AddProblem(report, lineNumber, "record too short: " + std::to_string(length) + " characters");
    return;
  }
  if (const std::size_t bad = FirstNonHex(line, 1, kHeaderLength); bad < kHeaderLength) {
    AddProblem(report, lineNumber, NonHexText(line, bad));
    return;
  }
  const auto count = static_cast<std::size_t>(StrictByteAt(line, 1));
  const std::size_t recordLength = kMinRecordLength + 2 * count;
  if (length < recordLength) {
    const std::size_t held = (length - kMinRecordLength) / 2;
    AddProblem(report, lineNumber,
               cut ? "record cut at 100 characters: its count says " + std::to_string(count) +
                         " data bytes"
                   : "record holds " + std::to_string(held) + " data bytes, its count says " +
                         std::to_string(count));
    return;
  }
  if (const std::size_t bad = FirstNonHex(line, kHeaderLength, recordLength); bad < recordLength) {
    AddProblem(report, lineNumber, NonHexText(line, bad));
    return;
  }
  unsigned sum = 0;
  for (std::size_t column = 1; column < recordLength; column += 2)
    sum += static_cast<unsigned>(StrictByteAt(line, column));
  if ((sum & 0xFF) != 0) {
    ++report.checksumMismatches;
    const auto stated = static_cast<unsigned>(StrictByteAt(line, recordLength - 2));
    AddProblem(report, lineNumber,
               "checksum is " + Hex(stated, 2) + ", should be " + Hex((stated - sum) & 0xFF, 2));
  }
  if (StrictByteAt(line, 7) == 0) CheckFillers(line, count, lineNumber, report);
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
  if (!report.endOfFileRecord) AddProblem(report, report.linesRead + 1, "no end-of-file record");
  report.imageLength = imageLength;
}

}  // namespace quarvell
