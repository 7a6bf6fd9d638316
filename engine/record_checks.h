#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "line_reader.h"
#include "program_fit.h"
#include "quarvell/report.h"

namespace quarvell {

// Checks input line report.linesRead as a strict reader of the format would
// and counts what it finds into report. line holds what read tells.
void CheckRecordLine(const char* line, LineRead read, ConversionReport& report);

// Adds a problem at line, among the others in line order.
void AddProblem(ConversionReport& report, std::int64_t line, std::string text);

// Whether a problem at line would be among those the report lists.
bool ListsProblemAt(const ConversionReport& report, std::int64_t line);

// The same, with the text made only when it is listed: a file may have a
// problem on every line, and all but kMaxProblems are only counted.
template <typename MakeText>
requires std::invocable<MakeText>
void AddProblem(ConversionReport& report, std::int64_t line, MakeText makeText) {
  if (ListsProblemAt(report, line)) {
    AddProblem(report, line, std::string(makeText()));
  } else {
    ++report.problemCount;
  }
}

// The checks of a sound record, at line report.linesRead, that depend on its
// kind; count its data bytes. Its fillers are looked at only when fillers
// says that some are not 0.
void CheckSoundRecord(const char* line, std::size_t count, bool fillers, ConversionReport& report);

// Counts the program words left out of the image, as problems too.
void CountWordsLeftOut(const WordsLeftOut& leftOut, ConversionReport& report);

// Called once the input is read: notes a missing end-of-file record, records
// after it, and an input that placed no program word in the image.
void FinishReport(std::int32_t imageLength, ConversionReport& report);

// What the user is told of a finished reading.
std::vector<ConversionWarning> WarningsOf(const ConversionReport& report,
                                          const WordsLeftOut& leftOut);

}  // namespace quarvell
