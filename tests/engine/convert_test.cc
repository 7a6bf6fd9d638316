/*
 * Checks the bytes that hex text turns into: a four-byte header, then three image bytes for each
 * program word of four. Most tests convert a text and compare the whole file with WithHeader of
 * the expected image, and the placement rules are tables of such cases, many of them for malformed
 * or truncated lines whose results are pinned as well. The last group goes beneath the conversion,
 * putting two characters straight into the reader's shared LineBuffer and decoding them.
 */
#include "quarvell/convert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ostream>

#include "hex_reader.h"
#include "image_file.h"
#include "quarvell/image.h"
#include "test_files.h"

namespace quarvell {
namespace {

using testing::ConvertText;
using testing::ExtendedAddress;
using testing::ImageFileOfText;
using testing::ImageWith;
using testing::kEndOfFile;
using testing::Record;

using Bytes = std::vector<std::uint8_t>;

// Builds the expected file. The header comes from the library's own HeaderFor, so these
// comparisons pin the image bytes, their length and their place after the header; the header's
// bytes are spelled out only for the empty image.
Bytes WithHeader(const Bytes& image) {
  const ImageHeader header = HeaderFor(static_cast<std::uint32_t>(image.size()));
  Bytes file(header.size() + image.size());
  std::copy(header.begin(), header.end(), file.begin());
  std::copy(image.begin(), image.end(), file.begin() + header.size());
  return file;
}

const Bytes kSixteen = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                        0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F};
// The word 00 01 02 03 becomes 02 01 00: its first three bytes reversed and the fourth left out.
// Sixteen bytes thus give twelve.
const Bytes kSixteenPacked = {0x02, 0x01, 0x00, 0x06, 0x05, 0x04,
                              0x0A, 0x09, 0x08, 0x0E, 0x0D, 0x0C};

TEST(ConvertHexFile, PacksEachWordHighByteFirstAndDropsTheFiller) {
  EXPECT_EQ(ConvertText(Record(0x0000, 0, kSixteen) + kEndOfFile), WithHeader(kSixteenPacked));
}

TEST(ConvertHexFile, EncodesImageBytesButNotTheHeader) {
  // The same twelve packed bytes after encoding. The length does not change, so the header is that
  // of the plain image.
  const Bytes encoded = {0x59, 0x47, 0x09, 0x16, 0x10, 0xEE, 0xE7, 0x5D, 0x07, 0xDC, 0xFE, 0xE4};
  EXPECT_EQ(ConvertText(Record(0x0000, 0, kSixteen) + kEndOfFile, true), WithHeader(encoded));
}

TEST(ConvertHexFile, InputWithoutDataGivesAnEmptyImage) {
  // With no image bytes there is nothing to encode, so both settings give the same four zero
  // bytes. The second text shows that an address record alone adds no length.
  for (const bool encode : {false, true}) {
    EXPECT_EQ(ConvertText("", encode), Bytes(4, 0));
    EXPECT_EQ(ConvertText(ExtendedAddress(0) + kEndOfFile, encode), Bytes(4, 0));
  }
}

// One input text and the image it should give, without the header, which the test adds.
struct PlacementCase {
  const char* name;
  std::string hex;
  Bytes image;
};

// Shows a failing case by its name instead of its bytes. GoogleTest finds this by
// argument-dependent lookup, so it has to stay in the namespace of the type.
void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }

class Placement : public ::testing::TestWithParam<PlacementCase> {};

// A word at byte address a lands at image offset a / 4 * 3, in whole numbers: address 8 gives 6,
// address 6 gives 3, and 0x10000 gives 49152. Offsets skipped on the way hold 0xFF. Where a line
// is cut short, a word counts if its high byte is there: nine characters come before the data and
// a word takes eight, so the first word needs 15 characters, the second 23 and the third 31, and a
// line of 30 holds two.
TEST_P(Placement, GivesTheImage) {
  EXPECT_EQ(ImageFileOfText(GetParam().hex), WithHeader(GetParam().image));
}

// One word at address 0, which packs to A2 A1 A0. It starts with the record mark, so a blank put
// before it makes the reader skip the line.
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

TEST(ConvertHexFile, ExtendedAddressOfElevenCharactersReadsAnEarlierLine) {
  // The short type-04 line ends at column 10; its second byte is read from
  // the NUL at column 11 and the '1' an earlier line left at column 12. The
  // arithmetic gives 3 * 256 + ('1' - '0') - 768 = 1, that is 0x10000.
  const std::string earlier = ":000000050001\r\n";
  // The earlier line has to come directly before the short one. Its type 05 places nothing, but
  // its digits reach column 12, and the short line overwrites no further than column 11. The
  // resulting upper address 1 moves kWordA to 0x10000, so its bytes land at 49152.
  EXPECT_EQ(ImageFileOfText(earlier + ":0200000403\r\n" + kWordA + kEndOfFile),
            WithHeader(ImageWith(49155, 49152, {0xA2, 0xA1, 0xA0})));
}

struct HexByteCase {
  // Exactly two characters, which may be NULs, so this must not be measured or copied as a C
  // string.
  const char* digits;
  // Signed and wider than a byte, because characters that are not hex digits can give less than 0
  // or more than 255.
  std::int32_t value;
};

// The test's name: the two characters, or their codes when either is not a
// letter or digit, so that it is the same on every build.
void PrintTo(const HexByteCase& c, std::ostream* os) {
  // Unsigned, since isalnum is undefined for negative values and %02X would print a negative one
  // with eight digits.
  const auto first = static_cast<unsigned char>(c.digits[0]);
  const auto second = static_cast<unsigned char>(c.digits[1]);
  if (std::isalnum(first) != 0 && std::isalnum(second) != 0) {
    *os << c.digits[0] << c.digits[1];
    return;
  }
  // The text takes nine characters and its NUL, as in 0x3A_0x30 for the case ":0".
  char codes[16];
  std::snprintf(codes, sizeof codes, "0x%02X_0x%02X", first, second);
  *os << codes;
}

class HexByte : public ::testing::TestWithParam<HexByteCase> {};

TEST_P(HexByte, DecodesTwoCharacters) {
  // memcpy copies both characters even when they are NUL. The buffer is shared with the reader and
  // is not restored, so a test must not count on what an earlier one left at these columns.
  std::memcpy(LineBuffer + 20, GetParam().digits, 2);
  EXPECT_EQ(HexByteAt(20), GetParam().value) << GetParam().digits;
}

// The first character counts sixteen times. A blank is worth -16, so two give -16 * 16 - 16 =
// -272, the negative count behind the placement case with a blank count. A NUL is worth -48,
// giving -48 * 16 - 48 = -816, and G is worth 16, giving 256 in front and 16 behind.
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

}  // namespace
}  // namespace quarvell
