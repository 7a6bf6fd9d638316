#pragma once

#include <cstddef>
#include <cstdint>

#include "quarvell/convert.h"

namespace quarvell {

// Checks one input line as a strict reader of the format would and counts
// what it finds into report. line holds length characters; cut tells that the
// line was longer than kept.
void CheckRecordLine(const char* line, std::size_t length, bool cut, ConversionReport& report);

void CountDataRecord(bool placed, std::int32_t address, ConversionReport& report);

// Adds what a later part of the input found, whose lines it counted from 1.
void AppendReport(ConversionReport& report, const ConversionReport& part);

void FinishReport(std::int32_t imageLength, ConversionReport& report);

}  // namespace quarvell
