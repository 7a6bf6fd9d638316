#pragma once

#include <filesystem>
#include <string>

namespace quarvell {

enum ExitCode : int {
  kExitDone = 0,
  kExitIoError = 1,
  kExitDifferent = 1,  // verify: IMAGE is not what HEX converts to
  kExitUsage = 2,
  kExitRefused = 3,
};

// The program's name, which begins each of its messages.
inline constexpr const char* kProgram = "quarvell-cli";

// An exception as the messages report it.
struct Failure {
  const std::filesystem::path* file;  // the file it names; null when none
  const char* text;  // without a full stop: "File not found", "Out of memory"
  ExitCode status;
};

// A command line that quarvell-cli does not take, in the words that say why.
struct UsageError {
  std::string text;
};

// The exception being handled, as a Failure that points into it: call it
// only inside a catch block, and use what it gives there. Allocates nothing,
// so that running out of memory is reported too.
Failure HandledFailure() noexcept;

}  // namespace quarvell
