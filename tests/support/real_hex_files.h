#pragma once

// The real hex files that some engine tests read besides their own inputs:
// those in the folders that QUARVELL_HEX_FILES names, as the page's tests
// take them (':' between folders; ';' on Windows). Not in the repository;
// the cases skip when it is unset.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quarvell::testing {

inline std::vector<std::filesystem::path> RealHexFiles() {
#ifdef _WIN32
  constexpr char kSeparator = ';';
#else
  constexpr char kSeparator = ':';
#endif
  std::vector<std::filesystem::path> files;
  const char* const folders = std::getenv("QUARVELL_HEX_FILES");
  if (folders == nullptr) return files;
  std::string_view rest = folders;
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find(kSeparator), rest.size());
    const std::filesystem::path folder(std::string(rest.substr(0, end)));
    rest.remove_prefix(std::min(end + 1, rest.size()));
    if (folder.empty() || !std::filesystem::is_directory(folder)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      if (entry.is_regular_file() && entry.path().extension() == ".hex")
        files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace quarvell::testing
