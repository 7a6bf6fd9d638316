// The quick check that every conversion makes of a record that fills its
// line, before it trusts the record: a character that is not a hex digit
// anywhere on the line, or a byte that the checksum does not add up with,
// makes it corrupt, whatever the record's length and wherever on the line.
// Told through what a conversion warns of, so that it holds for any way of
// checking.

#include "hex_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quarvell/convert.h"
#include "quarvell/image.h"
#include "quarvell/report.h"
#include "test_files.h"

namespace quarvell {
namespace {

using testing::kEndOfFile;
using testing::Record;
using Warning = ConversionWarning;

// The corrupt-records warning of a conversion of line, then the end-of-file
// record; none when the line is taken as a sound record.
std::optional<Warning> CorruptRecordsWarning(const std::string& line) {
  std::string hex = line;
  hex += "\r\n";
  hex += kEndOfFile;
  const auto image = std::make_unique<ProgramImage>();
  for (const Warning& warning : ReadHexText(hex, *image).outcome.warnings)
    if (warning.kind == Warning::Kind::kCorruptRecords) return warning;
  return std::nullopt;
}

// The value that a pair of characters decodes to, as the image takes it.
unsigned DecodedByte(const std::string& pair) {
  std::memcpy(LineBuffer + 20, pair.data(), 2);
  return static_cast<unsigned>(HexByteAt(20)) & 0xFF;
}

// A character that is not a hex digit in place of one digit of the byte at
// pair (two upper-case hex digits), which decodes to the same byte, so that
// the checksum still adds up: only the check of the characters can tell.
// The high digit goes 16 codes down ('0' to ' '; 'A' to 'Q' up); a low digit
// of A to F goes 16 up, 9 to '@', and one of 0 to 8 is made 16 more ('G' to
// 'O') with the high digit one less ('0' to '/').
std::string NotHexInPlaceOf(std::string pair, bool high) {
  const auto letter = [](char c) { return c >= 'A' && c <= 'F'; };
  if (high) {
    pair[0] = static_cast<char>(letter(pair[0]) ? pair[0] + 16 : pair[0] - 16);
  } else if (letter(pair[1])) {
    pair[1] = static_cast<char>(pair[1] + 16);
  } else if (pair[1] == '9') {
    pair[1] = '@';
  } else {
    pair[0] = static_cast<char>(pair[0] - 1);
    pair[1] = static_cast<char>(pair[1] - '0' + 'G');
  }
  return pair;
}

// Records of every length a line holds whole, data and others, their bytes
// of every digit.
std::vector<std::string> SoundRecords() {
  std::vector<std::string> records;
  for (unsigned count = 0; 11 + 2 * count <= 100; ++count) {
    std::vector<std::uint8_t> data(count);
    for (unsigned k = 0; k < count; ++k) data[k] = static_cast<std::uint8_t>(0x3C + 0x97 * k);
    records.push_back(Record(0x0100 + 4 * count, 0, data, ""));
  }
  records.push_back(Record(0, 4, {0x00, 0x00}, ""));
  records.push_back(Record(0, 5, {0x00, 0x00, 0x01, 0x9E}, ""));
  return records;
}

TEST(QuickRecordCheck, TakesSoundRecordsOfEveryLengthAndDigitsOfEitherCase) {
  for (const std::string& record : SoundRecords()) {
    EXPECT_EQ(CorruptRecordsWarning(record), std::nullopt) << record;
    std::string lower = record;
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'F' ? c + 32 : c);
    EXPECT_EQ(CorruptRecordsWarning(lower), std::nullopt) << lower;
  }
}

TEST(QuickRecordCheck, FindsACharacterThatIsNoHexDigitInEveryColumn) {
  const Warning corrupt{.kind = Warning::Kind::kCorruptRecords,
                        .count = 1,
                        .firstLine = 1,
                        .causes = Warning::kNonHexCharacter};
  for (const std::string& record : SoundRecords()) {
    for (std::size_t column = 1; column < record.size(); column += 2) {
      for (const bool high : {true, false}) {
        const std::string pair = record.substr(column, 2);
        const std::string notHex = NotHexInPlaceOf(pair, high);
        ASSERT_EQ(DecodedByte(notHex), DecodedByte(pair)) << notHex;
        const std::string line = record.substr(0, column) + notHex + record.substr(column + 2);
        EXPECT_EQ(CorruptRecordsWarning(line), corrupt) << line;
      }
    }
  }
}

TEST(QuickRecordCheck, FindsAWrongByteInEveryColumnButTheCount) {
  const Warning corrupt{.kind = Warning::Kind::kCorruptRecords,
                        .count = 1,
                        .firstLine = 1,
                        .causes = Warning::kWrongChecksum};
  for (const std::string& record : SoundRecords()) {
    for (std::size_t column = 3; column < record.size(); ++column) {
      std::string line = record;
      line[column] = line[column] == '0' ? '1' : '0';
      EXPECT_EQ(CorruptRecordsWarning(line), corrupt) << line;
    }
  }
}

// The one strict decoding that the reader and the checks share: every pair of
// character codes, against the value of two hex digits of either case.
TEST(StrictByteAt, DecodesHexDigitsOfEitherCaseAndNothingElse) {
  const auto digit = [](int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  for (int high = 0; high < 256; ++high) {
    for (int low = 0; low < 256; ++low) {
      const char line[] = {'x', static_cast<char>(high), static_cast<char>(low)};
      const int expected = digit(high) < 0 || digit(low) < 0 ? -1 : digit(high) * 16 + digit(low);
      ASSERT_EQ(StrictByteAt(line, 1), expected) << high << " " << low;
    }
  }
}
}  // namespace
}  // namespace quarvell
