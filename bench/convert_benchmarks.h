#pragma once

#include <filesystem>
#include <string>

namespace quarvell::bench {

// Registers an in-process benchmark of ConvertHexFile on input, reporting the
// input's bytes per second as MB/s.
void RegisterConvertBenchmark(const std::string& name, const std::filesystem::path& input,
                              const std::filesystem::path& output, bool encode);

// Registers an in-process benchmark of reading input's records on one thread,
// as a file too small to divide is read: the speed of the reading itself,
// which dividing a large file would hide.
void RegisterOneThreadReadBenchmark(const std::string& name, const std::filesystem::path& input);

}  // namespace quarvell::bench
