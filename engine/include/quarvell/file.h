#pragma once

#include <filesystem>
#include <variant>

namespace quarvell {

// The process's standard input or output, already open, read and written as
// a file is: standard input as a conversion's input, standard output as its
// output. Errors name it as kStandardInputName or kStandardOutputName.
struct StandardStream {
  bool operator==(const StandardStream&) const = default;
};

inline constexpr const char* kStandardInputName = "standard input";
inline constexpr const char* kStandardOutputName = "standard output";

// A conversion's input or output: a file by its path, or the standard stream.
using FileName = std::variant<std::filesystem::path, StandardStream>;

// Whether path is the name that errors on a standard stream carry.
bool IsStandardStreamName(const std::filesystem::path& path);

}  // namespace quarvell
