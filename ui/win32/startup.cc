/*
 * Shows the form before handing it the command line's arguments, then returns the result of
 * Application::Run as the exit code.
 */
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>

#include "application.h"
#include "main.h"

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*commandLine*/,
                    int nShowCmd) {
  const INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  TForm1 form;
  Form1 = &form;
  form.Show(nShowCmd);
  int count = 0;
  LPWSTR* const arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments != nullptr) {
    // Skips the program's name at index 0; std::min keeps the range valid if count is 0.
    form.ConvertFileOfArguments({arguments + std::min(count, 1), arguments + count});
    LocalFree(arguments);
  }
  return Application::Run(form);
}
