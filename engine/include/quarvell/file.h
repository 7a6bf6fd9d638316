#pragma once

#include <filesystem>
#include <variant>

#include "quarvell/io_error.h"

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
using FileOrStream = std::variant<std::filesystem::path, StandardStream>;

// Opens path for reading and closes it again: raises the IoError that a
// conversion of it would raise at its open, for a front that names a file's
// fault before it asks for anything else.
void CheckReadable(const std::filesystem::path& path);

// Whether path leads to the file that standard output has open, by whatever
// name: /dev/stdout, /proc/self/fd/1, a link to one of them, the file that a
// shell redirected standard output to. Told by the files' identities (device
// and inode on POSIX, volume and file id on Windows), never by the name. A
// front writes such an output as the StandardStream, so that nothing it
// prints goes into the image there. False when standard output is closed or
// path leads to no file. Throws only for memory.
bool LeadsToStandardOutput(const std::filesystem::path& path);

// The absolute form of path, as the system resolves it against the current
// folder: on Windows also with "." and ".." resolved, "/" as "\" and a
// device's name as the device's (COM1 as \\.\COM1), as an open resolves
// them. Empty when the system cannot resolve it. Throws only for memory.
std::filesystem::path FullPath(const std::filesystem::path& path);

// The I/O error for the system's last failed call, named by path: for a
// file that the engine did not open, such as standard output.
IoError LastSystemError(const std::filesystem::path& path);

}  // namespace quarvell
