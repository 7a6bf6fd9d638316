// Which program words a conversion reports as left out of the image: the
// words that devices need and the image cannot hold, apart from the
// configuration words, EEPROM data and erased flash that every real build
// leaves outside it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "quarvell/convert.h"
#include "quarvell/image.h"
#include "quarvell/report.h"
#include "test_files.h"

namespace quarvell {
namespace {

using testing::ExtendedAddress;
using testing::kEndOfFile;
using testing::Record;

constexpr std::uint32_t kProgram = 0x123456;
constexpr std::uint32_t kErased = 0xFFFFFF;
// The program address of the image's last whole word.
constexpr std::uint32_t kLastWord = 2 * (ImageCapacity / 3 - 1);

// Records of up to wordsPerRecord program words, each holding value, for
// count words from the program address first on: byte addresses twice as
// large, with a type-04 record wherever the upper 16 bits change.
std::string Words(std::uint32_t first, std::uint32_t count, std::uint32_t value = kProgram,
                  std::uint32_t wordsPerRecord = 4) {
  std::string hex;
  std::uint32_t upper = 0x10000;  // none yet
  for (std::uint32_t word = 0; word < count; word += wordsPerRecord) {
    const std::uint32_t byteAddress = 2 * (first + 2 * word);
    if (byteAddress >> 16 != upper) {
      upper = byteAddress >> 16;
      hex += ExtendedAddress(upper);
    }
    std::vector<std::uint8_t> data;
    for (std::uint32_t k = word; k < std::min(count, word + wordsPerRecord); ++k) {
      data.insert(data.end(),
                  {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                   static_cast<std::uint8_t>(value >> 16), 0});
    }
    hex += Record(byteAddress & 0xFFFF, 0, data);
  }
  return hex;
}

ConversionReport ReportOf(const std::string& hex, Checking checking = Checking::kForWarnings) {
  const auto image = std::make_unique<ProgramImage>();
  return ReadHexText(hex + kEndOfFile, *image, checking);
}

struct FitCase {
  const char* name;
  std::string hex;
  std::int64_t wordsLeftOut;
  std::uint32_t firstLeftOut;  // program address; 0 when none
  std::int64_t auxiliaryLeftOut = 0;
  std::uint32_t firstAuxiliary = 0;
};

void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

class ProgramFit : public ::testing::TestWithParam<FitCase> {};

// The warnings of the words left out, as a case expects them.
std::vector<ConversionWarning> LeftOutWarnings(const FitCase& c, const ConversionOutcome& outcome) {
  using Kind = ConversionWarning::Kind;
  std::vector<ConversionWarning> expected;
  const auto lineOf = [&](Kind kind) {
    for (const ConversionWarning& warning : outcome.warnings)
      if (warning.kind == kind) return warning.firstLine;
    return std::int64_t{0};
  };
  if (c.wordsLeftOut > 0)
    expected.push_back(
        {Kind::kProgramLeftOut, c.wordsLeftOut, 0, lineOf(Kind::kProgramLeftOut), c.firstLeftOut});
  if (c.auxiliaryLeftOut > 0)
    expected.push_back({Kind::kAuxiliaryLeftOut, c.auxiliaryLeftOut, 0,
                        lineOf(Kind::kAuxiliaryLeftOut), c.firstAuxiliary});
  return expected;
}

TEST_P(ProgramFit, CountsTheWordsLeftOutThatHoldProgram) {
  const FitCase& c = GetParam();
  const ConversionOutcome outcome = ReportOf(c.hex).outcome;
  EXPECT_EQ(outcome.programWordsLeftOut, c.wordsLeftOut);
  EXPECT_EQ(outcome.firstWordLeftOut, c.firstLeftOut);
  std::vector<ConversionWarning> warnings = outcome.warnings;
  std::erase_if(warnings, [](const ConversionWarning& warning) {
    return warning.kind == ConversionWarning::Kind::kNoProgramWord;
  });
  EXPECT_EQ(warnings, LeftOutWarnings(c, outcome));
  // A report counts the same, and a strict caller refuses them.
  const ConversionReport report = ReportOf(c.hex, Checking::kEveryRecord);
  EXPECT_EQ(report.outcome, outcome);
  EXPECT_EQ(report.auxiliaryWordsLeftOut, c.auxiliaryLeftOut);
  EXPECT_EQ(report.firstAuxiliaryWordLeftOut, c.firstAuxiliary);
  EXPECT_EQ(report.problemCount, (c.wordsLeftOut > 0 ? 1 : 0) + (c.auxiliaryLeftOut > 0 ? 1 : 0) +
                                     (report.programWordsPlaced == 0 ? 1 : 0));
}

// A program that fills the image's last block of 0x100 program addresses.
const std::string kToTheLastWord = Words(0xFE00, (kLastWord + 2 - 0xFE00) / 2);
const std::string kSmallProgram = Words(0x0000, 64);

INSTANTIATE_TEST_SUITE_P(
    Records, ProgramFit,
    ::testing::Values(
        FitCase{"ProgramRunsExactlyToTheLastWord", kToTheLastWord, 0, 0},
        FitCase{"OneRecordPastTheLastWord", kToTheLastWord + Words(kLastWord + 2, 1), 1,
                kLastWord + 2},
        // Dropped whole, with the two words that would have fitted.
        FitCase{"RecordStraddlingTheEnd",
                Words(0xFE00, (kLastWord - 2 - 0xFE00) / 2) + Words(kLastWord - 2, 4), 4,
                kLastWord - 2},
        FitCase{"ScatteredWordsBelowTheTopBlock",
                kSmallProgram + Words(0x12000, 1) + Words(0x13F00, 2) + Words(0x157FC, 2), 3,
                0x12000},
        // No record straddles the end; the overflow stays in the image's last
        // block, which the program fills up to the end.
        FitCase{"Dspic30fProgramOverflowingByLessThanABlock",
                kToTheLastWord + Words(kLastWord + 2, 23) + Words(0xF80000, 7, 0x00C703), 23,
                kLastWord + 2},
        FitCase{"ConfigurationWordsAt0xF80000", kSmallProgram + Words(0xF80000, 8, 0x00C703), 0, 0},
        FitCase{"Dspic30fEepromAt0x7FF000",
                kSmallProgram + Words(0x7FF000, 32, 0x001234) + Words(0x7FFFFE, 1, 0x00ABCD), 0, 0},
        FitCase{"Pic24fConfigurationWordsAtTheTopOfFlash",
                kSmallProgram + Words(0x157FC, 2, 0x007BBD), 0, 0},
        FitCase{"FullFlashExportLeavingOutOnlyErasedFlash",
                Words(0x0000, 0x1000) + Words(0x2000, (0x10FF8 - 0x2000) / 2, kErased) +
                    Words(0x10FF8, 4, 0x00239E),
                0, 0},
        FitCase{"ThirtySixConfigurationWordsInTheTopBlock",
                kSmallProgram + Words(0x2AC00 - 2 * 36, 36, 0x00FF7F), 0, 0},
        FitCase{"ErasedWordsAreNotCounted",
                kSmallProgram + Words(0x12000, 8, kErased) + Words(0x12010, 2) + Words(0x157FC, 2),
                2, 0x12010},
        // The top block counts when the block below it holds program: a PIC24F
        // program that runs up to its configuration words.
        FitCase{"ProgramRunningUpToItsConfigurationWords",
                kSmallProgram + Words(0x15600, 254) + Words(0x157FC, 2, 0x007BBD), 256, 0x15600},
        // The lowest address comes first, wherever its record is.
        FitCase{"BootloaderAtTheTopOfFlashWrittenOutOfOrder",
                kSmallProgram + Words(0x29800, 8) + Words(0x297FC, 2) + Words(0x2ABFC, 2), 10,
                0x297FC},
        // A PIC24FJ96-class device: its flash ends at 0xFFFE, in the image's
        // last block, which the program fills.
        FitCase{"ConfigurationWordsJustPastTheImageOfAProgramThatFits",
                kToTheLastWord + Words(0xFFFC, 2, 0x007BBD), 0, 0},
        // Then the configuration words go with the program's words.
        FitCase{"ProgramCrossingTheEndBelowItsConfigurationWords",
                Words(0xFE00, (kLastWord - 2 - 0xFE00) / 2) + Words(kLastWord - 2, 4) +
                    Words(0xFFFC, 2, 0x007BBD),
                6, kLastWord - 2},
        // A dsPIC33E with configuration space keeps none at the top of its
        // flash: a self-test pattern alone there is program.
        FitCase{"LoneWordAtTheTopWhereConfigurationSpaceIsUsed",
                kSmallProgram + Words(0x29554, 1, 0x00A5A5) + Words(0xF80000, 8, 0x00C703), 1,
                0x29554},
        // The highest address counts erased flash too: else the data block
        // would stand at the top, as configuration words do.
        FitCase{"FullFlashExportWithDataAmongErasedWords",
                Words(0x0000, 0x800) + Words(0x1000, (0x15800 - 0x1000) / 2, kErased) +
                    Words(0x15000, 16),
                16, 0x15000},
        // Code uses the upper byte of its words, which data EEPROM never does.
        FitCase{"CodeInAuxiliaryFlashWhereDspic30fEepromWouldBe",
                kSmallProgram + Words(0x7FF000, 8) + Words(0x7FF010, 2, 0x001234), 0, 0, 10,
                0x7FF000},
        FitCase{"BootloaderInAuxiliaryFlash", Words(0x7FC000, 0x2000), 0, 0, 0x2000, 0x7FC000},
        FitCase{"AuxiliaryFlashBesideTheProgram",
                kSmallProgram + Words(0x7FC000, 8) + Words(0xF80000, 8, 0x00C703), 0, 0, 8,
                0x7FC000},
        // Both sides of the end of main flash.
        FitCase{"WordAtTheFirstAddressOfAuxiliaryFlash", kSmallProgram + Words(0x7F0000, 1), 0, 0,
                1, 0x7F0000},
        FitCase{"WordAtTheLastAddressOfMainFlash",
                kSmallProgram + Words(0x7EFFFE, 1) + Words(0xF80000, 8, 0x00C703), 1, 0x7EFFFE},
        // And past its end: 0x800000 is in no flash the rule counts.
        FitCase{"WordJustPastAuxiliaryFlash", kSmallProgram + Words(0x800000, 1), 0, 0},
        FitCase{"WordAtTheLastAddressOfAuxiliaryFlash", kSmallProgram + Words(0x7FFFFE, 1), 0, 0, 1,
                0x7FFFFE},
        // A full-flash read of a dsPIC33E/PIC24E carries its blank auxiliary
        // flash, below 0x7FF000 and above.
        FitCase{"FullFlashExportWithBlankAuxiliaryFlash",
                Words(0x0000, 0x1000) + Words(0x2000, (0x10FF8 - 0x2000) / 2, kErased) +
                    Words(0x7FC000, 0x2000, kErased) + Words(0xF80000, 8, 0x00C703),
                0, 0},
        FitCase{"ErasedWordsInAuxiliaryFlashAreNotCounted",
                kSmallProgram + Words(0x7FC000, 8, kErased) + Words(0x7FC010, 2) +
                    Words(0x7FF000, 8, kErased),
                0, 0, 2, 0x7FC010}),
    [](const auto& info) { return std::string(info.param.name); });

// A record cut short (shorter than its count says) that passes the image's
// end is dropped with the words its line holds, so the highest dropped word
// can lie below the image's last one: the top block is then the image's.
// There, with the word below it empty, the dropped word stands apart as
// configuration words do; one word higher, the image reaches the next block,
// which is the top, and the word counts.
TEST(ProgramFit, ImagesLastWordFixesTheTopBlockBelowACutShortRecord) {
  // Count 0xFF at program address 0xFEF0, one word on its line.
  const std::string cutShort = ExtendedAddress(1) + ":FFFDE00001020300\r\n";
  const std::pair<std::uint32_t, std::int64_t> cases[] = {{0xFEFE, 0}, {0xFF00, 1}};
  for (const auto& [lastPlaced, leftOut] : cases) {
    SCOPED_TRACE(lastPlaced);
    const ConversionReport report = ReportOf(Words(0x0000, 4) + Words(lastPlaced, 1) + cutShort);
    EXPECT_EQ(report.imageLength, 3 * (lastPlaced / 2 + 1));
    EXPECT_EQ(report.dataRecordsDropped, 1);
    EXPECT_EQ(report.recordsCutShort, 1);
    EXPECT_EQ(report.outcome.programWordsLeftOut, leftOut);
  }
}

}  // namespace
}  // namespace quarvell
