#pragma once

#include "line_reader.h"
#include "quarvell/image.h"
#include "quarvell/report.h"

namespace quarvell {

// Reads hex records from source as ConvertHexFile reads a file, into image,
// and fills report when given. Cannot fail unless the source does.
void ReadHex(ByteSource source, ProgramImage& image, ConversionReport* report);

}  // namespace quarvell
