#include "message_boxes.h"

void ShowWarning(HWND owner, const std::wstring& text) {
  MessageBoxW(owner, text.c_str(), L"Warning", MB_OK | MB_ICONWARNING);
}

void ShowError(const std::wstring& caption, const std::wstring& text) {
  MessageBoxW(GetActiveWindow(), text.c_str(), caption.c_str(), MB_OK | MB_ICONSTOP);
}
