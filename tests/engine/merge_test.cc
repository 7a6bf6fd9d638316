// Several hex files into one image: each read by the conversion's rules, in
// order, each over the words of those before it, and the words that two of
// them write warned of.

#include "quarvell/merge.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "hex_reader.h"
#include "io_codes.h"
#include "quarvell/convert.h"
#include "quarvell/image.h"
#include "quarvell/io_error.h"
#include "real_hex_files.h"
#include "test_files.h"
#include "warned_inputs.h"

namespace quarvell {
namespace {

using testing::ExtendedAddress;
using testing::kEndOfFile;
using testing::Record;
using testing::TempDir;
using Kind = ConversionWarning::Kind;
using Bytes = std::vector<std::uint8_t>;

// A bootloader: its reset vector at 0x000000 and its code at 0x001000; an
// application: its own reset vector and its code at 0x002000.
const std::string kBoot = ExtendedAddress(0) +
                          Record(0x0000, 0, {0x00, 0x10, 0x04, 0, 0, 0, 0, 0}) +
                          Record(0x2000, 0, {1, 2, 3, 0, 4, 5, 6, 0}) + kEndOfFile;
const std::string kApplication = ExtendedAddress(0) +
                                 Record(0x0000, 0, {0x00, 0x20, 0x04, 0, 0, 0, 0, 0}) +
                                 Record(0x4000, 0, {7, 8, 9, 0}) + kEndOfFile;

struct Merged {
  MergeReport report;
  Bytes imageFile;  // plain
};

Merged MergeOf(const std::vector<std::string>& hexes, Checking checking = Checking::kForWarnings) {
  const std::vector<std::string_view> texts(hexes.begin(), hexes.end());
  const auto image = std::make_unique<ProgramImage>();
  Merged merged;
  merged.report = ReadHexTexts(texts, *image, checking);
  merged.imageFile = ImageFileOf(*image, Encoding::kPlain);
  return merged;
}

ConversionReport ReportOf(const std::string& hex, Checking checking = Checking::kForWarnings) {
  const auto image = std::make_unique<ProgramImage>();
  return ReadHexText(hex, *image, checking);
}

Bytes ImageFileOfHex(const std::string& hex) {
  const auto image = std::make_unique<ProgramImage>();
  ReadHexText(hex, *image);
  return ImageFileOf(*image, Encoding::kPlain);
}

// Two files joined by hand: the first's end-of-file line deleted.
std::string JoinedByHand(const std::string& first, const std::string& second) {
  std::string joined = first;
  const std::size_t end = joined.find(":00000001FF");
  joined.erase(end, joined.find('\n', end) + 1 - end);
  return joined + second;
}

TEST(ReadHexTexts, OneInputGivesWhatReadHexTextGives) {
  const std::vector<std::string> inputs = {
      kBoot,
      testing::kMergedByHand,
      "",
      Record(0, 0, {1, 2, 3, 0}),
      testing::Utf16(kBoot),
      ":0400000001020300F7\r\n" + kEndOfFile + Record(4, 0, {1, 2, 3, 0})};
  for (const Checking checking : {Checking::kForWarnings, Checking::kStrict}) {
    for (const std::string& input : inputs) {
      SCOPED_TRACE(input);
      const Merged merged = MergeOf({input}, checking);
      const ConversionReport report = ReportOf(input, checking);
      ASSERT_EQ(merged.report.inputs.size(), 1u);
      EXPECT_EQ(merged.report.inputs[0], report);
      EXPECT_EQ(merged.report.image, (ImageFileSums{report.imageLength, 0, 0}));
      EXPECT_EQ(merged.report.problemCount, report.problemCount);
      EXPECT_EQ(merged.imageFile, ImageFileOfHex(input));
    }
  }
}

TEST(ReadHexTexts, NoInputGivesAnEmptyImage) {
  const Merged merged = MergeOf({});
  EXPECT_EQ(merged.report, MergeReport{});
  EXPECT_EQ(merged.imageFile, Bytes(4, 0));
}

TEST(ReadHexTexts, InputsApartGiveTheirWordsAndNoWarning) {
  const std::string boot = Record(0x0200, 0, {1, 2, 3, 0}) + kEndOfFile;
  const std::string application = Record(0x0010, 0, {4, 5, 6, 0}) + kEndOfFile;
  const Merged merged = MergeOf({boot, application});
  EXPECT_EQ(merged.report.inputs[0], ReportOf(boot));
  EXPECT_EQ(merged.report.inputs[1], ReportOf(application));
  EXPECT_EQ(merged.report.image.imageLength, 0x200 / 4 * 3 + 3);
  Bytes image(0x200 / 4 * 3 + 3, 0xFF);
  image[12] = 6, image[13] = 5, image[14] = 4;
  image[0x180] = 3, image[0x181] = 2, image[0x182] = 1;
  EXPECT_EQ(Bytes(merged.imageFile.begin() + 4, merged.imageFile.end()), image);
}

TEST(ReadHexTexts, WordsOfTwoInputsAreAWarningInTheLaterOne) {
  const Merged merged = MergeOf({kBoot, kApplication});
  EXPECT_EQ(merged.report.inputs[0], ReportOf(kBoot));
  const std::vector<ConversionWarning> warnings = {{.kind = Kind::kInputsOverlap,
                                                    .count = 2,
                                                    .firstLine = 2,
                                                    .firstAddress = 0x000000,
                                                    .earlierLine = 2,
                                                    .input = 1,
                                                    .earlierInput = 0}};
  ConversionReport application = ReportOf(kApplication);
  EXPECT_EQ(merged.report.inputs[1].outcome.warnings, warnings);
  application.outcome.warnings = warnings;
  EXPECT_EQ(merged.report.inputs[1], application);
  // Without checking every record, no problem.
  EXPECT_EQ(merged.report.problemCount, 0);
  // The application's reset vector, over the bootloader's.
  EXPECT_EQ(merged.imageFile, ImageFileOfHex(JoinedByHand(kBoot, kApplication)));
}

TEST(ReadHexTexts, StrictCheckingMakesThemAProblemOfEachRecord) {
  const std::string application = Record(0x0000, 0, {0x00, 0x20, 0x04, 0}) +
                                  Record(0x0004, 0, {0, 0, 0, 0, 7, 8, 9, 0}) + kEndOfFile;
  const Merged merged = MergeOf({kBoot, application}, Checking::kStrict);
  EXPECT_EQ(merged.report.inputs[0], ReportOf(kBoot, Checking::kStrict));
  const std::vector<ConversionReport::Problem> problems = {
      {1, "data record overwrites program address 0x000000, written by input 1 at line 2"},
      {2, "data record overwrites program address 0x000002, written by input 1 at line 2"}};
  EXPECT_EQ(merged.report.inputs[1].problems, problems);
  EXPECT_EQ(merged.report.inputs[1].problemCount, 2);
  EXPECT_EQ(merged.report.problemCount, 2);
  EXPECT_EQ(merged.report.inputs[1].outcome.warnings,
            (std::vector<ConversionWarning>{{.kind = Kind::kInputsOverlap,
                                             .count = 2,
                                             .firstLine = 1,
                                             .earlierLine = 2,
                                             .input = 1}}));
}

TEST(ReadHexTexts, EachEarlierInputThatALaterOneWritesOverIsNamed) {
  const std::string first = Record(0x0000, 0, {1, 1, 1, 0, 1, 1, 1, 0}) + kEndOfFile;
  const std::string second = Record(0x0004, 0, {2, 2, 2, 0, 2, 2, 2, 0}) + kEndOfFile;
  // No end-of-file record: that warning comes after the overlaps, as the
  // kinds are ordered.
  const std::string third = Record(0x0000, 0, {3, 3, 3, 0, 3, 3, 3, 0, 3, 3, 3, 0});
  const Merged merged = MergeOf({first, second, third});
  const std::vector<ConversionWarning> warnings = {{.kind = Kind::kInputsOverlap,
                                                    .count = 1,
                                                    .firstLine = 1,
                                                    .earlierLine = 1,
                                                    .input = 2,
                                                    .earlierInput = 0},
                                                   {.kind = Kind::kInputsOverlap,
                                                    .count = 2,
                                                    .firstLine = 1,
                                                    .firstAddress = 0x000002,
                                                    .earlierLine = 1,
                                                    .input = 2,
                                                    .earlierInput = 1},
                                                   {Kind::kNoEndOfFile}};
  EXPECT_EQ(merged.report.inputs[2].outcome.warnings, warnings);
  // The second wrote over the first too.
  EXPECT_EQ(merged.report.inputs[1].outcome.warnings.size(), 1u);
  EXPECT_EQ(merged.imageFile, ImageFileOfHex(third));
}

TEST(ReadHexTexts, EachInputStartsAfresh) {
  // The first input leaves upper address 0x0001 in effect; the second's
  // record before its first type-04 is at 0x0000.
  const std::string first = ExtendedAddress(1) + Record(0x0000, 0, {1, 2, 3, 0}) + kEndOfFile;
  const std::string second = Record(0x0000, 0, {4, 5, 6, 0}) + kEndOfFile;
  const Merged merged = MergeOf({first, second});
  EXPECT_EQ(merged.imageFile, ImageFileOfHex(JoinedByHand(first, ExtendedAddress(0) + second)));
  EXPECT_NE(merged.imageFile, ImageFileOfHex(JoinedByHand(first, second)));
}

// An extended linear address record of 11 characters reads its second byte
// from what an earlier line left in the line buffer (see convert_test.cc):
// in a merge, never what another input's lines left there.
TEST(ReadHexTexts, EachInputReadsAsItWouldAlone) {
  const std::string first = ":000000050001\r\n" + kEndOfFile;
  const std::string second =
      ":0200000403\r\n" + Record(0x0000, 0, {0xA0, 0xA1, 0xA2, 0}) + kEndOfFile;
  std::memset(LineBuffer, 0, sizeof LineBuffer);
  const Merged merged = MergeOf({first, second});
  std::memset(LineBuffer, 0, sizeof LineBuffer);
  const ConversionReport alone = ReportOf(second);
  std::memset(LineBuffer, 0, sizeof LineBuffer);
  EXPECT_EQ(merged.report.inputs[1], alone);
  EXPECT_EQ(merged.imageFile, ImageFileOfHex(second));
  // Joined, the second reads the first's '1': its word lands at 0x10000.
  std::memset(LineBuffer, 0, sizeof LineBuffer);
  EXPECT_NE(ImageFileOfHex(JoinedByHand(first, second)), merged.imageFile);
}

TEST(ReadHexTexts, EachInputEndsAtItsOwnEndOfFileRecord) {
  const std::string first =
      Record(0x0000, 0, {1, 2, 3, 0}) + kEndOfFile + Record(0x0004, 0, {9, 9, 9, 0});
  const std::string second = Record(0x0008, 0, {4, 5, 6, 0}) + kEndOfFile;
  const Merged merged = MergeOf({first, second});
  EXPECT_EQ(merged.report.inputs[0], ReportOf(first));
  EXPECT_EQ(merged.report.inputs[0].recordsAfterEnd, 1);
  EXPECT_EQ(merged.imageFile, ImageFileOfHex(Record(0x0000, 0, {1, 2, 3, 0}) + second));
}

class ConvertHexFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::WriteFile(dir / "boot.hex", kBoot);
    testing::WriteFile(dir / "app.hex", kApplication);
  }

  TempDir dir;
};

TEST_F(ConvertHexFilesTest, OneInputGivesWhatConvertHexFileGives) {
  for (const Encoding encoding : {Encoding::kPlain, Encoding::kEncoded}) {
    const ConversionReport one = ConvertHexFile(dir / "boot.hex", dir / "one.bin", encoding,
                                                Checking::kStrict, {}, Sums::kComputed);
    const FileOrStream inputs[] = {dir / "boot.hex"};
    const MergeReport merged = ConvertHexFiles(inputs, dir / "merged.bin", encoding,
                                               Checking::kStrict, {}, Sums::kComputed);
    EXPECT_EQ(merged.inputs, std::vector{one});
    EXPECT_EQ(merged.image, (ImageFileSums{one.imageLength, one.imageFileCrc32, one.imageCrc32}));
    EXPECT_EQ(testing::ReadBytes(dir / "merged.bin"), testing::ReadBytes(dir / "one.bin"));
  }
}

TEST_F(ConvertHexFilesTest, WritesTheMergedImage) {
  for (const Encoding encoding : {Encoding::kPlain, Encoding::kEncoded}) {
    const FileOrStream inputs[] = {dir / "boot.hex", dir / "app.hex"};
    MergeReport told;
    const MergeReport merged = ConvertHexFiles(
        inputs, dir / "out.bin", encoding, Checking::kForWarnings,
        [&told](const MergeReport& report) { told = report; }, Sums::kComputed);
    // Told before the output is written, without its sums.
    EXPECT_EQ(told, MergeOf({kBoot, kApplication}).report);
    testing::WriteFile(dir / "joined.hex", JoinedByHand(kBoot, kApplication));
    const ConversionReport joined = ConvertHexFile(dir / "joined.hex", dir / "joined.bin", encoding,
                                                   Checking::kForWarnings, {}, Sums::kComputed);
    EXPECT_EQ(testing::ReadBytes(dir / "out.bin"), testing::ReadBytes(dir / "joined.bin"));
    EXPECT_EQ(merged.image,
              (ImageFileSums{joined.imageLength, joined.imageFileCrc32, joined.imageCrc32}));
    for (const ConversionReport& report : merged.inputs) {
      EXPECT_EQ(report.imageFileCrc32, joined.imageFileCrc32);
      EXPECT_EQ(report.imageCrc32, joined.imageCrc32);
    }
  }
}

TEST_F(ConvertHexFilesTest, StrictCheckingRefusesInputsThatOverlap) {
  testing::WriteFile(dir / "out.bin", "keep");
  const FileOrStream inputs[] = {dir / "boot.hex", dir / "app.hex"};
  const MergeReport merged =
      ConvertHexFiles(inputs, dir / "out.bin", Encoding::kPlain, Checking::kStrict);
  EXPECT_EQ(merged.problemCount, 1);
  EXPECT_EQ(merged.inputs[1].problems,
            (std::vector<ConversionReport::Problem>{
                {2,
                 "data record overwrites program address 0x000000, written by input 1 at "
                 "line 2"}}));
  EXPECT_EQ(testing::ReadFile(dir / "out.bin"), "keep");
}

TEST_F(ConvertHexFilesTest, TheOutputIsNoneOfTheInputs) {
  for (const char* output : {"boot.hex", "app.hex"}) {
    const FileOrStream inputs[] = {dir / "boot.hex", dir / "app.hex"};
    try {
      ConvertHexFiles(inputs, dir / output);
      ADD_FAILURE() << output << " was written";
    } catch (const IoError& error) {
      EXPECT_EQ(error.code(), kSharingViolation);
      EXPECT_STREQ(error.what(), "I/O error 32 (the output is the input file)");
    }
  }
  EXPECT_EQ(testing::ReadFile(dir / "boot.hex"), kBoot);
  EXPECT_EQ(testing::ReadFile(dir / "app.hex"), kApplication);
}

TEST_F(ConvertHexFilesTest, AnInputThatCannotBeOpenedLeavesTheOutputUntouched) {
  testing::WriteFile(dir / "out.bin", "keep");
  const FileOrStream inputs[] = {dir / "boot.hex", dir / "missing.hex"};
  try {
    ConvertHexFiles(inputs, dir / "out.bin");
    ADD_FAILURE() << "converted";
  } catch (const IoError& error) {
    EXPECT_STREQ(error.what(), "File not found");
    EXPECT_EQ(error.path(), dir / "missing.hex");
  }
  EXPECT_EQ(testing::ReadFile(dir / "out.bin"), "keep");
}

// The folder's bootloader and application, where it holds them.
TEST(ReadHexTexts, RealBootloaderAndApplication) {
  std::vector<std::string> hexes;
  for (const std::filesystem::path& file : testing::RealHexFiles())
    if (file.filename() == "mikromedia_24FJ256GB110_bootloader.hex" ||
        file.filename() == "mikromedia_24FJ256GB110_alarm.hex")
      hexes.push_back(testing::ReadFile(file));
  if (hexes.size() != 2) GTEST_SKIP() << "QUARVELL_HEX_FILES holds no bootloader and application";
  // Sorted by name: the application, then the bootloader.
  const std::string& application = hexes[0];
  const std::string& boot = hexes[1];
  const Merged bootFirst = MergeOf({boot, application});
  EXPECT_EQ(bootFirst.imageFile, ImageFileOfHex(JoinedByHand(boot, application)));
  const ConversionWarning& overlap = bootFirst.report.inputs[1].outcome.warnings.at(0);
  EXPECT_EQ(overlap.kind, Kind::kInputsOverlap);
  EXPECT_EQ(overlap.firstAddress, 0u);
  EXPECT_EQ(overlap.count, ReportOf(JoinedByHand(boot, application)).wordsWrittenTwice);
  // The application leaves upper address 0x0003 in effect, and the
  // bootloader's first records come before its first type-04 record: joined
  // by hand they land at 0x018000, unless a type-04 record of 0 goes between.
  const Merged applicationFirst = MergeOf({application, boot});
  EXPECT_NE(applicationFirst.imageFile, ImageFileOfHex(JoinedByHand(application, boot)));
  EXPECT_EQ(applicationFirst.imageFile,
            ImageFileOfHex(JoinedByHand(application, ExtendedAddress(0) + boot)));
}

// Each real file with the next, in both orders: the merge is the files
// joined by hand, a type-04 record of 0 between them.
TEST(ReadHexTexts, RealFilesTwoByTwo) {
  std::vector<std::string> hexes;
  for (const std::filesystem::path& file : testing::RealHexFiles())
    hexes.push_back(testing::ReadFile(file));
  if (hexes.size() < 2) GTEST_SKIP() << "QUARVELL_HEX_FILES names no folder of hex files";
  for (std::size_t next = 0; next < hexes.size(); ++next) {
    const std::size_t after = (next + 1) % hexes.size();
    for (const auto& [a, b] : {std::pair(next, after), std::pair(after, next)}) {
      SCOPED_TRACE(std::to_string(a) + " then " + std::to_string(b));
      const Merged merged = MergeOf({hexes[a], hexes[b]});
      const std::string joined = JoinedByHand(hexes[a], ExtendedAddress(0) + hexes[b]);
      EXPECT_EQ(merged.imageFile, ImageFileOfHex(joined));
      std::int64_t overlapping = 0;
      for (const ConversionWarning& warning : merged.report.inputs[1].outcome.warnings)
        if (warning.kind == Kind::kInputsOverlap) overlapping += warning.count;
      EXPECT_EQ(overlapping, ReportOf(joined).wordsWrittenTwice);
    }
  }
}

}  // namespace
}  // namespace quarvell
