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
// Windows what the system resolves to its device space (\\.\pipe\...,
// \\.\COM1, NUL, CON), not a drive's path given there (\\.\C:\fw.hex).
bool IsDeviceName(const std::filesystem::path& path);

// For an output that the system resolves to a device that would take the
// image and leave no file (Windows: a port, a printer, the console), the
// device as the system names it; otherwise empty. On POSIX always empty:
// /dev/stdout and /dev/null are outputs a user means.
std::string RefusedOutputDevice(const std::filesystem::path& path);

// path as the system takes it when it opens it (Windows drops the dots and
// spaces that end the last part), for an output formed from it.
std::filesystem::path NameAsTheSystemTakesIt(const std::filesystem::path& path);

// Whether standard output is a terminal (on Windows a console), which a
// person reads rather than a script.
bool StandardOutputIsTerminal();

}  // namespace quarvell
