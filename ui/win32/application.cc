#include "application.h"

#include <windows.h>

#include <string_view>

#include "utf16.h"
#include "window_rules.h"

namespace {

std::wstring ProgramFileName() {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    // A cut name answers the full buffer size, so only a smaller length is whole; 260 characters
    // then grow to 520. A failure answers 0, giving an empty name.
    if (length < name.size()) {
      name.resize(length);
      return name;
    }
    name.resize(name.size() * 2);  // cut short: a long path
  }
}

std::u16string LowerCase(std::u16string_view text) {
  std::wstring lower = ToWide(text);
  CharLowerBuffW(lower.data(), static_cast<DWORD>(lower.size()));
  return ToUtf16(lower);
}

std::wstring FromUtf8(std::string_view text) {
  // The first call only measures. With the length given, no terminator is counted.
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

HWND mainWindow = nullptr;

}  // namespace

namespace Application {

HWND MainWindow() { return mainWindow; }
void SetMainWindow(HWND window) { mainWindow = window; }

std::wstring Title() {
  return ToWide(quarvell::window::TitleFromProgramFile(ToUtf16(ProgramFileName()), LowerCase));
}

namespace {

// The box when its text cannot be made: no allocation, the program's name as
// its caption.
void ShowFixedText(const wchar_t* text) noexcept {
  MessageBoxW(mainWindow, text, L"Quarvell", MB_OK | MB_ICONSTOP);
}

}  // namespace

void ShowException(const std::exception& error) noexcept {
  try {
    // Both strings allocate, so they are made inside the try.
    MessageBoxW(mainWindow, FromUtf8(quarvell::window::ErrorBoxText(error)).c_str(),
                Title().c_str(), MB_OK | MB_ICONSTOP);
  } catch (...) {
    ShowFixedText(L"Out of memory.");
  }
}

void ShowUnknownException() noexcept {
  try {
    MessageBoxW(mainWindow, L"Unexpected error.", Title().c_str(), MB_OK | MB_ICONSTOP);
  } catch (...) {
    ShowFixedText(L"Unexpected error.");
  }
}

void Deliver(HWND mainWindow, MSG& message) {
  // A message taken here is already dispatched; going on would handle it twice.
  if (IsDialogMessageW(mainWindow, &message)) return;
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

int Run() {
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) Deliver(mainWindow, message);
  return static_cast<int>(message.wParam);
}

}  // namespace Application
