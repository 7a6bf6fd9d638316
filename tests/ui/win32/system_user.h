#pragma once

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// Plays the user at the system's dialogs and message boxes that the code
// under test opens on this thread: from a thread of its own it waits for each
// window, reads it and answers it, one step for each window in the order they
// open. Fewer windows than steps, and any window beyond the steps, fail the
// test; a window beyond the steps is closed, so that no test hangs on it.
class SystemUser {
 public:
  // Reads and answers the window; answers what went wrong, or nothing.
  using Step = std::function<std::string(HWND window)>;

  explicit SystemUser(std::vector<Step> steps);
  // Waits for the user's thread, handling this thread's messages meanwhile.
  ~SystemUser();
  SystemUser(const SystemUser&) = delete;
  SystemUser& operator=(const SystemUser&) = delete;

 private:
  static DWORD WINAPI Run(void* user);
  void Answer();
  HWND NextWindow() const;

  std::vector<Step> steps_;
  std::size_t answered_ = 0;
  std::vector<std::string> failures_;
  DWORD guiThread_;
  std::atomic<bool> stop_ = false;
  HANDLE thread_;
};

// What a file dialog showed when it opened.
struct FileDialogSeen {
  std::wstring title;
  std::wstring offeredFile;  // its folder and name; empty when the name field was
  std::vector<std::wstring> filterEntries;
  std::wstring selectedEntry;
  std::vector<std::wstring> listedFiles;  // in the folder shown, as the entry selects them
  RECT place{};
  RECT screen{};
};

// What a message box showed.
struct MessageBoxSeen {
  std::wstring caption;
  std::wstring text;
  HICON icon = nullptr;
  std::vector<std::wstring> buttons;
  HWND owner = nullptr;
};

// Types fileName, in place of what the dialog offered, and presses Open or
// Save. filterEntry, when given, is selected first.
SystemUser::Step Choose(std::wstring fileName, FileDialogSeen* seen = nullptr,
                        int filterEntry = -1);
SystemUser::Step Cancel(FileDialogSeen* seen = nullptr);
// Reads the box and presses its OK button.
SystemUser::Step PressOk(MessageBoxSeen* seen);

// Expects the box that seen read to show caption, text and icon, and one OK
// button.
void ExpectBox(const MessageBoxSeen& seen, const std::wstring& caption, const std::wstring& text,
               HICON icon);

// Whether window is a file dialog, also of another process; its file-name
// field.
bool IsFileDialog(HWND window);
HWND FileNameField(HWND dialog);

// A drop of files onto a window, as the system hands it over: the window
// that receives it frees it.
HDROP DropOf(const std::vector<std::wstring>& files);
