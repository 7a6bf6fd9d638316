#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <vector>

#include "program_fit.h"
#include "quarvell/report.h"

// The report's bookkeeping, apart from the checks that count into it: its
// problems in line order, what is noted once the input is read, and the
// warnings the user is told of.
namespace quarvell {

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

// Counts the program words left out of the image, as problems too.
void CountWordsLeftOut(const WordsLeftOut& leftOut, ConversionReport& report);

// Called once the input is read: notes a missing end-of-file record, records
// after it, and an input that placed no program word in the image.
void FinishReport(std::int32_t imageLength, ConversionReport& report);

// What the user is told of a finished reading.
std::vector<ConversionWarning> WarningsOf(const ConversionReport& report,
                                          const WordsLeftOut& leftOut);

}  // namespace quarvell
