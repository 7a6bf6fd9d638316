// Whether an image file is what a hex file converts to, plain or encoded,
// and where it differs.

#include "quarvell/verify.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "quarvell/convert.h"
#include "quarvell/image.h"
#include "quarvell/io_error.h"
#include "real_hex_files.h"
#include "test_files.h"

namespace quarvell {
namespace {

using testing::kEndOfFile;
using testing::Record;
using Bytes = std::vector<std::uint8_t>;

// Three words: 9 image bytes.
const std::string kHex =
    Record(0, 0, {1, 2, 3, 0, 4, 5, 6, 0}) + Record(8, 0, {7, 8, 9, 0}) + kEndOfFile;

// The report ReadHexText returns is dropped here, so a hex text with problems still gives a file:
// four header bytes, then three bytes for each program word.
Bytes ImageFileOfHex(const std::string& hex, Encoding encoding) {
  const auto image = std::make_unique<ProgramImage>();
  ReadHexText(hex, *image);
  return ImageFileOf(*image, encoding);
}

// The file of the form, changed by change.
template <typename Change>
Bytes Changed(Encoding encoding, Change change) {
  // Each call builds a fresh file, so a change made for one case cannot reach another. The change
  // gets the whole file, header included: image byte n is at index 4 + n.
  Bytes file = ImageFileOfHex(kHex, encoding);
  change(file);
  return file;
}

struct VerifyCase {
  const char* name;
  Encoding asked;
  Bytes file;
  bool equal;
  // True when the file is exactly the image in the encoding that was not asked for.
  bool otherForm;
  // Compares the header with the conversion's length, not with the bytes that follow it: CutShort
  // keeps it true with 7 of 9 image bytes left.
  bool headerMatches;
  // Bytes after the four header bytes, and 0 when the file is too short to hold a header.
  std::int64_t fileImageLength;
  // Program address of the first word that differs, counting a word that only one side holds.
  // Empty does not mean equal: in HeaderAlone the header differs and no word does.
  std::optional<std::uint32_t> firstDifference;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// VerifyCase. Without it a failing case would be printed as raw bytes instead of by name.
void PrintTo(const VerifyCase& c, std::ostream* os) { *os << c.name; }

class Verify : public ::testing::TestWithParam<VerifyCase> {};

TEST_P(Verify, ComparesTheImageFileWithTheConversion) {
  const VerifyCase& c = GetParam();
  const ImageVerification verification = VerifyImageBytes(kHex, c.file, c.asked);
  const auto image = std::make_unique<ProgramImage>();
  // The image length is 9 in every case because it comes from kHex, not from the file under test.
  // The report too depends on the hex text alone, so a separate reading of kHex supplies it.
  ImageVerification expected{.equal = c.equal,
                             .otherForm = c.otherForm,
                             .headerMatches = c.headerMatches,
                             .imageLength = 9,
                             .fileImageLength = c.fileImageLength,
                             .firstDifference = c.firstDifference,
                             .report = ReadHexText(kHex, *image)};
  EXPECT_EQ(verification, expected);
}

constexpr Encoding kPlain = Encoding::kPlain;
constexpr Encoding kEncoded = Encoding::kEncoded;

// Image byte n belongs to word n / 3, whose program address is 2 * (n / 3). CutShort keeps image
// bytes 0 to 6, so byte 7 is the first missing: word 2, address 4. EncodedCutShort keeps 0 to 3,
// so byte 4 is missing: word 1, address 2. The header is big-endian, so setting file[3] to 10
// turns its 9 into 10.
INSTANTIATE_TEST_SUITE_P(
    Files, Verify,
    ::testing::Values(
        VerifyCase{"Plain", kPlain, ImageFileOfHex(kHex, kPlain), true, false, true, 9,
                   std::nullopt},
        VerifyCase{"Encoded", kEncoded, ImageFileOfHex(kHex, kEncoded), true, false, true, 9,
                   std::nullopt},
        VerifyCase{"EncodedWherePlainIsAsked", kPlain, ImageFileOfHex(kHex, kEncoded), false, true,
                   true, 9, 0},
        VerifyCase{"PlainWhereEncodedIsAsked", kEncoded, ImageFileOfHex(kHex, kPlain), false, true,
                   true, 9, 0},
        // Byte 7 of the image is in the third word, at program address 4.
        VerifyCase{"OneByteChanged", kPlain, Changed(kPlain, [](Bytes& file) { file[4 + 7] ^= 1; }),
                   false, false, true, 9, 4},
        VerifyCase{"OneEncodedByteChanged", kEncoded,
                   Changed(kEncoded, [](Bytes& file) { file[4 + 7] ^= 1; }), false, false, true, 9,
                   4},
        VerifyCase{"CutShort", kPlain, Changed(kPlain, [](Bytes& file) { file.resize(4 + 7); }),
                   false, false, true, 7, 4},
        VerifyCase{"EncodedCutShort", kEncoded,
                   Changed(kEncoded, [](Bytes& file) { file.resize(4 + 4); }), false, false, true,
                   4, 2},
        // The first word that only the longer holds.
        VerifyCase{"LongerByAByte", kPlain,
                   Changed(kPlain, [](Bytes& file) { file.push_back(0xFF); }), false, false, true,
                   10, 6},
        // The plain bytes are the same; a loader decodes an encoded image
        // with the length its header says.
        VerifyCase{"HeaderAlone", kPlain, Changed(kPlain, [](Bytes& file) { file[3] = 10; }), false,
                   false, false, 9, std::nullopt},
        VerifyCase{"EncodedHeaderAlone", kEncoded,
                   Changed(kEncoded, [](Bytes& file) { file[3] = 10; }), false, false, false, 9, 0},
        VerifyCase{"ShorterThanAHeader", kPlain, Bytes{0, 0}, false, false, false, 0, 0},
        VerifyCase{"Empty", kEncoded, Bytes{}, false, false, false, 0, 0}));

// An address record places no data, so the file is a header of zero and nothing more. With no
// image bytes to encode, both forms are the same four bytes, and equal and otherForm hold
// together.
TEST(Verify, AnEmptyImageIsBothForms) {
  const std::string hex = testing::ExtendedAddress(0) + kEndOfFile;
  const ImageVerification verification = VerifyImageBytes(hex, Bytes(4, 0), kEncoded);
  EXPECT_TRUE(verification.equal);
  EXPECT_TRUE(verification.otherForm);
  EXPECT_TRUE(verification.headerMatches);
  EXPECT_EQ(verification.firstDifference, std::nullopt);
}

TEST(Verify, AFileLongerThanAnImageFileDiffersPastWhatIsRead) {
  Bytes file = ImageFileOfHex(kHex, kPlain);
  // Leaves ten image bytes more than the largest image can have.
  file.resize(ImageCapacity + 4 + 10, 0xFF);
  const ImageVerification verification = VerifyImageBytes(kHex, file, kPlain);
  EXPECT_FALSE(verification.equal);
  // The length stops at one byte over the capacity, which is enough to show that the file is too
  // long; the other nine bytes are not counted.
  EXPECT_EQ(verification.fileImageLength, ImageCapacity + 1);
  // The conversion ends after image byte 8, so the first extra byte is byte 9, in word 3 at
  // address 6.
  EXPECT_EQ(verification.firstDifference, 6u);
}

// The missing end-of-file record is a problem under strict checking, yet it leaves the comparison
// alone: the file still counts as equal.
TEST(Verify, GivesTheConversionsReport) {
  const std::string hex = Record(0, 0, {1, 2, 3, 0});  // no end-of-file record
  const ImageVerification verification =
      VerifyImageBytes(hex, ImageFileOfHex(hex, kPlain), kPlain, Checking::kStrict);
  EXPECT_TRUE(verification.equal);
  const auto image = std::make_unique<ProgramImage>();
  EXPECT_EQ(verification.report, ReadHexText(hex, *image, Checking::kStrict));
  EXPECT_EQ(verification.report.problemCount, 1);
}

TEST(Verify, ReadsFilesAsTheirBytes) {
  const testing::TempDir dir;
  testing::WriteFile(dir / "in.hex", kHex);
  ConvertHexFile(dir / "in.hex", dir / "plain.bin");
  ConvertHexFile(dir / "in.hex", dir / "encoded.bin", kEncoded);
  // All four pairings, so the file and byte versions must also agree where the form is the wrong
  // one.
  for (const Encoding encoding : {kPlain, kEncoded}) {
    for (const char* name : {"plain.bin", "encoded.bin"}) {
      SCOPED_TRACE(name);
      EXPECT_EQ(VerifyImageFile(dir / "in.hex", dir / name, encoding),
                VerifyImageBytes(kHex, testing::ReadBytes(dir / name), encoding));
    }
  }
  // The loop only shows that the two functions agree; this pins down an actual result.
  EXPECT_TRUE(VerifyImageFile(dir / "in.hex", dir / "encoded.bin", kEncoded).equal);
  EXPECT_THROW(VerifyImageFile(dir / "in.hex", dir / "missing.bin"), IoError);
  EXPECT_THROW(VerifyImageFile(dir / "missing.hex", dir / "plain.bin"), IoError);
}

TEST(Verify, RealFilesAgainstTheirOwnImages) {
  const std::vector<std::filesystem::path> files = testing::RealHexFiles();
  if (files.empty()) GTEST_SKIP() << "QUARVELL_HEX_FILES names no folder of hex files";
  const testing::TempDir dir;
  for (const std::filesystem::path& file : files) {
    SCOPED_TRACE(file.string());
    for (const Encoding encoding : {kPlain, kEncoded}) {
      const ConversionReport report = ConvertHexFile(file, dir / "image.bin", encoding);
      const ImageVerification own = VerifyImageFile(file, dir / "image.bin", encoding);
      EXPECT_TRUE(own.equal);
      // Needs a hex file that places at least one word, since an empty image is both forms at
      // once.
      EXPECT_FALSE(own.otherForm);
      EXPECT_EQ(own.firstDifference, std::nullopt);
      EXPECT_EQ(own.report, report);
      const ImageVerification other =
          VerifyImageFile(file, dir / "image.bin", encoding == kPlain ? kEncoded : kPlain);
      EXPECT_FALSE(other.equal);
      EXPECT_TRUE(other.otherForm);
      // One byte changed in the middle: its word's address.
      Bytes bytes = testing::ReadBytes(dir / "image.bin");
      const std::size_t at = static_cast<std::size_t>(report.imageLength) / 2;
      // Flipping a bit changes the byte whatever its value, which storing a constant would not
      // ensure.
      bytes[4 + at] ^= 0x01;
      testing::WriteFile(dir / "changed.bin", std::string(bytes.begin(), bytes.end()));
      const ImageVerification changed = VerifyImageFile(file, dir / "changed.bin", encoding);
      EXPECT_FALSE(changed.equal);
      EXPECT_FALSE(changed.otherForm);
      // With an image of 9 bytes, at is 4, which lies in word 1 at address 2.
      EXPECT_EQ(changed.firstDifference, 2 * (at / 3));
    }
  }
}

}  // namespace
}  // namespace quarvell
