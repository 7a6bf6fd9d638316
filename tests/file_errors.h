#pragma once

#include <filesystem>
#include <string>

namespace quarvell::testing {

// A small input whose image header says 6.
extern const std::string kSmallHex;

// The number of files (handles on Windows) that this process has open.
int OpenFileCount();

// Runs the conversion, expecting it to fail with text on failedPath, and to
// leave no file open behind it.
void ExpectConversionFailure(const std::filesystem::path& input,
                             const std::filesystem::path& output, const std::string& text,
                             const std::filesystem::path& failedPath);

}  // namespace quarvell::testing
