#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// What the window's command line asks for. Every argument is a file name,
// "--version" or "--help" alone is answered without a window, and Qt's own
// options (-platform, -reverse, ...) are taken only before "--", so that no
// file of the user's is taken for one.
struct WindowCommandLine {
  // The text for standard output when the command line is answered without
  // a window.
  std::optional<std::string> answer;
  // The program's name and Qt's options, for QApplication, which keeps them
  // for its lifetime; null-terminated as argv is.
  std::vector<char*> qtArguments;
  // The files the window is started on, by their bytes.
  std::vector<std::filesystem::path> files;
};

WindowCommandLine ParseWindowCommandLine(int argc, char** argv);
