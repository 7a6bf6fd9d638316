#include "file_dialog.h"

#include <commdlg.h>

#include <algorithm>
#include <iterator>
#include <string_view>
#include <utility>

#include "application.h"
#include "placement.h"

namespace {

// Room for the longest path the system takes.
constexpr std::size_t kNameCapacity = 32768;

// Places the first dialog window that the thread sets up while it lives:
// centred across its screen, with a third of the height that the dialog
// leaves free above it. Placed once the dialog has set its size, before it
// shows; the system's dialogs offer no other way to be placed that keeps their
// current look.
class DialogPlacement {
 public:
  DialogPlacement()
      : hook_(
            SetWindowsHookExW(WH_CALLWNDPROCRET, OnMessageHandled, nullptr, GetCurrentThreadId())) {
    placed_ = false;
  }
  ~DialogPlacement() {
    if (hook_ != nullptr) UnhookWindowsHookEx(hook_);
  }
  DialogPlacement(const DialogPlacement&) = delete;
  DialogPlacement& operator=(const DialogPlacement&) = delete;

 private:
  static LRESULT CALLBACK OnMessageHandled(int code, WPARAM wParam, LPARAM lParam) {
    const auto* handled = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (code == HC_ACTION && !placed_ && handled->message == WM_INITDIALOG &&
        IsTopLevelDialog(handled->hwnd)) {
      placed_ = true;
      Application::RunHandler([handled] {
        PlaceOnMonitor(handled->hwnd, MonitorFromWindow(handled->hwnd, MONITOR_DEFAULTTONEAREST),
                       3);
      });
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }

  static bool IsTopLevelDialog(HWND window) {
    wchar_t className[16] = {};
    GetClassNameW(window, className, static_cast<int>(std::size(className)));
    return std::wstring_view(className) == L"#32770" &&
           (GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD) == 0;
  }

  static thread_local bool placed_;
  HHOOK hook_;
};

thread_local bool DialogPlacement::placed_ = false;

// Puts the process's current folder back as it was when it goes. The open
// dialog may make the folder picked in it the current one whatever its flags
// say, and a USB stick that holds the current folder cannot be ejected.
class CurrentFolderKept {
 public:
  CurrentFolderKept() {
    folder_.resize(GetCurrentDirectoryW(0, nullptr));
    folder_.resize(GetCurrentDirectoryW(static_cast<DWORD>(folder_.size()), folder_.data()));
  }
  ~CurrentFolderKept() {
    if (!folder_.empty()) SetCurrentDirectoryW(folder_.c_str());
  }
  CurrentFolderKept(const CurrentFolderKept&) = delete;
  CurrentFolderKept& operator=(const CurrentFolderKept&) = delete;

 private:
  std::wstring folder_;
};

}  // namespace

FileDialog::FileDialog(Kind kind, std::wstring title, std::vector<FileFilter> filters)
    : kind_(kind), title_(std::move(title)), filters_(std::move(filters)) {}

// The entries as the dialog takes them: text and patterns, each ended by a
// NUL, and one more NUL after the last.
std::wstring FileDialog::FilterText() const {
  std::wstring text;
  for (const FileFilter& filter : filters_) {
    text += filter.text;
    text += L'\0';
    text += filter.patterns;
    text += L'\0';
  }
  text += L'\0';
  return text;
}

bool FileDialog::Execute(HWND owner) {
  std::vector<wchar_t> name(std::max(kNameCapacity, fileName_.size() + 1), L'\0');
  std::copy(fileName_.begin(), fileName_.end(), name.begin());
  const std::wstring filter = FilterText();

  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = filters_.empty() ? nullptr : filter.c_str();
  dialog.nFilterIndex = filterIndex_;
  dialog.lpstrFile = name.data();
  dialog.nMaxFile = static_cast<DWORD>(name.size());
  dialog.lpstrTitle = title_.c_str();
  // The process's current folder is put back after the dialog: a folder
  // chosen in it is not held in use. (OFN_NOCHANGEDIR is documented to work
  // for the save dialog only.) Nothing in the program names files relative
  // to it; the dialogs start at the name they hold, the first time in the
  // current folder.
  BOOL confirmed = FALSE;
  {
    const CurrentFolderKept folder;
    const DialogPlacement placement;
    confirmed = kind_ == Kind::Open ? GetOpenFileNameW(&dialog) : GetSaveFileNameW(&dialog);
  }
  if (confirmed == FALSE) return false;
  fileName_ = name.data();
  if (!filters_.empty()) filterIndex_ = dialog.nFilterIndex;
  return true;
}
