#pragma once

#include <filesystem>
#include <string>

// What the command line asks of the system about names, one source per
// system.

namespace quarvell {

// How messages show a name: UTF-8, with U+FFFD for each part that UTF-8
// cannot show (bytes that are not UTF-8 on POSIX, an unpaired surrogate on
// Windows). The name itself is never changed. Throws only for memory.
std::string ShownName(const std::filesystem::path& path);

// Whether path names something among the system's devices rather than a
// file beside which an output could go: on POSIX anything under /dev or
// /proc (such as /dev/stdin, which leads to whatever standard input is), on
// Windows the device namespace (\\.\pipe\..., \\.\COM1) and the reserved
// names (NUL, CON, COM1...).
bool IsDeviceName(const std::filesystem::path& path);

}  // namespace quarvell
