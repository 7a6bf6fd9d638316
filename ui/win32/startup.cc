#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>

#include "application.h"
#include "dll_search.h"
#include "main.h"

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*commandLine*/,
                    int nShowCmd) {
  // First, before the common controls, a window or a dialog can load a DLL.
  // Where the system refuses, the program ends at once, the system's error
  // its exit code: it would take DLLs from its own folder, where a planted
  // one waits, and even a message box loads some.
  if (!quarvell::RestrictDllSearch()) return static_cast<int>(GetLastError());
  const INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  TForm1 form;
  Form1 = &form;
  form.Show(nShowCmd);
  int count = 0;
  LPWSTR* const arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments != nullptr) {
    form.ConvertFileOfArguments({arguments + std::min(count, 1), arguments + count});
    LocalFree(arguments);
  }
  return Application::Run();
}
