#include "report_builder.h"

#include <algorithm>
#include <utility>

namespace quarvell {

bool ListsProblemAt(const ConversionReport& report, std::int64_t line) {
  return report.problems.size() < ConversionReport::kMaxProblems ||
         report.problems.back().line > line;
}

void AddProblem(ConversionReport& report, std::int64_t line, std::string text) {
  ++report.problemCount;
  // Problems found once the input is read belong before those of later lines.
  auto& problems = report.problems;
  const auto at =
      std::upper_bound(problems.begin(), problems.end(), line,
                       [](std::int64_t l, const auto& problem) { return l < problem.line; });
  if (problems.size() == ConversionReport::kMaxProblems && at == problems.end()) return;
  problems.insert(at, {line, std::move(text)});
  if (problems.size() > ConversionReport::kMaxProblems) problems.pop_back();
}

void CountWordsLeftOut(const WordsLeftOut& leftOut, ConversionReport& report) {
  report.outcome.programWordsLeftOut = leftOut.main.words;
  report.outcome.firstWordLeftOut = leftOut.main.first;
  report.auxiliaryWordsLeftOut = leftOut.auxiliary.words;
  report.firstAuxiliaryWordLeftOut = leftOut.auxiliary.first;
  if (leftOut.main.words > 0)
    AddProblem(report, leftOut.main.line,
               CountedText(leftOut.main.words, "program word", "program words") +
                   " past the end of the image, the first at program address " +
                   ProgramAddressText(leftOut.main.first));
  if (leftOut.auxiliary.words > 0)
    AddProblem(report, leftOut.auxiliary.line,
               CountedText(leftOut.auxiliary.words, "program word", "program words") +
                   " in auxiliary flash, the first at program address " +
                   ProgramAddressText(leftOut.auxiliary.first));
}

void FinishReport(std::int32_t imageLength, ConversionReport& report) {
  // The line where reading ended: the end-of-file record, or the one after the last.
  const std::int64_t endLine = report.linesRead + (report.endOfFileRecord ? 0 : 1);
  if (!report.endOfFileRecord) AddProblem(report, endLine, "no end-of-file record");
  if (report.recordsAfterEnd > 0)
    AddProblem(report, report.firstRecordAfterEnd,
               CountedText(report.recordsAfterEnd, "record", "records") +
                   " after the end-of-file record, never read");
  if (report.recordsAfterMark > 0)
    AddProblem(report, report.firstRecordAfterMark,
               CountedText(report.recordsAfterMark, "record", "records") +
                   " after a 0x1A, which ends the input, never read");
  if (report.programWordsPlaced == 0)
    AddProblem(report, endLine, "no program word placed in the image");
  // Every other problem is one of its NULs.
  if (report.utf16) {
    report.problems.clear();
    report.problemCount = 0;
    AddProblem(report, 1, "UTF-16 text, not the plain text of a hex file");
  }
  report.imageLength = imageLength;
}

namespace {

using Kind = ConversionWarning::Kind;

// Tells warning when its count is above 0.
void AddCounted(std::vector<ConversionWarning>& warnings, const ConversionWarning& warning) {
  if (warning.count > 0) warnings.push_back(warning);
}

// The same for a kind that gives only the count, the line of the first
// and, for some, its address.
void AddCounted(std::vector<ConversionWarning>& warnings, Kind kind, std::int64_t count,
                std::int64_t firstLine, std::uint32_t firstAddress = 0) {
  AddCounted(warnings,
             {.kind = kind, .count = count, .firstLine = firstLine, .firstAddress = firstAddress});
}

void AddWarningsOfRecords(const ConversionReport& report,
                          std::vector<ConversionWarning>& warnings) {
  AddCounted(warnings, {.kind = Kind::kCorruptRecords,
                        .count = report.corruptRecords,
                        .firstLine = report.firstCorruptLine,
                        .causes = report.corruptCauses});
  AddCounted(warnings, Kind::kRecordsNotAtLineStart, report.recordsNotAtLineStart,
             report.firstRecordNotAtLineStart);
  const std::int64_t fillers = report.nonZeroFillers;
  AddCounted(warnings, {2 * fillers > report.programWordsPlaced ? Kind::kNotProgramWords
                                                                : Kind::kNonZeroFillers,
                        fillers, report.programWordsPlaced, report.firstNonZeroFiller});
  AddCounted(warnings, {Kind::kRecordsTooLong, report.wordsLostToLength, report.recordsLosingWords,
                        report.firstRecordLosingWords, report.firstWordLostToLength});
  AddCounted(warnings, Kind::kSplitWords, report.wordsSplit, report.firstSplitLine,
             report.firstSplitWord);
  AddCounted(warnings, Kind::kLinearAddressCount, report.linearAddressesMiscounted,
             report.firstLinearAddressMiscounted);
  AddCounted(warnings, Kind::kSegmentAddress, report.wordsAtSegmentAddresses,
             report.firstMovingSegmentRecord);
  AddCounted(warnings, {.kind = Kind::kWordsWrittenTwice,
                        .count = report.wordsWrittenTwice,
                        .firstLine = report.firstRewriteLine,
                        .firstAddress = report.firstRewrittenWord,
                        .earlierLine = report.firstRewrittenLine});
}

void AddWarningsOfTheEnd(const ConversionReport& report, std::vector<ConversionWarning>& warnings) {
  if (!report.endOfFileRecord) warnings.push_back({Kind::kNoEndOfFile});
  AddCounted(warnings, Kind::kRecordsAfterEnd, report.recordsAfterEnd, report.firstRecordAfterEnd);
  AddCounted(warnings, Kind::kRecordsAfterMark, report.recordsAfterMark,
             report.firstRecordAfterMark);
}

}  // namespace

std::vector<ConversionWarning> WarningsOf(const ConversionReport& report,
                                          const WordsLeftOut& leftOut) {
  if (report.utf16) return {{Kind::kUtf16}};
  std::vector<ConversionWarning> warnings;
  AddWarningsOfRecords(report, warnings);
  AddWarningsOfTheEnd(report, warnings);
  AddCounted(warnings, Kind::kProgramLeftOut, leftOut.main.words, leftOut.main.line,
             leftOut.main.first);
  AddCounted(warnings, Kind::kAuxiliaryLeftOut, leftOut.auxiliary.words, leftOut.auxiliary.line,
             leftOut.auxiliary.first);
  if (report.programWordsPlaced == 0) warnings.push_back({Kind::kNoProgramWord});
  return warnings;
}

}  // namespace quarvell
