// A program of the tests' own that loads a DLL by the name on its command
// line, after the Windows programs' start-up step or with the step left out:
//   dll_search_probe restricted|unrestricted NAME
// Its exit code is 0 when the load succeeded, else the system's error code.
#include <windows.h>

#include <cwchar>

#include "dll_search.h"

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return ERROR_BAD_ARGUMENTS;
  if (std::wcscmp(argv[1], L"restricted") == 0 && !quarvell::RestrictDllSearch())
    return static_cast<int>(GetLastError());
  return LoadLibraryW(argv[2]) != nullptr ? 0 : static_cast<int>(GetLastError());
}
