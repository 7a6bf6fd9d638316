/*
 * Splits the arguments at the first "--": those before it go to Qt, those after it become files.
 * Without one, Qt gets the program's name alone and the rest are files, unless a lone argument
 * asks for the help or version text. Qt's list points into argv, which must outlive it.
 */
#include "command_line.h"

#include <algorithm>
#include <string_view>

namespace {

constexpr const char* kHelp =
    "Usage: Quarvell [FILE]\n"
    "       Quarvell [QT-OPTION...] -- [FILE]\n"
    "       Quarvell --help | --version\n"
    "\n"
    "Opens the window that turns the Intel HEX-32 file of a dsPIC/PIC24 build\n"
    "into a device image. Started on FILE, it converts it as a file dropped on\n"
    "the window: it asks for the output name and writes the image. A FILE that\n"
    "does not exist or is not a regular file (a folder too) is reported before\n"
    "any dialog, and so are an empty name and a second FILE, as the window\n"
    "converts one file at a time.\n"
    "\n"
    "Every argument is a file name; Qt's own options, such as -platform or\n"
    "-reverse, are taken only before --.\n"
    "\n"
    "--help, -h  prints this help\n"
    "--version   prints the version\n"
    "\n"
    "For build scripts and continuous integration, use quarvell-cli.\n";

// QUARVELL_VERSION must be a string literal, as the compiler joins it to its neighbours.
constexpr const char* kVersion = "Quarvell " QUARVELL_VERSION
                                 "\n"
                                 "Copyright (c) 2026 the Quarvell developers\n"
                                 "MIT License: see the LICENSE file that came with the program.\n";

}  // namespace

WindowCommandLine ParseWindowCommandLine(int argc, char** argv) {
  WindowCommandLine line;
  char** const end = argv + argc;
  // With argc 0, argv + 1 lies past end; the clamp keeps the range empty.
  char** const optionsEnd = std::find_if(
      std::min(argv + 1, end), end, [](const char* arg) { return std::string_view(arg) == "--"; });
  char** firstFile = argv + 1;
  line.qtArguments.push_back(argv[0]);
  if (optionsEnd != end) {
    line.qtArguments.insert(line.qtArguments.end(), argv + 1, optionsEnd);
    // Later arguments are names whatever their spelling: "-- --help" gives a file "--help".
    firstFile = optionsEnd + 1;
  } else if (argc == 2) {
    const std::string_view only = argv[1];
    if (only == "--version") line.answer = kVersion;
    if (only == "--help" || only == "-h") line.answer = kHelp;
  }
  // The terminator adds one to size() but is no argument.
  line.qtArguments.push_back(nullptr);
  if (!line.answer) line.files.assign(std::min(firstFile, end), end);
  return line;
}
