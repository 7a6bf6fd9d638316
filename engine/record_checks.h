#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "quarvell/report.h"

namespace quarvell {

// Checks one input line as a strict reader of the format would and counts
// what it finds into report. line holds length characters; cut tells that the
// line was longer than kept.
void CheckRecordLine(const char* line, std::size_t length, bool cut, ConversionReport& report);

// Adds a problem at line, among the others in line order.
void AddProblem(ConversionReport& report, std::int64_t line, std::string text);

// Notes which record wrote each image word, so that a record writing one
// again is a problem. One per reading.
class ImageWriters {
 public:
  // A record at line placed words program words from image word first on.
  void Placed(std::int64_t line, std::size_t first, std::int32_t words, ConversionReport& report);

 private:
  std::vector<std::int64_t> writers_;  // by image word: the line that wrote it, or 0
};

// Counts a data record as placed, or as dropped at its byte address.
void CountDataRecord(bool placed, std::int32_t address, ConversionReport& report);

// Counts the program words left out of the image, the first at program
// address first in the record at line, as a problem too.
void CountWordsLeftOut(std::int64_t words, std::uint32_t first, std::int64_t line,
                       ConversionReport& report);

// Called once the input is read: notes a missing end-of-file record, and an
// input that placed no data record in the image.
void FinishReport(std::int32_t imageLength, ConversionReport& report);

}  // namespace quarvell
