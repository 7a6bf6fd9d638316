/*
 * Returns only once the user has dismissed the box.
 */
#include "message_boxes.h"

void ShowWarning(HWND owner, const std::wstring& text) {
  MessageBoxW(owner, text.c_str(), L"Warning", MB_OK | MB_ICONWARNING);
}
