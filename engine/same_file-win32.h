#pragma once

#include <cstdint>
#include <filesystem>

namespace quarvell {

// Refuses, with the sharing-violation code, an output handle that has the
// input's file open, and raises the system's error when either is a file on
// a disk whose identity (volume serial number and file index) cannot be
// read. The share modes cannot tell it when another program opened one of
// them, as for the standard streams.
void RefuseSameFile(std::intptr_t output, std::intptr_t input,
                    const std::filesystem::path& outputPath);

}  // namespace quarvell
