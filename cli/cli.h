#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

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

// The exception being handled, as a Failure that points into it: call it
// only inside a catch block, and use what it gives there. Allocates nothing,
// so that running out of memory is reported too.
Failure HandledFailure() noexcept;

// Runs quarvell-cli with args (without the program name); returns the exit
// code. Output requested by the user goes to out, errors to err, both as
// UTF-8. Nothing escapes it: any exception is exit code kExitIoError with a
// message. Each argument stays a path from the command line to the file call,
// so that names outside ASCII reach the system unchanged. outIsTerminal: out
// is standard output, and that is a terminal.
int RunCli(const std::vector<std::filesystem::path>& args, std::ostream& out, std::ostream& err,
           bool outIsTerminal = false);

// What convert writes to when no OUTPUT is named: INPUT with the extension
// .bin, formed on the path itself.
std::filesystem::path DefaultOutput(const std::filesystem::path& input);

// What to say on standard error when writing standard output failed (a full
// disk, a closed pipe), taken from the system's last error; the exit code is
// then kExitIoError.
std::string StandardOutputFailure();

}  // namespace quarvell
