#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

#include "quarvell/image.h"
#include "quarvell/report.h"
#include "quarvell/stream.h"

namespace quarvell {

// Called with what a conversion found once the input is read, before the
// output is created: a front that prints its warnings then has them said
// even when the output fails.
using ReadHandler = std::function<void(const ConversionOutcome&)>;

// Converts the hex file input into the image file output, encoded when
// encode is set; either may be the standard stream. The whole input is read
// before the output is created. Raises IoError on any file failure, after
// closing the files and cleaning up the output as OutputFile does. Fills
// report when given, and returns whether the image holds the program and
// what the user is to be warned of.
ConversionOutcome ConvertHexFile(const FileName& input, const FileName& output, bool encode,
                                 ConversionReport* report = nullptr,
                                 const ReadHandler& onRead = {});

// Converts as ConvertHexFile does, in the same single read, unless report
// then holds problems: returns false, and the output is never opened.
bool ConvertHexFileStrictly(const FileName& input, const FileName& output, bool encode,
                            ConversionReport& report);

// Reads hex text held in memory as ConvertHexFile reads a file, into image
// (normally a fresh one), and fills report when given. Cannot fail.
ConversionOutcome ReadHexText(std::string_view text, ProgramImage& image,
                              ConversionReport* report = nullptr);

}  // namespace quarvell
