#include <filesystem>
#include <iostream>
#include <vector>

#include "cli.h"

int main(int argc, char** argv) {
  const std::vector<std::filesystem::path> args(argv + 1, argv + argc);
  return quarvell::RunCli(args, std::cout, std::cerr);
}
