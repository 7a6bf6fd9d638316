#pragma once

#include <filesystem>
#include <string>

namespace quarvell::testing {

// A new folder of its own under the system's temporary folder, removed with
// everything in it when this goes.
class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "quarvell-test-");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Removes folder and everything in it, names that are not UTF-8 and, on
// Windows, names longer than 260 characters included; one source per system.
void RemoveFolder(const std::filesystem::path& folder);

}  // namespace quarvell::testing
