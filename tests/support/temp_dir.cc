#include "temp_dir.h"

#include <random>
#include <system_error>

namespace quarvell::testing {

TempDir::TempDir(const std::string& prefix) {
  std::random_device seed;
  const auto base = std::filesystem::temp_directory_path();
  do {
    path_ = base / (prefix + std::to_string(seed()));
  } while (!std::filesystem::create_directory(path_));
}

// Write permission is given back first, for tests that take it away.
TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  RemoveFolder(path_);
}

}  // namespace quarvell::testing
