#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "command.h"
#include "failure.h"

namespace quarvell {

// Runs quarvell-cli with args (without the program name); returns the exit
// code. Output requested by the user goes to out, errors to err, both as
// UTF-8. Nothing escapes it: any exception is exit code kExitIoError with a
// message. Each argument stays a path from the command line to the file call,
// so that names outside ASCII reach the system unchanged. outIsTerminal: out
// is standard output, and that is a terminal.
int RunCli(const std::vector<std::filesystem::path>& args, std::ostream& out, std::ostream& err,
           bool outIsTerminal = false);

// What to say on standard error when writing standard output failed (a full
// disk, a closed pipe), taken from the system's last error; the exit code is
// then kExitIoError.
std::string StandardOutputFailure();

}  // namespace quarvell
