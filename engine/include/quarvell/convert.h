#pragma once

#include <filesystem>
#include <string_view>

#include "quarvell/image.h"
#include "quarvell/report.h"

namespace quarvell {

// Converts the hex file at inputPath into the image file at outputPath,
// encoded when encode is set. The whole input is read before the output is
// created. Raises IoError on any file failure, after closing the files and
// cleaning up the output as OutputFile does. Fills report when given.
void ConvertHexFile(const std::filesystem::path& inputPath, const std::filesystem::path& outputPath,
                    bool encode, ConversionReport* report = nullptr);

// Converts as ConvertHexFile does, in the same single read, unless report
// then holds problems: returns false, and the output is never opened.
bool ConvertHexFileStrictly(const std::filesystem::path& inputPath,
                            const std::filesystem::path& outputPath, bool encode,
                            ConversionReport& report);

// Reads hex text held in memory as ConvertHexFile reads a file, into image
// (normally a fresh one), and fills report when given. Cannot fail.
void ReadHexText(std::string_view text, ProgramImage& image, ConversionReport* report = nullptr);

}  // namespace quarvell
