#include <cstdio>
#include <filesystem>
#include <iostream>
#include <vector>

#include "cli.h"

int main(int argc, char** argv) {
  const std::vector<std::filesystem::path> args(argv + 1, argv + argc);
  const int code = quarvell::RunCli(args, std::cout, std::cerr);
  // std::cout writes through to stdout, where a failure shows at the flush.
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return code;
  std::cerr << quarvell::StandardOutputFailure();
  return quarvell::kExitIoError;
}
