#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "file_seams.h"
#include "quarvell/file.h"

namespace quarvell::testing {

// A small input whose image header says 6.
extern const std::string kSmallHex;

// The number of files (handles on Windows) that this process has open.
int OpenFileCount();

// Closes handle as the file layer does; true when that succeeded.
bool CloseAsTheSystemDoes(std::intptr_t handle);
// Closes handle, then reports the close as failed with the system's code
// for a full disk, as a network file system reports a late write error.
bool CloseFailingAsDiskFull(std::intptr_t handle);

// Runs the conversion through seams, expecting it to fail with text on
// failedPath, and to leave no file open behind it.
void ExpectConversionFailure(const std::filesystem::path& input,
                             const std::filesystem::path& output, const std::string& text,
                             const std::filesystem::path& failedPath,
                             const FileSeams& seams = kNoSeams);

}  // namespace quarvell::testing
