// info on a file: a hex file or an image file, told apart by its first
// bytes, and read as the one or the other.

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "image_reading.h"
#include "quarvell/info.h"
#include "quarvell/io_error.h"
#include "test_files.h"

namespace quarvell {
namespace {

using testing::kEndOfFile;
using testing::Record;

std::vector<std::uint8_t> Of(const std::string& text) { return {text.begin(), text.end()}; }

TEST(IsImageFileStart, IsAFirstByteZeroButForUtf16Text) {
  // A zero first byte means an image, even alone, as the high byte of the length header. Zero and
  // then a colon is excepted: hex text in big-endian UTF-16 without a byte order mark begins so.
  const std::pair<std::string, bool> cases[] = {
      {"", false},
      {std::string(1, '\0'), true},
      {std::string("\0\0", 2), true},
      {std::string("\0\x01", 2), true},
      {std::string("\0:", 2), false},
      {":1", false},
      {"\xEF\xBB\xBF:", false},
      {"\xFF\xFE", false},
      {" :", false},
      {"\x01\0", false},
  };
  for (const auto& [start, image] : cases)
    EXPECT_EQ(IsImageFileStart(Of(start)), image) << ::testing::PrintToString(start);
}

class FileInfoTest : public ::testing::Test {
 protected:
  FileInfo InfoOf(const std::string& bytes) const {
    // Each call overwrites the same file, so one test can try several contents in turn.
    testing::WriteFile(dir / "file", bytes);
    return InfoOfFile(dir / "file");
  }
  testing::TempDir dir;
};

TEST_F(FileInfoTest, ReadsAHexFileAsHexText) {
  // The empty and the meaningless text do not start like an image, so they are described as hex
  // text rather than refused.
  const std::string hexes[] = {Record(0, 0, {1, 2, 3, 0}) + kEndOfFile, "", "not hex\n"};
  for (const std::string& hex : hexes) {
    const FileInfo info = InfoOf(hex);
    // Ends the test on the wrong alternative, where std::get would throw.
    ASSERT_TRUE(std::holds_alternative<HexFileInfo>(info)) << hex;
    EXPECT_EQ(std::get<HexFileInfo>(info), InfoOfHexText(hex)) << hex;
  }
}

// Read no further than one byte past the longest image file.
TEST_F(FileInfoTest, ReadsAnImageFileAsItsBytes) {
  // A complete image, a file shorter than its header, and one 100 bytes too long, whose bounded
  // read must give the same info as all its bytes in memory.
  const std::string images[] = {std::string("\0\0\0\x03\x01\x02\x03", 7), std::string(1, '\0'),
                                std::string(kMaxImageFileSize + 100, '\0')};
  for (const std::string& image : images) {
    const FileInfo info = InfoOf(image);
    ASSERT_TRUE(std::holds_alternative<ImageFileInfo>(info)) << image.size();
    EXPECT_EQ(std::get<ImageFileInfo>(info), InfoOfImageBytes(Of(image))) << image.size();
  }
  EXPECT_TRUE(std::get<ImageFileInfo>(InfoOf(images[2])).longerThanAnImageFile);
}

// An empty file still has an info, so a missing one must not pass for it.
TEST_F(FileInfoTest, AMissingFileRaisesItsError) {
  EXPECT_THROW(InfoOfFile(dir / "missing.hex"), IoError);
}

}  // namespace
}  // namespace quarvell
