// What every conversion warns of, with or without every record checked, and
// what a strict caller refuses: the shapes of damaged, cut, joined and
// foreign input that lose data without an error, and what no toolchain writes.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "quarvell/convert.h"
#include "quarvell/image.h"
#include "quarvell/report.h"
#include "test_files.h"

namespace quarvell {
namespace {

using testing::ExtendedAddress;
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

// The problems that a strict caller refuses, each as ":line: text", in line
// order and joined by line ends.
std::string ProblemsOf(const std::string& hex) {
  const auto image = std::make_unique<ProgramImage>();
  const ConversionReport report = ReadHexText(hex, *image, Checking::kEveryRecord);
  std::string text;
  for (const ConversionReport::Problem& problem : report.problems)
    text += (text.empty() ? ":" : "\n:") + std::to_string(problem.line) + ": " + problem.text;
  return text;
}

TEST(StrictChecks, WhatNoToolchainWrites) {
  const std::pair<std::string, std::string> cases[] = {
      {kEndOfFile, ":1: no program word placed in the image"},
      {" " + Record(0, 0, {1, 2, 3, 0}) + kEndOfFile,
       ":1: not a record: the line starts with ' ', not ':'\n"
       ":2: no program word placed in the image"},
      {Record(0, 4, {0, 1, 0, 0}) + Record(0, 0, {1, 2, 3, 0}) + kEndOfFile,
       ":1: extended linear address record with 4 data bytes, not 2"},
      {Record(0, 0, {1, 2, 3, 0, 4, 5}) + kEndOfFile,
       ":1: data record with 6 data bytes, not a multiple of 4"},
      {Record(0, 0, {1, 2, 3, 0}) + ":00000001F\r\n" + kEndOfFile,
       ":2: record too short: 10 characters"},
      {":04001G0001020300E6\r\n" + Record(4, 0, {1, 2, 3, 0}) + kEndOfFile,
       ":1: non-hex character 'G' at column 7"},
      {Record(0, 0, std::vector<std::uint8_t>(48, 0)) + kEndOfFile,
       ":1: record cut at 100 characters: its count says 48 data bytes"},
      {"\xEF\xBB\xBF" + Record(0, 0, {1, 2, 3, 0}) + Record(4, 0, {1, 2, 3, 0}) + kEndOfFile,
       ":1: not a record: the line starts with 0xEF, not ':'"},
  };
  for (const auto& [hex, problems] : cases) EXPECT_EQ(ProblemsOf(hex), problems) << hex;
}

TEST(StrictChecks, RecordsThatLandWrongOrLoseData) {
  const std::string word0 = ":0400000000010200F9";
  const std::pair<std::string, std::string> cases[] = {
      {word0 + ":0400040003040500EC\r\n", ":1: characters after the checksum, from column 20"},
      {word0 + "junk\r\n", ":1: characters after the checksum, from column 20"},
      {word0 + "\r\n:0400020003040500EE\r\n",
       ":2: data record at offset 0x0002, not a multiple of 4\n"
       ":2: data record overwrites program address 0x000000, written at line 1"},
      {word0 + "\r\n" + word0 + "\r\n",
       ":2: data record overwrites program address 0x000000, written at line 1"},
      {":020000021000EC\r\n" + word0 + "\r\n",
       ":1: extended segment address record (type 02), not supported"},
  };
  for (const auto& [hex, problems] : cases)
    EXPECT_EQ(ProblemsOf(hex + kEndOfFile), problems) << hex;
}

// Above address 0, where a word's index, its byte address and its program
// address all differ: the second record starts a word below the first and
// writes it again from its second word on, which is the word named.
TEST(StrictChecks, OverwriteNamesTheProgramAddressOfTheFirstWordWrittenAgain) {
  EXPECT_EQ(ProblemsOf(ExtendedAddress(1) + Record(0x0014, 0, {1, 2, 3, 0}) +
                       Record(0x0010, 0, {4, 5, 6, 0, 7, 8, 9, 0}) + kEndOfFile),
            ":3: data record overwrites program address 0x00800A, written at line 2");
}

TEST(StrictChecks, NameTheLineOfTheFirstWordLeftOut) {
  // A bootloader at the top of flash, its lowest words written last, and
  // the configuration words. Found once the input is read, among the
  // problems in line order.
  EXPECT_EQ(ProblemsOf(Record(0, 0, {1, 2, 3, 0}) + ExtendedAddress(5) +
                       Record(0x3000, 0, {1, 2, 3, 0}) + Record(0x2FF8, 0, {1, 2, 3, 0}) +
                       Record(0x57FC, 0, {1, 2, 3, 0}) + "junk\r\n" + kEndOfFile),
            ":4: 2 program words past the end of the image, the first at program address "
            "0x0297FC\n:6: not a record: the line starts with 'j', not ':'");
}

}  // namespace
}  // namespace quarvell
