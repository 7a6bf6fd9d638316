#pragma once

#include <cstddef>
#include <cstdint>

#include "line_reader.h"
#include "quarvell/report.h"

namespace quarvell {

// Checks input line report.linesRead as a strict reader of the format would
// and counts what it finds into report. line holds what read tells.
void CheckRecordLine(const char* line, LineRead read, ConversionReport& report);

// The checks of a sound record, at line report.linesRead, that depend on its
// kind; count its data bytes. Its fillers are looked at only when fillers
// says that some are not 0.
void CheckSoundRecord(const char* line, std::size_t count, bool fillers, ConversionReport& report);

}  // namespace quarvell
