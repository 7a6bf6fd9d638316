#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "quarvell/image.h"
#include "quarvell/report.h"

namespace quarvell {

// The current input line: at most 100 characters, then a NUL. Each line
// overwrites it from column 0 and nothing clears it, so a short line leaves an
// earlier line's characters behind its NUL; those are part of how records
// decode. One per thread.
inline constexpr int LineBufferSize = 101;
extern thread_local char LineBuffer[LineBufferSize];

// The value of the two characters at LineBuffer[column] (high digit) and
// LineBuffer[column + 1]. Exact for hex digits of either case; other
// characters decode by the same arithmetic, without an error. column: 0..99.
std::int32_t HexByteAt(int column);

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

// Reads the hex file as ConvertHexFile would, without writing anything: for
// callers that only check it.
ConversionReport ScanHexFile(const std::filesystem::path& inputPath);

// Reads hex text held in memory as ConvertHexFile reads a file, into image
// (normally a fresh one), and fills report when given. Cannot fail.
void ReadHexText(std::string_view text, ProgramImage& image, ConversionReport* report = nullptr);

}  // namespace quarvell
