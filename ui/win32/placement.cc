/*
 * Measures window and monitor first, then moves the window without resizing, restacking or
 * activating it.
 */
#include "placement.h"

void PlaceOnMonitor(HWND window, HMONITOR monitor, int heightShare) {
  RECT frame;
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (!GetWindowRect(window, &frame) || !GetMonitorInfoW(monitor, &info)) return;
  const RECT& screen = info.rcMonitor;
  const LONG width = frame.right - frame.left;
  const LONG height = frame.bottom - frame.top;
  // With heightShare 3, a 480-high window on a 1080-high screen starts (1080 - 480) / 3 = 200
  // below its top.
  SetWindowPos(window, nullptr, screen.left + (screen.right - screen.left - width) / 2,
               screen.top + (screen.bottom - screen.top - height) / heightShare, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
