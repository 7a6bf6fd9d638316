/*
 * Checks decoding by a round trip and by refusals. One test converts the same hex text with and
 * without encoding and expects decoding to turn the encoded file into the plain one. The other
 * feeds in malformed files and expects an exact message and an untouched output.
 */
#include "quarvell/decode.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "quarvell/convert.h"
#include "test_files.h"

namespace quarvell {
namespace {

using testing::ReadBytes;
using testing::ReadFile;
using testing::Record;
using testing::TempDir;
using testing::WriteFile;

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
  // Without a difference here, a decoder that merely copied its input would pass.
  ASSERT_NE(ReadBytes(dir / "plain.bin"), ReadBytes(dir / "encoded.bin"));
  DecodeImageFile(dir / "encoded.bin", dir / "decoded.bin");
  EXPECT_EQ(ReadBytes(dir / "decoded.bin"), ReadBytes(dir / "plain.bin"));
}

TEST_F(DecodeImageFileTest, RefusesAFileThatDoesNotMatchItsHeader) {
  // The header is a big-endian byte count: 00 01 7E FF is 65536 + 32511 = 98047, the largest
  // accepted, and the last case holds one byte more than that.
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
    // Earlier content, which would be lost if a refused input had already opened the output for
    // writing.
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

}  // namespace
}  // namespace quarvell
