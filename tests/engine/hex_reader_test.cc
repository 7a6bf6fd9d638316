// The reader: the quick check that every conversion makes of a record that
// fills its line, before it trusts the record (a character that is not a hex
// digit anywhere on the line, or a byte that the checksum does not add up
// with, makes it corrupt, whatever the record's length and wherever on the
// line; told through what a conversion warns of, so that it holds for any way
// of checking); where each record's words land in the image; and the
// arithmetic by which two characters decode to a byte.

#include "hex_reader.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "quarvell/convert.h"
#include "quarvell/image.h"
#include "quarvell/report.h"
#include "test_files.h"

namespace quarvell {
namespace {

using testing::CorruptRecords;
using testing::ExtendedAddress;
using testing::ImageFileOfText;
using testing::ImageWith;
using testing::kEndOfFile;
using testing::Record;
using testing::WithHeader;
using Bytes = std::vector<std::uint8_t>;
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
  for (const std::string& record : SoundRecords()) {
    for (std::size_t column = 1; column < record.size(); column += 2) {
      for (const bool high : {true, false}) {
        const std::string pair = record.substr(column, 2);
        const std::string notHex = NotHexInPlaceOf(pair, high);
        ASSERT_EQ(DecodedByte(notHex), DecodedByte(pair)) << notHex;
        const std::string line = record.substr(0, column) + notHex + record.substr(column + 2);
        EXPECT_EQ(CorruptRecordsWarning(line), CorruptRecords(1, 1, Warning::kNonHexCharacter))
            << line;
      }
    }
  }
}

TEST(QuickRecordCheck, FindsAWrongByteInEveryColumnButTheCount) {
  for (const std::string& record : SoundRecords()) {
    for (std::size_t column = 3; column < record.size(); ++column) {
      std::string line = record;
      line[column] = line[column] == '0' ? '1' : '0';
      EXPECT_EQ(CorruptRecordsWarning(line), CorruptRecords(1, 1, Warning::kWrongChecksum)) << line;
    }
  }
}

using PlacementCase = testing::ImageCase;

class Placement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(Placement, GivesTheImage) {
  EXPECT_EQ(ImageFileOfText(GetParam().hex), WithHeader(GetParam().image));
}

const std::string kWordA = Record(0x0000, 0, {0xA0, 0xA1, 0xA2, 0x00});

// Checksums are never read, so hand-written lines need none.
INSTANTIATE_TEST_SUITE_P(
    Records, Placement,
    ::testing::Values(
        PlacementCase{"LowerCaseDigits",
                      ":08000000a0b1c200d0e1f20000\r\n" + kEndOfFile,
                      {0xC2, 0xB1, 0xA0, 0xF2, 0xE1, 0xD0}},
        PlacementCase{"GapsStayErased",
                      kWordA + Record(0x0008, 0, {0xB0, 0xB1, 0xB2, 0x00}) + kEndOfFile,
                      {0xA2, 0xA1, 0xA0, 0xFF, 0xFF, 0xFF, 0xB2, 0xB1, 0xB0}},
        PlacementCase{"LaterRecordsOverwrite",
                      kWordA + Record(0x0000, 0, {0xB0, 0xB1, 0xB2, 0x00}) + kEndOfFile,
                      {0xB2, 0xB1, 0xB0}},
        PlacementCase{"UnalignedAddressRoundsDownToItsWord",
                      Record(0x0006, 0, {0xA0, 0xA1, 0xA2, 0x00}) + kEndOfFile,
                      {0xFF, 0xFF, 0xFF, 0xA2, 0xA1, 0xA0}},
        PlacementCase{"LeftoverBytesAfterTheLastWordAreNotRead",
                      Record(0x0000, 0, {0xA0, 0xA1, 0xA2, 0x00, 0xB0, 0xB1}) + kEndOfFile,
                      {0xA2, 0xA1, 0xA0}},
        PlacementCase{"ShortRecordRaisesTheLengthToItsStart",
                      Record(0x0010, 0, {0xA0, 0xA1, 0xA2}) + kEndOfFile, Bytes(12, 0xFF)},
        PlacementCase{"EmptyRecordRaisesTheLengthToItsStart", Record(0x0008, 0, {}) + kEndOfFile,
                      Bytes(6, 0xFF)},
        PlacementCase{"RecordClaimingMoreThanItsLineHoldsPlacesWholeWordsOnly",
                      ":0C000000A0A1A200B0B1B200C0C1\r\n" + kEndOfFile,
                      {0xA2, 0xA1, 0xA0, 0xB2, 0xB1, 0xB0}},
        PlacementCase{"ThirtyCharacterLineHoldsTwoWordsNotThree",
                      ":0C000000A0A1A200B0B1B200C0C1C\r\n" + kEndOfFile,
                      {0xA2, 0xA1, 0xA0, 0xB2, 0xB1, 0xB0}},
        PlacementCase{"FifteenCharacterLineHoldsItsWord",
                      ":04000000A0A1A2\r\n" + kEndOfFile,
                      {0xA2, 0xA1, 0xA0}},
        PlacementCase{"WordNeedsItsHighByteInTheLine", ":04000000A0A1A\r\n" + kEndOfFile, {}},
        // Blanks decode to a negative count, which places no word.
        PlacementCase{"BlankCountRaisesTheLengthToItsStartOnly",
                      ":  001000A0A1A200\r\n" + kEndOfFile, Bytes(12, 0xFF)},
        PlacementCase{"OtherRecordTypesAreSkipped",
                      Record(0, 2, {0x10, 0x00}) + Record(0, 3, {0, 0, 0, 0}) +
                          Record(0, 5, {0, 0, 0, 0}) + kWordA + kEndOfFile,
                      {0xA2, 0xA1, 0xA0}},
        PlacementCase{"RecordsAfterTheEndOfFileRecordAreIgnored",
                      kWordA + ":00000001FF\r\n" + Record(0x0004, 0, {1, 2, 3, 0}),
                      {0xA2, 0xA1, 0xA0}},
        PlacementCase{"WithoutEndOfFileRecordEveryLineIsRead",
                      kWordA + Record(0x0004, 0, {0xB0, 0xB1, 0xB2, 0x00}),
                      {0xA2, 0xA1, 0xA0, 0xB2, 0xB1, 0xB0}},
        PlacementCase{"ShortestEndOfFileRecordStopsReading", ":00000001FF\r\n" + kWordA, {}},
        PlacementCase{"TenCharacterLineIsSkipped", ":000000010\r\n" + kWordA, {0xA2, 0xA1, 0xA0}},
        PlacementCase{"LinesWithoutRecordMarkAreSkipped",
                      " " + kWordA + "X0000000100\r\n" + Record(0x0004, 0, {0xB0, 0xB1, 0xB2, 0}),
                      {0xFF, 0xFF, 0xFF, 0xB2, 0xB1, 0xB0}}));

// 0x1FEA4 is the byte address of the word packed at 98043, the last whole
// word of the image.
INSTANTIATE_TEST_SUITE_P(
    ImageBounds, Placement,
    ::testing::Values(
        PlacementCase{"ExtendedAddressOneLandsAt49152", ExtendedAddress(1) + kWordA + kEndOfFile,
                      ImageWith(49155, 49152, {0xA2, 0xA1, 0xA0})},
        PlacementCase{"LastWordFits",
                      ExtendedAddress(1) + Record(0xFEA4, 0, {0xA0, 0xA1, 0xA2, 0x00, 0x00, 0x00}) +
                          kEndOfFile,
                      ImageWith(98046, 98043, {0xA2, 0xA1, 0xA0})},
        PlacementCase{"RecordPastTheLastByteIsDropped",
                      ExtendedAddress(1) +
                          Record(0xFEA4, 0, {0xA0, 0xA1, 0xA2, 0x00, 0x00, 0x00, 0x00}) +
                          kEndOfFile,
                      {}},
        PlacementCase{"HighUpperAddressDropsRecordsUntilItGoesBack",
                      ExtendedAddress(2) + kWordA + ExtendedAddress(0x7FFF) + kWordA +
                          ExtendedAddress(0x01F0) + kWordA + ExtendedAddress(0) +
                          Record(0x0004, 0, {0xB0, 0xB1, 0xB2, 0}) + kEndOfFile,
                      {0xFF, 0xFF, 0xFF, 0xB2, 0xB1, 0xB0}},
        PlacementCase{
            "UpperAddressWrapsInto32Bits",
            ExtendedAddress(0xFFFF) + Record(0xFFFC, 0, {0xA0, 0xA1, 0xA2, 0}) + kEndOfFile,
            {}}));

TEST(ReadHex, ExtendedAddressOfElevenCharactersReadsAnEarlierLine) {
  // The short type-04 line ends at column 10; its second byte is read from
  // the NUL at column 11 and the '1' an earlier line left at column 12. The
  // arithmetic gives 3 * 256 + ('1' - '0') - 768 = 1, that is 0x10000.
  const std::string earlier = ":000000050001\r\n";
  EXPECT_EQ(ImageFileOfText(earlier + ":0200000403\r\n" + kWordA + kEndOfFile),
            WithHeader(ImageWith(49155, 49152, {0xA2, 0xA1, 0xA0})));
}

struct HexByteCase {
  const char* digits;
  std::int32_t value;
};

// The test's name: the two characters, or their codes when either is not a
// letter or digit, so that it is the same on every build.
void PrintTo(const HexByteCase& c, std::ostream* os) {
  const auto first = static_cast<unsigned char>(c.digits[0]);
  const auto second = static_cast<unsigned char>(c.digits[1]);
  if (std::isalnum(first) != 0 && std::isalnum(second) != 0) {
    *os << c.digits[0] << c.digits[1];
    return;
  }
  char codes[16];
  std::snprintf(codes, sizeof codes, "0x%02X_0x%02X", first, second);
  *os << codes;
}

class HexByte : public ::testing::TestWithParam<HexByteCase> {};

TEST_P(HexByte, DecodesTwoCharacters) {
  std::memcpy(LineBuffer + 20, GetParam().digits, 2);
  EXPECT_EQ(HexByteAt(20), GetParam().value) << GetParam().digits;
}

INSTANTIATE_TEST_SUITE_P(Digits, HexByte,
                         ::testing::Values(HexByteCase{"00", 0x00}, HexByteCase{"09", 0x09},
                                           HexByteCase{"0A", 0x0A}, HexByteCase{"0f", 0x0F},
                                           HexByteCase{"9F", 0x9F}, HexByteCase{"A0", 0xA0},
                                           HexByteCase{"a0", 0xA0}, HexByteCase{"7c", 0x7C},
                                           HexByteCase{"FF", 0xFF}, HexByteCase{"fF", 0xFF},
                                           // Not hex: whatever the arithmetic gives, and no error.
                                           HexByteCase{"G0", 256}, HexByteCase{"0G", 16},
                                           HexByteCase{"  ", -272}, HexByteCase{":0", 304},
                                           HexByteCase{"\0\0", -816},
                                           HexByteCase{"\xff\xff", 0x98}));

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
