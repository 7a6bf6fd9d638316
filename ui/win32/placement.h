#pragma once

#include <windows.h>

// Moves window, at its size, to the middle of monitor across, with
// 1 / heightShare of the height it leaves free above it: 2 centres it, 3
// puts it where a dialog is looked for. Leaves it where it is when either
// cannot be measured.
void PlaceOnMonitor(HWND window, HMONITOR monitor, int heightShare);
