#pragma once

#include <filesystem>
#include <string>

namespace quarvell::bench {

// Registers an in-process benchmark of ConvertHexFile on input, reporting the
// input's bytes per second as MB/s.
void RegisterConvertBenchmark(const std::string& name, const std::filesystem::path& input,
                              const std::filesystem::path& output, bool encode);

// Registers an in-process benchmark of ReadHexText on input's text, read
// into memory beforehand: the reading itself, without the system's file
// reads.
void RegisterReadTextBenchmark(const std::string& name, const std::filesystem::path& input);

}  // namespace quarvell::bench
