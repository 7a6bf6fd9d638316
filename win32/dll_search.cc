#include "dll_search.h"

#include <windows.h>

namespace quarvell {

bool RestrictDllSearch() {
  // The search of LoadLibrary, of LoadLibraryEx without search flags and of
  // the DLLs that those loads import in turn.
  if (!::SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32)) return false;
  // The current folder out of the standard search order, which a load with
  // an altered search path still follows and the programs that this one
  // starts inherit.
  return ::SetDllDirectoryW(L"") != FALSE;
}

}  // namespace quarvell
