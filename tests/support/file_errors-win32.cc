/*
 * Counts the process's handles of every kind, not just files, and really closes handles even when
 * reporting failure.
 */
#include <windows.h>
#include <gtest/gtest.h>

#include "file_errors.h"

namespace quarvell {

int testing::OpenFileCount() {
  DWORD count = 0;
  EXPECT_TRUE(::GetProcessHandleCount(::GetCurrentProcess(), &count));
  return static_cast<int>(count);
}

bool testing::CloseAsTheSystemDoes(std::intptr_t handle) {
  return ::CloseHandle(reinterpret_cast<HANDLE>(handle)) != 0;
}

bool testing::CloseFailingAsDiskFull(std::intptr_t handle) {
  ::CloseHandle(reinterpret_cast<HANDLE>(handle));
  ::SetLastError(ERROR_DISK_FULL);
  // The caller finds ERROR_DISK_FULL through GetLastError.
  return false;
}

}  // namespace quarvell
