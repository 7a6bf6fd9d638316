#pragma once

#include <cstddef>
#include <cstdint>

#include "quarvell/report.h"

namespace quarvell {

// Checks one input line as a strict reader of the format would and counts
// what it finds into report. line holds length characters; cut tells that the
// line was longer than kept.
void CheckRecordLine(const char* line, std::size_t length, bool cut, ConversionReport& report);

// Counts a data record as placed, or as dropped at its byte address.
void CountDataRecord(bool placed, std::int32_t address, ConversionReport& report);

// Called once the input is read: notes a missing end-of-file record, and an
// input that placed no data record in the image.
void FinishReport(std::int32_t imageLength, ConversionReport& report);

}  // namespace quarvell
