#pragma once

#include <string>
#include <vector>

#include "command.h"
#include "quarvell/convert.h"

namespace quarvell {

// convert with several inputs: one call of the engine that reads them all
// into the one image OUTPUT, all it finds told to sink. Raises what the
// engine raises; returns the exit code.
// Each of the command's inputs as the messages show it, in the order given.
std::vector<std::string> InputNames(const Command& command);

int ConvertInputs(const Command& command, ReportSink& sink, Checking checking, Sums sums);

}  // namespace quarvell
