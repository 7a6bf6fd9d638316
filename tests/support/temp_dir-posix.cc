/*
 * Deletes a folder tree through the standard library, leaving file-system errors unreported.
 */
#include <system_error>

#include "temp_dir.h"

namespace quarvell::testing {

void RemoveFolder(const std::filesystem::path& folder) {
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace quarvell::testing
