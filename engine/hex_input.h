#pragma once

#include <string_view>

#include "file_layer.h"
#include "hex_reader.h"
#include "quarvell/image.h"
#include "quarvell/report.h"

namespace quarvell {

// Reads the hex file that input has open as ConvertHexFile reads it: the
// input as read, and after the end only what has arrived. readAlready: the
// bytes that a caller took from input first, to tell what it holds.
ConversionReport ReadHexInput(InputFile& input, ProgramImage& image, Checking checking,
                              ReadWords* words = nullptr, std::string_view readAlready = {});

// Reads hex text held in memory as ReadHexText reads it: everything has
// arrived.
ConversionReport ReadHexInMemory(std::string_view text, ProgramImage& image, Checking checking,
                                 ReadWords* words = nullptr);

}  // namespace quarvell
