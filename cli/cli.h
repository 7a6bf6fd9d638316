#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace quarvell {

enum ExitCode : int {
  kExitDone = 0,
  kExitIoError = 1,
  kExitUsage = 2,
  kExitRefused = 3,
};

// Runs quarvell-cli with args (without the program name); returns the exit
// code. Output requested by the user goes to out, errors to err.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace quarvell
