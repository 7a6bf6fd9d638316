#pragma once

#include <string_view>

#include "file_layer.h"
#include "quarvell/info.h"
#include "quarvell/report.h"

namespace quarvell {

// What the hex file that input has open holds, read as InfoOfHexFile reads
// it; readAlready: the bytes that a caller took from input first. Closes
// input.
HexFileInfo InfoOfHexInput(InputFile& input, std::string_view readAlready, Checking checking);

}  // namespace quarvell
