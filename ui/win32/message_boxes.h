#pragma once

#include <windows.h>

#include <string>

// A modal "Warning" box with the warning icon and one OK button.
void ShowWarning(HWND owner, const std::wstring& text);
