/*
 * Checks the bytes ConvertHexFile writes and the checksum it reports. Hex records go in as text or
 * as a file, and the image that comes out is a 4-byte header followed by 3 bytes for each 4-byte
 * word, plain or encoded.
 */
#include "quarvell/convert.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "quarvell/report.h"
#include "test_files.h"

namespace quarvell {
namespace {

using testing::ConvertText;
using testing::ExtendedAddress;
using testing::kEndOfFile;
using testing::Record;
using testing::TempDir;
using testing::WithHeader;
using testing::WriteFile;

using Bytes = std::vector<std::uint8_t>;

const Bytes kSixteen = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                        0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F};
// Each word loses its fourth byte and has the other three reversed: 00 01 02 03 becomes 02 01 00.
// The fillers here are not 0, so they would show if they were kept.
const Bytes kSixteenPacked = {0x02, 0x01, 0x00, 0x06, 0x05, 0x04,
                              0x0A, 0x09, 0x08, 0x0E, 0x0D, 0x0C};

TEST(ConvertHexFile, PacksEachWordHighByteFirstAndDropsTheFiller) {
  EXPECT_EQ(ConvertText(Record(0x0000, 0, kSixteen) + kEndOfFile), WithHeader(kSixteenPacked));
}

// Encoding keeps the length, 12 bytes for 12, and the same header is expected as for the plain
// image.
TEST(ConvertHexFile, EncodesImageBytesButNotTheHeader) {
  const Bytes encoded = {0x59, 0x47, 0x09, 0x16, 0x10, 0xEE, 0xE7, 0x5D, 0x07, 0xDC, 0xFE, 0xE4};
  EXPECT_EQ(ConvertText(Record(0x0000, 0, kSixteen) + kEndOfFile, true), WithHeader(encoded));
}

// Without image bytes there is nothing to encode, so both forms are the same zero header.
TEST(ConvertHexFile, InputWithoutDataGivesAnEmptyImage) {
  for (const bool encode : {false, true}) {
    EXPECT_EQ(ConvertText("", encode), Bytes(4, 0));
    EXPECT_EQ(ConvertText(ExtendedAddress(0) + kEndOfFile, encode), Bytes(4, 0));
  }
}

TEST(ConvertHexFile, NotesTheCrc32sOfTheImageFileAsWrittenHeaderIncludedWhenAsked) {
  // What crc32(1) and zlib give for the two files of 00 00 00 06 03 02 01 06
  // 05 04, plain and encoded.
  const TempDir dir;
  WriteFile(dir / "in.hex", Record(0, 0, {1, 2, 3, 0, 4, 5, 6, 0}) + kEndOfFile);
  for (const auto& [encode, crc] : {std::pair{false, 0xBA255709U}, std::pair{true, 0x63DD4629U}}) {
    const Encoding encoding = encode ? Encoding::kEncoded : Encoding::kPlain;
    EXPECT_EQ(ConvertHexFile(dir / "in.hex", dir / "out.bin", encoding, Checking::kForWarnings, {},
                             Sums::kComputed)
                  .imageFileCrc32,
              crc)
        << encode;
    const ConversionReport strict = ConvertHexFile(dir / "in.hex", dir / "out.bin", encoding,
                                                   Checking::kStrict, {}, Sums::kComputed);
    // The strict run must find no problem first, as strict checking refuses a file that has one.
    ASSERT_EQ(strict.problemCount, 0);
    EXPECT_EQ(strict.imageFileCrc32, crc) << encode;
    // Not asked for, they are not computed.
    EXPECT_EQ(ConvertHexFile(dir / "in.hex", dir / "out.bin", encoding).imageFileCrc32, 0U);
  }
}

}  // namespace
}  // namespace quarvell
