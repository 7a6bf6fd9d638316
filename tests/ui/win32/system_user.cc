/*
 * Answers modal dialogs and message boxes from a second thread while the thread that opened them
 * is held up in them. SystemUser polls for a dialog of the thread that built it and hands each one
 * to the next step; Choose, Cancel and PressOk make such steps, which read the window through
 * messages and then fill it in or close it. What a step reads goes into the caller's structure, to
 * be looked at once the SystemUser is destroyed. What goes wrong comes back as text, which the
 * destructor reports after the second thread has ended.
 */
#include "system_user.h"

#include <commctrl.h>
#include <commdlg.h>
#include <gtest/gtest.h>
#include <shlobj.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <utility>

namespace {

// The controls of the system's file dialogs, by the numbers that the
// dialog templates give them.
constexpr int kFileNameBox = 0x047c;  // the file-name combo box
constexpr int kFileTypeBox = 0x0470;  // the filter entries
constexpr int kFileNameField = 0x0480;  // the file-name field of a dialog without the box
constexpr int kMessageBoxText = 0xffff;

std::wstring ClassOf(HWND window) {
  std::array<wchar_t, 64> name{};
  GetClassNameW(window, name.data(), static_cast<int>(name.size()));
  return name.data();
}

// Holds up to 1023 characters and cuts off longer text. The buffer starts zeroed, so a window that
// does not answer reads as empty.
std::wstring TextOf(HWND window) {
  std::array<wchar_t, 1024> text{};
  // Through the message, as for a window of another thread.
  SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  return text.data();
}

std::string Narrow(const std::wstring& text) {
  // The first call only measures. The length is passed explicitly, so no terminator is counted;
  // empty text gives size 0 and an empty result.
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), narrow.data(), size,
                      nullptr, nullptr);
  return narrow;
}

// EnumChildWindows also visits the children of children, so controls nested in others are found
// too.
std::vector<HWND> Descendants(HWND window) {
  std::vector<HWND> found;
  EnumChildWindows(
      window,
      [](HWND child, LPARAM list) {
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

// The first descendant of window of the given class, within the control
// numbered id when id is not 0.
HWND FindDescendant(HWND window, const wchar_t* className, int id = 0) {
  HWND within = window;
  if (id != 0) {
    for (HWND child : Descendants(window)) {
      if (GetDlgCtrlID(child) == id) {
        within = child;
        break;
      }
    }
    // Still the window itself: no control has this number, and searching the whole window instead
    // could return an unrelated control.
    if (within == window) return nullptr;
    // The numbered control may itself be of the class; otherwise it is a container, as a combo box
    // is for its Edit.
    if (lstrcmpiW(ClassOf(within).c_str(), className) == 0) return within;
  }
  for (HWND child : Descendants(within)) {
    if (lstrcmpiW(ClassOf(child).c_str(), className) == 0) return child;
  }
  return nullptr;
}

}  // namespace

bool IsFileDialog(HWND window) {
  return FindDescendant(window, L"Edit", kFileNameBox) != nullptr ||
         GetDlgItem(window, kFileNameField) != nullptr;
}

HWND FileNameField(HWND dialog) {
  HWND field = FindDescendant(dialog, L"Edit", kFileNameBox);
  return field != nullptr ? field : GetDlgItem(dialog, kFileNameField);
}

namespace {

// Presses a button as the mouse does.
void Press(HWND dialog, int button) { SendMessageW(GetDlgItem(dialog, button), BM_CLICK, 0, 0); }

// Works only on a dialog of this process: the system does not carry the buffers of list view
// messages over to another one. A dialog without a list gives no files.
std::vector<std::wstring> ListedFiles(HWND dialog) {
  std::vector<std::wstring> files;
  HWND list = FindDescendant(dialog, L"SysListView32");
  if (list == nullptr) return files;
  const auto count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    std::array<wchar_t, MAX_PATH> name{};
    LVITEMW item{};
    item.pszText = name.data();
    item.cchTextMax = static_cast<int>(name.size());
    SendMessageW(list, LVM_GETITEMTEXTW, i, reinterpret_cast<LPARAM>(&item));
    files.emplace_back(name.data());
  }
  return files;
}

// Call it before changing anything in the dialog, since it reads the state of the moment.
FileDialogSeen ReadFileDialog(HWND dialog) {
  FileDialogSeen seen;
  seen.title = TextOf(dialog);
  if (const std::wstring name = TextOf(FileNameField(dialog)); !name.empty()) {
    std::array<wchar_t, MAX_PATH> folder{};
    SendMessageW(dialog, CDM_GETFOLDERPATH, folder.size(), reinterpret_cast<LPARAM>(folder.data()));
    seen.offeredFile = folder.data();
    if (!seen.offeredFile.empty() && seen.offeredFile.back() != L'\\') seen.offeredFile += L'\\';
    seen.offeredFile += name;
  }
  if (HWND types = GetDlgItem(dialog, kFileTypeBox); types != nullptr) {
    const auto count = static_cast<int>(SendMessageW(types, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      std::array<wchar_t, 256> entry{};
      SendMessageW(types, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(entry.data()));
      seen.filterEntries.emplace_back(entry.data());
    }
    const auto selected = SendMessageW(types, CB_GETCURSEL, 0, 0);
    // With nothing selected the box answers CB_ERR, which is -1, and selectedEntry stays empty.
    if (selected >= 0 && selected < count)
      seen.selectedEntry = seen.filterEntries[static_cast<std::size_t>(selected)];
  }
  seen.listedFiles = ListedFiles(dialog);
  GetWindowRect(dialog, &seen.place);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(dialog, MONITOR_DEFAULTTONEAREST), &monitor);
  seen.screen = monitor.rcMonitor;
  return seen;
}

// Selects a filter entry as the mouse does: the box tells the dialog that
// the selection changed and that it was taken.
void SelectFilterEntry(HWND dialog, int entry) {
  HWND types = GetDlgItem(dialog, kFileTypeBox);
  // CB_SETCURSEL notifies nobody, so without the two messages below the dialog would keep
  // filtering by the old entry.
  SendMessageW(types, CB_SETCURSEL, entry, 0);
  for (const WORD notification : {CBN_SELCHANGE, CBN_SELENDOK}) {
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kFileTypeBox, notification),
                 reinterpret_cast<LPARAM>(types));
  }
}

std::string NotAFileDialog(HWND window) {
  // Posted, not sent, so this thread does not wait for the window to handle it.
  PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
  return "expected a file dialog, got \"" + Narrow(TextOf(window)) + "\"";
}

}  // namespace

// Members are initialized in the order of their declaration, and thread_ is declared last: the new
// thread uses the others from its first moment.
SystemUser::SystemUser(std::vector<Step> steps)
    : steps_(std::move(steps)),
      guiThread_(GetCurrentThreadId()),
      thread_(CreateThread(nullptr, 0, Run, this, 0, nullptr)) {}

SystemUser::~SystemUser() {
  stop_ = true;
  // A plain wait could deadlock: the user's thread may be inside a SendMessageW to a window of
  // this thread, which returns only when this thread handles messages.
  while (MsgWaitForMultipleObjects(1, &thread_, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  CloseHandle(thread_);
  // The thread has ended, so failures_ and answered_ are read here without a lock.
  for (const std::string& failure : failures_) ADD_FAILURE() << failure;
  EXPECT_EQ(answered_, steps_.size()) << "fewer windows opened than expected";
}

DWORD WINAPI SystemUser::Run(void* user) {
  static_cast<SystemUser*>(user)->Answer();
  return 0;
}

void SystemUser::Answer() {
  for (;;) {
    HWND window = NextWindow();
    if (window == nullptr) return;
    if (answered_ < steps_.size()) {
      // Counted before the step runs, so a failed step still uses up its window and the next
      // window gets the next step.
      if (std::string failure = steps_[answered_++](window); !failure.empty())
        failures_.push_back(std::move(failure));
    } else {
      failures_.push_back("unexpected window \"" + Narrow(TextOf(window)) + "\"");
      PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
    }
    // Gone before the next one is looked for.
    while (IsWindow(window) && IsWindowVisible(window) && !stop_) Sleep(10);
  }
}

// The dialog or box, shown and taking input, that the GUI thread has open;
// none once the test is done with this user.
HWND SystemUser::NextWindow() const {
  while (!stop_) {
    HWND found = nullptr;
    EnumThreadWindows(
        guiThread_,
        [](HWND window, LPARAM result) {
          // #32770 is the system's window class for dialogs, message boxes included. A dialog that
          // has a modal box open over it is disabled, so the box is found and not its owner.
          if (IsWindowVisible(window) && IsWindowEnabled(window) && ClassOf(window) == L"#32770") {
            *reinterpret_cast<HWND*>(result) = window;
            return FALSE;
          }
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    if (found != nullptr) {
      Sleep(100);  // as a user reads it, the dialog fills its lists
      return found;
    }
    Sleep(10);
  }
  return nullptr;
}

// The step keeps its own copy of fileName but only the pointer seen, whose target must outlive the
// run. Entries count from 0, hence -1 for none: 1 selects the second.
SystemUser::Step Choose(std::wstring fileName, FileDialogSeen* seen, int filterEntry) {
  return [fileName = std::move(fileName), seen, filterEntry](HWND window) -> std::string {
    if (!IsFileDialog(window)) return NotAFileDialog(window);
    if (seen != nullptr) *seen = ReadFileDialog(window);
    // Before the name is typed, so that nothing the dialog does to the field on a filter change
    // can replace it.
    if (filterEntry >= 0) SelectFilterEntry(window, filterEntry);
    SendMessageW(FileNameField(window), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(fileName.c_str()));
    Press(window, IDOK);
    return {};
  };
}

SystemUser::Step Cancel(FileDialogSeen* seen) {
  return [seen](HWND window) -> std::string {
    if (!IsFileDialog(window)) return NotAFileDialog(window);
    if (seen != nullptr) *seen = ReadFileDialog(window);
    Press(window, IDCANCEL);
    return {};
  };
}

SystemUser::Step PressOk(MessageBoxSeen* seen) {
  return [seen](HWND window) -> std::string {
    MessageBoxSeen read;
    read.caption = TextOf(window);
    read.owner = GetWindow(window, GW_OWNER);
    for (HWND child : Descendants(window)) {
      const std::wstring className = ClassOf(child);
      if (lstrcmpiW(className.c_str(), L"Static") == 0) {
        // Icon and text are both Static controls: the style tells the icon, the control number the
        // text.
        if ((GetWindowLongPtrW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
          read.icon = reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0));
        } else if (GetDlgCtrlID(child) == kMessageBoxText) {
          read.text = TextOf(child);
        }
      } else if (lstrcmpiW(className.c_str(), L"Button") == 0 && IsWindowVisible(child)) {
        std::wstring text = TextOf(child);
        // Drops the mark of the access key: &Yes becomes Yes.
        text.erase(std::remove(text.begin(), text.end(), L'&'), text.end());
        read.buttons.push_back(std::move(text));
      }
    }
    // Filled in even when the buttons are wrong, so the caller's checks show what the box held.
    if (seen != nullptr) *seen = read;
    if (read.buttons != std::vector<std::wstring>{L"OK"}) {
      PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
      return "expected a box with one OK button, got \"" + Narrow(read.caption) + "\"";
    }
    Press(window, IDOK);
    return {};
  };
}

void ExpectBox(const MessageBoxSeen& seen, const std::wstring& caption, const std::wstring& text,
               HICON icon) {
  EXPECT_EQ(seen.caption, caption);
  EXPECT_EQ(seen.text, text);
  // Compares handles, not pictures: pass the system's shared icon, as LoadIconW with a null
  // instance returns it.
  EXPECT_EQ(seen.icon, icon);
  EXPECT_EQ(seen.buttons, std::vector<std::wstring>{L"OK"});
}

HDROP DropOf(const std::vector<std::wstring>& files) {
  std::wstring names;
  for (const std::wstring& file : files) names += file + L'\0';
  // The list ends with an empty name: a and bc become a, 0, b, c, 0, 0, six characters or 12 bytes
  // after the header. No files leave just the one terminator.
  names += L'\0';
  const std::size_t size = sizeof(DROPFILES) + names.size() * sizeof(wchar_t);
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
  // The offset of the names from the start of the block; they follow the header directly.
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  std::copy(names.begin(), names.end(), reinterpret_cast<wchar_t*>(drop + 1));
  GlobalUnlock(memory);
  return static_cast<HDROP>(memory);
}
