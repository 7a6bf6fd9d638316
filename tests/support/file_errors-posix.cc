/*
 * Counts descriptors through /proc and really closes handles, even when reporting failure.
 */
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <iterator>

#include "file_errors.h"

namespace quarvell {

int testing::OpenFileCount() {
  return static_cast<int>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {}));
}

bool testing::CloseAsTheSystemDoes(std::intptr_t handle) {
  return ::close(static_cast<int>(handle)) == 0;
}

bool testing::CloseFailingAsDiskFull(std::intptr_t handle) {
  ::close(static_cast<int>(handle));
  // Set after the close, which may change errno itself.
  errno = ENOSPC;
  return false;
}

}  // namespace quarvell
