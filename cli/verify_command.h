#pragma once

#include "command.h"

namespace quarvell {

// verify HEX IMAGE: one call of the engine, which compares IMAGE with what
// HEX converts to; the conversion's report, then the comparison, told to
// sink. Raises what the engine raises; returns the exit code.
int VerifyImage(const Command& command, ReportSink& sink);

}  // namespace quarvell
