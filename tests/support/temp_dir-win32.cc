#include <windows.h>

#include <string>

#include "temp_dir.h"

namespace quarvell::testing {
namespace {

// Removes folder, by a name with the \\?\ prefix, and all it holds: also
// names longer than 260 characters, which the C runtime's calls refuse. A
// link to a folder goes, not what it leads to. Whether the folder went.
bool RemoveTree(const std::wstring& folder) {
  WIN32_FIND_DATAW entry;
  const HANDLE found = ::FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &entry,
                                          FindExSearchNameMatch, nullptr, 0);
  if (found != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = entry.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring path = folder + L"\\" + name;
      constexpr DWORD kFolder = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
      if ((entry.dwFileAttributes & kFolder) == FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(path);
      } else {
        ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (!::DeleteFileW(path.c_str())) ::RemoveDirectoryW(path.c_str());
      }
    } while (::FindNextFileW(found, &entry));
    ::FindClose(found);
  }
  if (::RemoveDirectoryW(folder.c_str())) return true;
  const DWORD error = ::GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

}  // namespace

// A program that a test started holds its files (its standard streams, its
// working folder) until the system has closed its handles, which under wine
// can be a moment after its end is signalled; until then they cannot be
// deleted. The removal is tried again for up to ten seconds, a guard only:
// it usually succeeds at once or after one wait.
void RemoveFolder(const std::filesystem::path& folder) {
  std::error_code error;
  const std::wstring name = L"\\\\?\\" + std::filesystem::absolute(folder, error).wstring();
  if (error) return;
  for (int attempt = 0; attempt < 200 && !RemoveTree(name); ++attempt) ::Sleep(50);
}

}  // namespace quarvell::testing
