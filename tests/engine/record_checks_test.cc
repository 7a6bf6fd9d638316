// What every conversion warns of, with or without a report, and what a strict
// caller refuses for the same input: the shapes of damaged, cut, joined and
// foreign input that lose data without an error.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "quarvell/convert.h"
#include "quarvell/image.h"
#include "quarvell/report.h"
#include "test_files.h"

namespace quarvell {
namespace {

using testing::kEndOfFile;
using testing::Record;
using Kind = ConversionWarning::Kind;

// Two program words at program address 0, fillers 0.
const std::string kWords = Record(0x0000, 0, {1, 2, 3, 0, 4, 5, 6, 0});
const std::string kMore = Record(0x0008, 0, {7, 8, 9, 0});

struct WarningCase {
  const char* name;
  std::string hex;
  std::vector<ConversionWarning> warnings;
  // The strict caller's first problem, "line: text".
  std::string firstProblem;
};

void PrintTo(const WarningCase& c, std::ostream* os) { *os << c.name; }

std::string FirstProblem(const ConversionReport& report) {
  if (report.problems.empty()) return "";
  return std::to_string(report.problems.front().line) + ": " + report.problems.front().text;
}

class ConversionWarnings : public ::testing::TestWithParam<WarningCase> {};

TEST_P(ConversionWarnings, AreGivenWithOrWithoutAReportAndRefusedStrictly) {
  const auto image = std::make_unique<ProgramImage>();
  const ConversionOutcome outcome = ReadHexText(GetParam().hex, *image).outcome;
  EXPECT_EQ(outcome.warnings, GetParam().warnings);
  // The full checks of a report find the same, and a strict caller refuses.
  const auto again = std::make_unique<ProgramImage>();
  const ConversionReport report = ReadHexText(GetParam().hex, *again, Checking::kEveryRecord);
  EXPECT_EQ(report.outcome, outcome);
  EXPECT_EQ(again->bytes, image->bytes);
  EXPECT_EQ(again->ImageLength, image->ImageLength);
  EXPECT_EQ(FirstProblem(report), GetParam().firstProblem);
}

// A record of 48 data bytes: 12 words, of which a line of 100 characters
// holds 11.
const std::string kTooLong =
    Record(0x0000, 0, std::vector<std::uint8_t>(48, 0)).substr(0, 107) + "\r\n";

INSTANTIATE_TEST_SUITE_P(
    Shapes, ConversionWarnings,
    ::testing::Values(
        WarningCase{"None", kWords + kEndOfFile, {}, ""},
        WarningCase{"WrongChecksum",
                    kWords + ":0400080007080900D5\r\n" + kEndOfFile,
                    {{Kind::kCorruptRecords, 1, 0, 2}},
                    "2: checksum is 0xD5, should be 0xDC"},
        WarningCase{"NonHexCharacter",
                    kWords + ":04000800070G0900D4\r\n" + kMore + kEndOfFile,
                    {{Kind::kCorruptRecords, 1, 0, 2}},
                    "2: non-hex character 'G' at column 13"},
        // A NUL where the line break was hides the record after it.
        WarningCase{"NulForALineBreak",
                    kWords.substr(0, kWords.size() - 2) + '\0' + kMore + kEndOfFile,
                    {{Kind::kCorruptRecords, 1, 0, 1}},
                    "1: NUL character at column 28"},
        WarningCase{"RunOfNuls",
                    kWords + std::string(300, '\0') + kEndOfFile,
                    {{Kind::kCorruptRecords, 1, 0, 2}, {Kind::kNoEndOfFile}},
                    "2: NUL character at column 1"},
        WarningCase{"RecordsJoinedByALostLineBreak",
                    kWords.substr(0, kWords.size() - 2) + kMore + kEndOfFile,
                    {{Kind::kCorruptRecords, 1, 0, 1}},
                    "1: characters after the checksum, from column 28"},
        WarningCase{"RecordCutShort",
                    kWords + ":04000800070809\r\n" + kEndOfFile,
                    {{Kind::kCorruptRecords, 1, 0, 2}},
                    "2: record holds 2 data bytes, its count says 4"},
        WarningCase{"OneFillerNotZero",
                    kWords + Record(0x0008, 0, {7, 8, 9, 0x0A}) + kEndOfFile,
                    {{Kind::kNonZeroFillers, 1, 3}},
                    "2: filler byte of the program word at offset 0x0008 is 0x0A, not 0"},
        WarningCase{"MostFillersNotZero",
                    Record(0x0000, 0, {1, 2, 3, 4, 5, 6, 7, 8}) + kEndOfFile,
                    {{Kind::kNotProgramWords, 2, 2}},
                    "1: filler byte of the program word at offset 0x0000 is 0x04, not 0"},
        WarningCase{"RecordLongerThanALine",
                    kTooLong + kEndOfFile,
                    {{Kind::kRecordsTooLong, 1, 1, 1, 0x000016}},
                    "1: record cut at 100 characters: its count says 48 data bytes"},
        WarningCase{
            "NoEndOfFileRecord", kWords, {{Kind::kNoEndOfFile}}, "2: no end-of-file record"},
        WarningCase{"JoinedFiles",
                    kWords + kEndOfFile + kMore + kEndOfFile,
                    {{Kind::kRecordsAfterEnd, 2, 0, 3}},
                    "3: 2 records after the end-of-file record, never read"},
        // As one toolchain writes: the device and a checksum of the file.
        WarningCase{
            "CommentsAfterTheEndOfFileRecord",
            kWords + kEndOfFile + ";DSPIC30F5015\r\n;CRC=EEF6  CREATED=\"07-Nov-15 15:27\"\r\n",
            {},
            ""},
        WarningCase{"ExtendedSegmentAddress",
                    Record(0, 2, {0x10, 0x00}) + kWords + kEndOfFile,
                    {{Kind::kSegmentAddress, 1, 0, 1}},
                    "1: extended segment address record (type 02), not supported"},
        WarningCase{"RecordsThatPlaceNothing",
                    ":0000000000\r\n:00001000F0\r\n" + kEndOfFile,
                    {{Kind::kNoProgramWord}},
                    "3: no program word placed in the image"},
        WarningCase{"UnknownTypeIsRefusedStrictly",
                    kWords + Record(0, 6, {1}) + kEndOfFile,
                    {},
                    "2: record of unknown type 0x06"},
        WarningCase{"SeveralAtOnce",
                    ":0400080007080900D5\r\n" + Record(0, 2, {0x10, 0x00}),
                    {{Kind::kCorruptRecords, 1, 0, 1},
                     {Kind::kNoEndOfFile},
                     {Kind::kSegmentAddress, 1, 0, 2}},
                    "1: checksum is 0xD5, should be 0xDC"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quarvell
