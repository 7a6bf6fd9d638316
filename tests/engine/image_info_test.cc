// What info shows of an image file: its length, its words, its sums, whether
// its header fits it, and what decode would make of it.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "quarvell/convert.h"
#include "quarvell/decode.h"
#include "quarvell/info.h"
#include "quarvell/io_error.h"
#include "test_files.h"

namespace quarvell {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Of(const std::string& text) { return {text.begin(), text.end()}; }

struct ImageInfoCase {
  const char* name;
  Bytes file;
  ImageFileInfo info;
};

void PrintTo(const ImageInfoCase& c, std::ostream* os) { *os << c.name; }

class ImageInfo : public ::testing::TestWithParam<ImageInfoCase> {};

TEST_P(ImageInfo, TellsWhatTheFileHolds) {
  const ImageFileInfo info = InfoOfImageBytes(GetParam().file);
  const ImageFileInfo& expected = GetParam().info;
  EXPECT_EQ(info.fileSize, expected.fileSize);
  EXPECT_EQ(info.longerThanAnImageFile, expected.longerThanAnImageFile);
  EXPECT_EQ(info.hasHeader, expected.hasHeader);
  EXPECT_EQ(info.headerLength, expected.headerLength);
  EXPECT_EQ(info.consistent, expected.consistent);
  EXPECT_EQ(info.imageBytes, expected.imageBytes);
  EXPECT_EQ(info.programWords, expected.programWords);
  EXPECT_EQ(info.fileCrc32, expected.fileCrc32);
  EXPECT_EQ(info.imageCrc32, expected.imageCrc32);
  EXPECT_EQ(info.decodeFault, expected.decodeFault);
  EXPECT_EQ(info.decoded, expected.decoded);
}

// "123456789" is the CRC's check input: CRC-32/ISO-HDLC cbf43926.
const Bytes kCheckImage = Of(std::string("\0\0\0\x09", 4) + "123456789");

INSTANTIATE_TEST_SUITE_P(
    Files, ImageInfo,
    ::testing::Values(
        // Decoded with seed 9 it is 21 27 49 57 e1 37 69 47 61.
        ImageInfoCase{"ConsistentHeader",
                      kCheckImage,
                      {.fileSize = 13,
                       .hasHeader = true,
                       .headerLength = 9,
                       .consistent = true,
                       .imageBytes = 9,
                       .programWords = 3,
                       .fileCrc32 = 0xde9c40c0,
                       .imageCrc32 = 0xcbf43926,
                       .decoded = {9, 0xef83ced6, 0xfaebb730}}},
        ImageInfoCase{"EmptyImage",
                      Bytes(4, 0),
                      {.fileSize = 4,
                       .hasHeader = true,
                       .consistent = true,
                       .fileCrc32 = 0x2144df1c,
                       .decoded = {0, 0x2144df1c, 0}}},
        ImageInfoCase{
            "EmptyFile",
            {},
            {.decodeFault = "not an image file: 0 bytes, shorter than the 4-byte header"}},
        ImageInfoCase{
            "ShorterThanAHeader",
            {0, 1, 2},
            {.fileSize = 3,
             .fileCrc32 = 0x0854897f,
             .decodeFault = "not an image file: 3 bytes, shorter than the 4-byte header"}},
        ImageInfoCase{"HeaderSaysMore",
                      Of(std::string("\0\0\0\x0A", 4) + "123456789"),
                      {.fileSize = 13,
                       .hasHeader = true,
                       .headerLength = 10,
                       .imageBytes = 9,
                       .programWords = 3,
                       .fileCrc32 = 0x35abfbc3,
                       .imageCrc32 = 0xcbf43926,
                       .decodeFault = "the header says 10 image bytes, but the file holds 9"}},
        ImageInfoCase{"HeaderSaysMoreThanAnImageHolds",
                      {0, 1, 0x7F, 0x00, 0xAA},
                      {.fileSize = 5,
                       .hasHeader = true,
                       .headerLength = 0x17F00,
                       .imageBytes = 1,
                       .fileCrc32 = 0x1730f5e3,
                       .imageCrc32 = 0xe401a57b,
                       .decodeFault = "not an image file: the header says 98048 image bytes, more "
                                      "than an image holds (98047)"}}));

TEST(ImageInfo, AFileLongerThanAnImageFileIsReadOneBytePast) {
  Bytes file(ImageCapacity + 4 + 100, 0xAB);
  file[0] = 0;
  file[1] = 1;
  file[2] = 0x7E;
  file[3] = 0xFF;  // 98047, the most
  const ImageFileInfo info = InfoOfImageBytes(file);
  EXPECT_EQ(info.fileSize, ImageCapacity + 5u);
  EXPECT_TRUE(info.longerThanAnImageFile);
  EXPECT_EQ(info.headerLength, 98047u);
  EXPECT_FALSE(info.consistent);
  EXPECT_EQ(info.imageBytes, ImageCapacity + 1);
  EXPECT_EQ(info.fileCrc32, 0u);
  EXPECT_EQ(info.imageCrc32, 0u);
  EXPECT_EQ(info.decodeFault,
            "the header says 98047 image bytes, but the file holds more than 98047");
  EXPECT_EQ(info.decoded, ImageFileSums{});
}

// What decode would write, as a conversion writes the plain image.
TEST(ImageInfo, OfAConversionsImageFiles) {
  const testing::TempDir dir;
  const std::string hex = testing::Record(0, 0, {1, 2, 3, 0, 4, 5, 6, 0}) +
                          testing::Record(0x40, 0, {7, 8, 9, 0}) + testing::kEndOfFile;
  testing::WriteFile(dir / "in.hex", hex);
  const ConversionReport plain = ConvertHexFile(dir / "in.hex", dir / "plain.bin", Encoding::kPlain,
                                                Checking::kForWarnings, {}, Sums::kComputed);
  const ConversionReport encoded =
      ConvertHexFile(dir / "in.hex", dir / "encoded.bin", Encoding::kEncoded,
                     Checking::kForWarnings, {}, Sums::kComputed);
  const ImageFileInfo info = InfoOfImageFile(dir / "encoded.bin");
  EXPECT_EQ(info.fileSize, 4u + 51);
  EXPECT_TRUE(info.consistent);
  EXPECT_EQ(info.headerLength, 51u);
  EXPECT_EQ(info.programWords, 17);
  EXPECT_EQ(info.fileCrc32, encoded.imageFileCrc32);
  EXPECT_EQ(info.imageCrc32, encoded.imageCrc32);
  EXPECT_EQ(info.decodeFault, "");
  EXPECT_EQ(info.decoded, (ImageFileSums{51, plain.imageFileCrc32, plain.imageCrc32}));
  EXPECT_EQ(info.decoded, DecodeImageFile(dir / "encoded.bin", dir / "decoded.bin"));
  EXPECT_EQ(InfoOfImageFile(dir / "plain.bin"),
            InfoOfImageBytes(testing::ReadBytes(dir / "plain.bin")));
  EXPECT_THROW(InfoOfImageFile(dir / "missing.bin"), IoError);
}

}  // namespace
}  // namespace quarvell
