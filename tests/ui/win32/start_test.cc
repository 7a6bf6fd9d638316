// The window's own program started as Explorer starts it, by its command
// line: on one file ("Open with", a drop onto the program file), on none, on
// two. What it shows is read from this process, by its windows, as the user
// sees them.
#include <windows.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "started_process-win32.h"
#include "system_user.h"
#include "test_files.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using quarvell::testing::StartedProcess;

// The top-level windows of a process, shown or not.
std::vector<HWND> WindowsOf(DWORD process) {
  struct Search {
    DWORD process;
    std::vector<HWND> found;
  } search{process, {}};
  EnumWindows(
      [](HWND window, LPARAM found) {
        auto* const search = reinterpret_cast<Search*>(found);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == search->process) search->found.push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Through the message, which carries the text across processes.
std::wstring TextOf(HWND window) {
  std::array<wchar_t, 1024> text{};
  SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  return text.data();
}

bool IsDialog(HWND window) {
  std::array<wchar_t, 16> name{};
  GetClassNameW(window, name.data(), static_cast<int>(name.size()));
  return std::wstring(name.data()) == L"#32770";
}

// The program, started with arguments in folder, ended with the test.
class StartedProgram {
 public:
  StartedProgram(const std::wstring& arguments, const std::filesystem::path& folder) {
    const std::wstring line =
        L"\"" + std::filesystem::path(QUARVELL_WINDOW_PATH).wstring() + L"\" " + arguments;
    if (process_.Start(line, folder.c_str()))
      WaitForInputIdle(process_.Handle(), StartedProcess::kHangGuard);
  }

  bool Started() const { return process_.Started(); }

  // The shown window that is not a dialog; null if none shows in time.
  HWND MainWindow() const {
    return FirstShown([](HWND window) { return !IsDialog(window); });
  }
  // The shown file dialog; null if none shows in time.
  HWND FileDialog() const {
    return FirstShown([](HWND window) { return IsDialog(window) && IsFileDialog(window); });
  }
  // The shown dialog that is no file dialog: a message box.
  HWND ErrorBox() const {
    return FirstShown([](HWND window) { return IsDialog(window) && !IsFileDialog(window); });
  }

  // Whether the program has a dialog, shown or not yet. Asked once the
  // program has waited for input with none pending (WaitForInputIdle), so
  // that what the start-up posted has been taken, and once main has handled
  // a message sent to it, which it does in the loop of the dialog it may be
  // opening, made by then.
  bool HasADialog(HWND main) const {
    DWORD_PTR result = 0;
    SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &result);
    for (HWND window : WindowsOf(process_.Id())) {
      if (IsDialog(window)) return true;
    }
    return false;
  }

 private:
  template <typename Wanted>
  HWND FirstShown(Wanted wanted) const {
    // A hang guard, as above.
    const auto end = Clock::now() + 60s;
    do {
      for (HWND window : WindowsOf(process_.Id())) {
        if (IsWindowVisible(window) && wanted(window)) return window;
      }
      Sleep(10);
    } while (Clock::now() < end);
    return nullptr;
  }

  StartedProcess process_;
};

class StartTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"fw.hex", "other.hex"})
      quarvell::testing::WriteFile(folder_ / name, ":0400000000010200F9\r\n:00000001FF\r\n");
  }

  quarvell::testing::TempDir folder_;
};

TEST_F(StartTest, OnOneFileShowsTheWindowThenTheSaveDialogProposingItsImage) {
  const StartedProgram program(L"fw.hex", folder_.path());
  ASSERT_TRUE(program.Started());
  EXPECT_NE(program.MainWindow(), nullptr);
  HWND dialog = program.FileDialog();
  ASSERT_NE(dialog, nullptr) << "no save dialog";
  EXPECT_EQ(TextOf(dialog), L"Specifiy BIN file for output");
  EXPECT_EQ(TextOf(FileNameField(dialog)), L"fw.bin");
}

TEST_F(StartTest, OnNoFileShowsTheWindowAlone) {
  const StartedProgram program(L"", folder_.path());
  ASSERT_TRUE(program.Started());
  HWND main = program.MainWindow();
  ASSERT_NE(main, nullptr);
  EXPECT_FALSE(program.HasADialog(main));
  EXPECT_TRUE(IsWindowEnabled(main)) << "a modal window holds it";
}

// The window's tests read the box's text.
TEST_F(StartTest, OnTwoFilesShowsTheWindowAndItsErrorBox) {
  const StartedProgram program(L"fw.hex other.hex", folder_.path());
  ASSERT_TRUE(program.Started());
  EXPECT_NE(program.MainWindow(), nullptr);
  HWND box = program.ErrorBox();
  ASSERT_NE(box, nullptr) << "no error box";
  EXPECT_EQ(TextOf(box), L"Quarvell");
  EXPECT_EQ(GetWindow(box, GW_OWNER), program.MainWindow());
}

}  // namespace
