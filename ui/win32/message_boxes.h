#pragma once

#include <windows.h>

#include <string>

// A modal "Warning" box with the warning icon and one OK button.
void ShowWarning(HWND owner, const std::wstring& text);

// A modal box with the stop icon and one OK button, over the active window.
void ShowError(const std::wstring& caption, const std::wstring& text);
