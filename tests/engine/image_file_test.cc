#include "image_file.h"

#include <gtest/gtest.h>

#include <random>

#include "crc32.h"
#include "quarvell/convert.h"
#include "quarvell/decode.h"
#include "quarvell/image.h"
#include "test_files.h"

namespace quarvell {
namespace {

using testing::ReadBytes;
using testing::ReadFile;
using testing::Record;
using testing::TempDir;
using testing::WriteFile;

using Bytes = std::vector<std::uint8_t>;

TEST(EncodeImage, SeedIsTheLengthAndAdvancesBeforeTheFirstByte) {
  // Zero bytes show the sequence itself: seed 3, then 3 * 0x6D + 0x3B = 0x182,
  // kept to 8 bits.
  Bytes three(3, 0);
  EncodeImage(three);
  EXPECT_EQ(three, (Bytes{0x82, 0x95, 0xAC}));
  Bytes four(4, 0);
  EncodeImage(four);
  EXPECT_EQ(four, (Bytes{0xEF, 0xFE, 0x61, 0x88}));
}

TEST(EncodeImage, DecodeGivesBackThePlainImage) {
  std::mt19937 random(7);
  for (const std::size_t length : {0u, 1u, 255u, 256u, 257u, 98047u}) {
    Bytes plain(length);
    for (std::uint8_t& byte : plain) byte = static_cast<std::uint8_t>(random());
    Bytes image = plain;
    EncodeImage(image);
    if (length > 0) {
      EXPECT_NE(image, plain) << length;
    }
    DecodeImage(image);
    EXPECT_EQ(image, plain) << length;
  }
}

class DecodeImageFileTest : public ::testing::Test {
 protected:
  TempDir dir;
};

TEST_F(DecodeImageFileTest, UndoesTheEncodingOfAConversion) {
  const std::string hex =
      Record(0, 0, {1, 2, 3, 0, 4, 5, 6, 0}) + Record(0x40, 0, {7, 8, 9, 0}) + testing::kEndOfFile;
  WriteFile(dir / "in.hex", hex);
  ConvertHexFile(dir / "in.hex", dir / "plain.bin");
  ConvertHexFile(dir / "in.hex", dir / "encoded.bin", Encoding::kEncoded);
  ASSERT_NE(ReadBytes(dir / "plain.bin"), ReadBytes(dir / "encoded.bin"));
  DecodeImageFile(dir / "encoded.bin", dir / "decoded.bin");
  EXPECT_EQ(ReadBytes(dir / "decoded.bin"), ReadBytes(dir / "plain.bin"));
}

TEST_F(DecodeImageFileTest, RefusesAFileThatDoesNotMatchItsHeader) {
  const std::pair<std::string, std::string> cases[] = {
      {std::string("\0\0", 2), "not an image file: 2 bytes, shorter than the 4-byte header"},
      {std::string("\0\0\0\x0C", 4) + "0123456789",
       "the header says 12 image bytes, but the file holds 10"},
      {std::string("\0\0\0\x01", 4) + "01", "the header says 1 image byte, but the file holds 2"},
      {std::string("\0\x01\x7F\xFF", 4),
       "not an image file: the header says 98303 image bytes, more than an image holds (98047)"},
      {std::string("\0\x01\x7E\xFF", 4) + std::string(98048, '\0'),
       "the header says 98047 image bytes, but the file holds more than 98047"},
  };
  for (const auto& [bytes, text] : cases) {
    WriteFile(dir / "in.bin", bytes);
    WriteFile(dir / "out.bin", "keep");
    try {
      DecodeImageFile(dir / "in.bin", dir / "out.bin");
      ADD_FAILURE() << "accepted: " << text;
    } catch (const ImageFormatError& error) {
      EXPECT_EQ(error.what(), text);
    }
    EXPECT_EQ(ReadFile(dir / "out.bin"), "keep");
  }
}

TEST(Crc32, GivesTheCheckValueOfCrc32IsoHdlcAndContinuesFromAnEarlierCrc) {
  const std::string check = "123456789";
  const Bytes bytes(check.begin(), check.end());
  EXPECT_EQ(Crc32(bytes), 0xCBF43926U);
  EXPECT_EQ(Crc32(std::span(bytes).subspan(4), Crc32(std::span(bytes).first(4))), 0xCBF43926U);
  EXPECT_EQ(Crc32({}), 0U);
  // Longer than a step of eight bytes, with a tail, as zlib's crc32 gives it.
  Bytes ramp(1000);
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::uint8_t>(i % 251);
  EXPECT_EQ(Crc32(ramp), 0x721746A6U);
}

TEST(Crc32, OfTheImageFileAsWrittenHeaderIncluded) {
  // What crc32(1) and zlib give for the two files of 00 00 00 06 03 02 01 06
  // 05 04, plain and encoded.
  const TempDir dir;
  WriteFile(dir / "in.hex", Record(0, 0, {1, 2, 3, 0, 4, 5, 6, 0}) + testing::kEndOfFile);
  for (const auto& [encode, crc] : {std::pair{false, 0xBA255709U}, std::pair{true, 0x63DD4629U}}) {
    const Encoding encoding = encode ? Encoding::kEncoded : Encoding::kPlain;
    EXPECT_EQ(ConvertHexFile(dir / "in.hex", dir / "out.bin", encoding, Checking::kForWarnings, {},
                             Sums::kComputed)
                  .imageFileCrc32,
              crc)
        << encode;
    const ConversionReport strict = ConvertHexFile(dir / "in.hex", dir / "out.bin", encoding,
                                                   Checking::kStrict, {}, Sums::kComputed);
    ASSERT_EQ(strict.problemCount, 0);
    EXPECT_EQ(strict.imageFileCrc32, crc) << encode;
    // Not asked for, they are not computed.
    EXPECT_EQ(ConvertHexFile(dir / "in.hex", dir / "out.bin", encoding).imageFileCrc32, 0U);
  }
}

}  // namespace
}  // namespace quarvell
