// What every conversion warns of, with or without every record checked, and
// the problem a strict caller refuses it for: the shapes of damaged, cut,
// joined and foreign input that lose data without an error, and what no
// toolchain writes. Then the report's list of problems itself.

#include "report_builder.h"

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

using testing::CorruptRecords;
using testing::ExtendedAddress;
using testing::kEndOfFile;
using testing::Record;
using Kind = ConversionWarning::Kind;
using Warning = ConversionWarning;

// The warning of one program word, at address, that the record at line
// writes again after the one at earlierLine.
Warning OneWordWrittenTwice(std::int64_t line, std::uint32_t address, std::int64_t earlierLine) {
  return {.kind = Kind::kWordsWrittenTwice,
          .count = 1,
          .firstLine = line,
          .firstAddress = address,
          .earlierLine = earlierLine};
}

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

// text as UTF-16, after the bytes of a byte-order mark.
std::string Utf16(const std::string& mark, const std::string& text, bool bigEndian) {
  std::string wide = mark;
  for (const char c : text) wide += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
  return wide;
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
                    {CorruptRecords(1, 2, Warning::kWrongChecksum)},
                    "2: checksum is 0xD5, should be 0xDC"},
        WarningCase{"NonHexCharacter",
                    kWords + ":04000800070G0900D4\r\n" + kMore + kEndOfFile,
                    {CorruptRecords(1, 2, Warning::kNonHexCharacter),
                     // Sent again, the record writes its word twice.
                     OneWordWrittenTwice(3, 0x000004, 2)},
                    "2: non-hex character 'G' at column 13"},
        // A NUL where the line break was hides the record after it.
        WarningCase{"NulForALineBreak",
                    kWords.substr(0, kWords.size() - 2) + '\0' + kMore + kEndOfFile,
                    {CorruptRecords(1, 1, Warning::kNulCharacter)},
                    "1: NUL character at column 28"},
        WarningCase{"RunOfNuls",
                    kWords + std::string(300, '\0') + kEndOfFile,
                    {CorruptRecords(1, 2, Warning::kNulCharacter), {Kind::kNoEndOfFile}},
                    "2: NUL character at column 1"},
        WarningCase{"RecordsJoinedByALostLineBreak",
                    kWords.substr(0, kWords.size() - 2) + kMore + kEndOfFile,
                    {CorruptRecords(1, 1, Warning::kLostLineBreak)},
                    "1: characters after the checksum, from column 28"},
        WarningCase{"RecordCutShort",
                    kWords + ":04000800070809\r\n" + kEndOfFile,
                    {CorruptRecords(1, 2, Warning::kFewerCharacters)},
                    "2: record holds 2 data bytes, its count says 4"},
        // Both damages at once: the causes of every corrupt record.
        WarningCase{"SeveralCauses",
                    ":0400080007080900D5\r\n" + kWords + ":04000800070809\r\n" + kEndOfFile,
                    {CorruptRecords(2, 1, Warning::kWrongChecksum | Warning::kFewerCharacters),
                     OneWordWrittenTwice(3, 0x000004, 1)},
                    "1: checksum is 0xD5, should be 0xDC"},
        WarningCase{"OneFillerNotZero",
                    kWords + Record(0x0008, 0, {7, 8, 9, 0x0A}) + kEndOfFile,
                    {{Kind::kNonZeroFillers, 1, 3, 2}},
                    "2: filler byte of the program word at offset 0x0008 is 0x0A, not 0"},
        // Half is not most: the words may still be a build's.
        WarningCase{"HalfTheFillersNotZero",
                    Record(0x0000, 0, {1, 2, 3, 4, 5, 6, 7, 0}) + kEndOfFile,
                    {{Kind::kNonZeroFillers, 1, 2, 1}},
                    "1: filler byte of the program word at offset 0x0000 is 0x04, not 0"},
        WarningCase{"MostFillersNotZero",
                    Record(0x0000, 0, {1, 2, 3, 4, 5, 6, 7, 8}) + kEndOfFile,
                    {{Kind::kNotProgramWords, 2, 2, 1}},
                    "1: filler byte of the program word at offset 0x0000 is 0x04, not 0"},
        WarningCase{"RecordLongerThanALine",
                    kTooLong + kEndOfFile,
                    {{Kind::kRecordsTooLong, 1, 1, 1, 0x000016}},
                    "1: record cut at 100 characters: its count says 48 data bytes"},
        // 52 bytes: 13 words, of which the line holds 11.
        WarningCase{"RecordLongerThanALineLosingTwoWords",
                    Record(0x0000, 0, std::vector<std::uint8_t>(52, 0)) + kEndOfFile,
                    {{Kind::kRecordsTooLong, 2, 1, 1, 0x000016}},
                    "1: record cut at 100 characters: its count says 52 data bytes"},
        // 45 bytes: the cut takes the checksum and a byte that no word needs.
        WarningCase{"RecordLongerThanALineThatLosesNoWord",
                    Record(0x0000, 0, std::vector<std::uint8_t>(45, 0)) + kEndOfFile,
                    {},
                    "1: record cut at 100 characters: its count says 45 data bytes"},
        // Dropped whole, with the words past the cut; the program runs up to it.
        WarningCase{"RecordLongerThanALineCrossingTheImageEnd",
                    ExtendedAddress(1) + Record(0xFE8C, 0, {1, 2, 3, 0}) +
                        Record(0xFE90, 0, std::vector<std::uint8_t>(64, 0)) + kEndOfFile,
                    {{Kind::kProgramLeftOut, 16, 0, 3, 0x00FF48}},
                    "3: record cut at 100 characters: its count says 64 data bytes"},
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
        // Segment 0x1000 would move the words to 0x10000 on.
        WarningCase{"ExtendedSegmentAddress",
                    Record(0, 2, {0x10, 0x00}) + kWords + kEndOfFile,
                    {{Kind::kSegmentAddress, 2, 0, 1}},
                    "1: extended segment address record (type 02), not supported"},
        WarningCase{
            "SegmentZeroMovesNothing", Record(0, 2, {0x00, 0x00}) + kWords + kEndOfFile, {}, ""},
        WarningCase{"LinearAddressEndsTheSegment",
                    Record(0, 2, {0x10, 0x00}) + ExtendedAddress(0) + kWords + kEndOfFile,
                    {},
                    "1: extended segment address record (type 02), not supported"},
        WarningCase{"LinearAddressOfFourBytes",
                    Record(0, 4, {0, 1, 0, 0}) + kWords + kEndOfFile,
                    {{Kind::kLinearAddressCount, 1, 0, 1}},
                    "1: extended linear address record with 4 data bytes, not 2"},
        // The usual hand merge: the bootloader's end-of-file line deleted, so
        // the application's reset vector overwrites the bootloader's.
        WarningCase{"TwoFilesMerged",
                    kWords + Record(0x0400, 0, {1, 2, 3, 0}) + Record(0x0000, 0, {9, 9, 9, 0}) +
                        Record(0x0800, 0, {1, 2, 3, 0}) + kEndOfFile,
                    {OneWordWrittenTwice(3, 0x000000, 1)},
                    "3: data record overwrites program address 0x000000, written at line 1"},
        WarningCase{
            "WordSplitBetweenTwoRecords",
            Record(0x0000, 0, {1, 2, 3, 0, 4, 5}) + Record(0x0006, 0, {6, 0}) + kMore + kEndOfFile,
            {{.kind = Kind::kSplitWords, .count = 1, .firstLine = 1, .firstAddress = 0x2}},
            "1: data record with 6 data bytes, not a multiple of 4"},
        WarningCase{"ByteOrderMarkBeforeADataRecord",
                    "\xEF\xBB\xBF" + kWords + kMore + kEndOfFile,
                    {{Kind::kRecordsNotAtLineStart, 1, 0, 1}},
                    "1: not a record: the line starts with 0xEF, not ':'"},
        WarningCase{"IndentedRecord",
                    kWords + " \t" + kMore + kEndOfFile,
                    {{Kind::kRecordsNotAtLineStart, 1, 0, 2}},
                    "2: not a record: the line starts with ' ', not ':'"},
        // Upper address 0 is where reading starts: nothing is lost.
        WarningCase{"ByteOrderMarkBeforeTheFirstAddressRecord",
                    "\xEF\xBB\xBF" + ExtendedAddress(0) + kWords + kEndOfFile,
                    {},
                    "1: not a record: the line starts with 0xEF, not ':'"},
        WarningCase{"PaddedWithErasedWords",
                    kWords + Record(0x0008, 0, std::vector<std::uint8_t>(16, 0xFF)) + kEndOfFile,
                    {},
                    ""},
        WarningCase{"Utf16LittleEndianWithByteOrderMark",
                    Utf16("\xFF\xFE", kWords + kEndOfFile, false),
                    {{Kind::kUtf16}},
                    "1: UTF-16 text, not the plain text of a hex file"},
        WarningCase{"Utf16BigEndian",
                    Utf16("", kWords + kEndOfFile, true),
                    {{Kind::kUtf16}},
                    "1: UTF-16 text, not the plain text of a hex file"},
        // What copy /a leaves between joined files.
        WarningCase{"RecordsAfterAnEndMark",
                    kWords + "\x1A" + kMore + kEndOfFile + "\x1A",
                    {{Kind::kNoEndOfFile}, {Kind::kRecordsAfterMark, 2, 0, 2}},
                    "2: no end-of-file record"},
        WarningCase{"EndMarkAfterTheEndOfFileRecord",
                    kWords + kEndOfFile + "\x1A" + kMore + kEndOfFile,
                    {{Kind::kRecordsAfterEnd, 2, 0, 3}},
                    "3: 2 records after the end-of-file record, never read"},
        WarningCase{"EndMarkAtTheEnd", kWords + kEndOfFile + "\x1A", {}, ""},
        WarningCase{"RecordsThatPlaceNothing",
                    ":0000000000\r\n:00001000F0\r\n" + kEndOfFile,
                    {{Kind::kNoProgramWord}},
                    "3: no program word placed in the image"},
        // Start addresses, as objcopy and srec_cat write them (types 03 and 05),
        // place nothing and are no problem.
        WarningCase{
            "StartAddressRecords",
            Record(0, 3, {0, 0, 0, 0}) + kWords + Record(0, 5, {0, 0, 0x01, 0x00}) + kEndOfFile,
            {},
            ""},
        WarningCase{"UnknownTypeIsRefusedStrictly",
                    kWords + Record(0, 6, {1}) + kEndOfFile,
                    {},
                    "2: record of unknown type 0x06"},
        WarningCase{"SeveralAtOnce",
                    ":0400080007080900D5\r\n" + Record(0, 2, {0x10, 0x00}),
                    {CorruptRecords(1, 1, Warning::kWrongChecksum), {Kind::kNoEndOfFile}},
                    "1: checksum is 0xD5, should be 0xDC"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each problem as "line: text", joined by line ends.
std::string ListOf(const ConversionReport& report) {
  std::string text;
  for (const ConversionReport::Problem& problem : report.problems)
    text += (text.empty() ? "" : "\n") + std::to_string(problem.line) + ": " + problem.text;
  return text;
}

// Those found once the input is read go among the others, after those of
// their own line.
TEST(Problems, AreListedInLineOrderWhenEverFound) {
  ConversionReport report;
  AddProblem(report, 3, "first of 3");
  AddProblem(report, 1, "of 1");
  AddProblem(report, 3, "second of 3");
  AddProblem(report, 2, [] { return "of 2"; });
  EXPECT_EQ(ListOf(report), "1: of 1\n2: of 2\n3: first of 3\n3: second of 3");
  EXPECT_EQ(report.problemCount, 4);
}

// Past kMaxProblems, those of the earliest lines are listed and the others
// only counted, their text never made.
TEST(Problems, PastTheMostListedAreOnlyCounted) {
  ConversionReport report;
  std::string listed;
  for (std::int64_t line = 2; line < 2 + std::int64_t{ConversionReport::kMaxProblems}; ++line) {
    AddProblem(report, line, "p");
    listed += (line == 2 ? "" : "\n") + std::to_string(line) + ": p";
  }
  const std::int64_t last = 1 + std::int64_t{ConversionReport::kMaxProblems};
  EXPECT_TRUE(ListsProblemAt(report, last - 1));
  EXPECT_FALSE(ListsProblemAt(report, last));
  bool made = false;
  AddProblem(report, last + 1, [&made] {
    made = true;
    return "later";
  });
  EXPECT_FALSE(made);
  AddProblem(report, last + 1, "later");
  EXPECT_EQ(ListOf(report), listed);
  // An earlier line's takes the place of the last line's.
  AddProblem(report, 1, "earlier");
  EXPECT_EQ(ListOf(report), "1: earlier\n" + listed.substr(0, listed.rfind('\n')));
  EXPECT_EQ(report.problemCount, std::int64_t{ConversionReport::kMaxProblems} + 3);
}

}  // namespace
}  // namespace quarvell
