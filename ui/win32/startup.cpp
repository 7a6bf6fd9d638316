/*
 * Registers the standard controls before the form exists, then shows it and runs the application
 * on it.
 */
#include <windows.h>
#include <commctrl.h>

#include "application.h"
#include "main.h"

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*commandLine*/,
                    int nShowCmd) {
  const INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  TForm1 form;
  // Form1 points to a local, valid only until wWinMain returns.
  Form1 = &form;
  form.Show(nShowCmd);
  return Application::Run(form);
}
