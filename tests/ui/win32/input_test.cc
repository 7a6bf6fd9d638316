// The window driven as a user drives it: keys and clicks go through the
// system's input queue (SendInput) and the program's own message loop, so
// that the dialog manager turns them into commands as it does for a user; a
// drop arrives while another program is in front.
#include <windows.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "application.h"
#include "form_test.h"
#include "main.h"
#include "started_process-win32.h"
#include "system_user.h"
#include "test_files.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

bool IsChecked(HWND box) { return SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED; }

// One thing the user does: a key, pressed and let go (with Shift held when
// shifted), or a click on one of the form's controls.
struct UserInput {
  WORD key = 0;
  bool extended = false;  // the keypad's Enter is Return's extended twin
  bool shifted = false;
  HWND const TForm1::*click = nullptr;
  const char* name = "";
};

const UserInput kReturn = {VK_RETURN, false, false, nullptr, "Return"};
const UserInput kKeypadEnter = {VK_RETURN, true, false, nullptr, "KeypadEnter"};
const UserInput kSpace = {VK_SPACE, false, false, nullptr, "Space"};
const UserInput kTab = {VK_TAB, false, false, nullptr, "Tab"};
const UserInput kShiftTab = {VK_TAB, false, true, nullptr, "ShiftTab"};
const UserInput kClickOnTheBox = {0, false, false, &TForm1::cbEncodeOutput, "ClickOnTheBox"};

INPUT KeyInput(WORD key, bool extended, bool up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
  input.ki.dwFlags = (extended ? KEYEVENTF_EXTENDEDKEY : 0) | (up ? KEYEVENTF_KEYUP : 0);
  return input;
}

// The mouse at the middle of a window, pressed and let go there.
std::vector<INPUT> ClickInputs(HWND window) {
  RECT place;
  GetWindowRect(window, &place);
  const int width = GetSystemMetrics(SM_CXSCREEN);
  const int height = GetSystemMetrics(SM_CYSCREEN);
  INPUT input{};
  input.type = INPUT_MOUSE;
  // Absolute places run from 0 to 65535 across the primary screen.
  input.mi.dx = MulDiv((place.left + place.right) / 2, 65535, width - 1);
  input.mi.dy = MulDiv((place.top + place.bottom) / 2, 65535, height - 1);
  std::vector<INPUT> inputs;
  for (const DWORD action : {MOUSEEVENTF_MOVE, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP}) {
    input.mi.dwFlags = MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE | action;
    inputs.push_back(input);
  }
  return inputs;
}

// Hands the inputs to the system's input queue, then handles the messages
// they bring as the program's loop does, until no key or mouse message has
// waited for a while. A command they start (and the dialogs it opens) runs
// meanwhile.
void GiveInput(TForm1& form, const std::vector<UserInput>& given) {
  std::vector<INPUT> inputs;
  for (const UserInput& input : given) {
    if (input.click != nullptr) {
      const std::vector<INPUT> click = ClickInputs(form.*input.click);
      inputs.insert(inputs.end(), click.begin(), click.end());
      continue;
    }
    if (input.shifted) inputs.push_back(KeyInput(VK_SHIFT, false, false));
    inputs.push_back(KeyInput(input.key, input.extended, false));
    inputs.push_back(KeyInput(input.key, input.extended, true));
    if (input.shifted) inputs.push_back(KeyInput(VK_SHIFT, false, true));
  }
  ASSERT_EQ(SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)),
            inputs.size());
  const auto end = Clock::now() + 10s;
  auto quietSince = Clock::now();
  while (Clock::now() < end && Clock::now() - quietSince < 300ms) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    if (HIWORD(GetQueueStatus(QS_INPUT)) != 0) quietSince = Clock::now();
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      Application::Deliver(form.Handle(), message);
    }
  }
}

class InputTest : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    // The keys go to the window in front, as they would from the user.
    SetForegroundWindow(form_.Handle());
  }
};

// What the user does, what it must do: open the input dialog (the Convert
// command) or not, and leave Encode Output ticked or not.
struct InputCase {
  const char* name;
  std::vector<UserInput> inputs;
  bool opensTheInputDialog;
  bool ticked;
};

void PrintTo(const InputCase& given, std::ostream* out) { *out << given.name; }

class KeyboardTest : public InputTest, public testing::WithParamInterface<InputCase> {};

TEST_P(KeyboardTest, PressesTheFocusedButtonOrTogglesTheBox) {
  const InputCase& given = GetParam();
  ASSERT_EQ(GetFocus(), form_.GoButton) << "the button has the focus at first";
  FileDialogSeen dialog;
  MessageBoxSeen warning;
  std::vector<SystemUser::Step> steps;
  if (given.opensTheInputDialog) steps = {Cancel(&dialog), PressOk(&warning)};
  {
    const SystemUser user(steps);
    GiveInput(form_, given.inputs);
  }
  if (given.opensTheInputDialog) {
    EXPECT_EQ(dialog.title, L"Select HEX file for input");
    EXPECT_EQ(warning.text, L"Must select input file");
  }
  EXPECT_EQ(IsChecked(form_.cbEncodeOutput), given.ticked);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyboardTest,
    testing::Values(InputCase{"ReturnOnConvert", {kReturn}, true, false},
                    InputCase{"KeypadEnterOnConvert", {kKeypadEnter}, true, false},
                    InputCase{"SpaceOnConvert", {kSpace}, true, false},
                    InputCase{"ReturnOnConvertReachedByTab", {kTab, kTab, kReturn}, true, false},
                    InputCase{"ReturnOnTheBox", {kTab, kReturn}, false, false},
                    InputCase{"KeypadEnterOnTheBox", {kTab, kKeypadEnter}, false, false},
                    InputCase{"SpaceOnTheBox", {kTab, kSpace}, false, true},
                    InputCase{"SpaceTwiceOnTheBox", {kTab, kSpace, kSpace}, false, false},
                    InputCase{"ReturnOnTheBoxAfterAClick", {kClickOnTheBox, kReturn}, false, true},
                    InputCase{"ReturnOnTheBoxAfterShiftTab", {kShiftTab, kReturn}, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InputTest, TabAndShiftTabGoRoundConvertAndTheBox) {
  ASSERT_EQ(GetFocus(), form_.GoButton);
  const std::vector<std::pair<UserInput, HWND>> steps = {
      {kTab, form_.cbEncodeOutput},
      {kTab, form_.GoButton},
      {kShiftTab, form_.cbEncodeOutput},
      {kShiftTab, form_.GoButton},
  };
  const SystemUser user({});
  for (const auto& [input, focus] : steps) {
    GiveInput(form_, {input});
    EXPECT_EQ(GetFocus(), focus) << "after " << input.name;
  }
}

// Another program in front, as the one a file is dragged from: wine's and
// Windows' Notepad, ended when done with.
class OtherProgram {
 public:
  OtherProgram() {
    if (!process_.Start(L"notepad.exe", nullptr)) return;
    // Hang guards: a program's start under wine on a busy machine can take
    // several seconds.
    WaitForInputIdle(process_.Handle(), 30000);
    const auto end = Clock::now() + 30s;
    while (!IsInFront() && Clock::now() < end) Sleep(10);
  }

  bool IsInFront() const {
    DWORD owner = 0;
    GetWindowThreadProcessId(GetForegroundWindow(), &owner);
    return process_.Started() && owner == process_.Id();
  }

 private:
  quarvell::testing::StartedProcess process_;
};

// The windows of this thread that the system activates, in order, and
// whether a dialog had been created before each.
class ActivationRecord {
 public:
  struct Activation {
    HWND window;
    bool afterADialog;
  };
  ActivationRecord() : hook_(SetWindowsHookExW(WH_CBT, OnEvent, nullptr, GetCurrentThreadId())) {
    record_ = this;
  }
  ~ActivationRecord() {
    UnhookWindowsHookEx(hook_);
    record_ = nullptr;
  }
  ActivationRecord(const ActivationRecord&) = delete;
  ActivationRecord& operator=(const ActivationRecord&) = delete;

  const std::vector<Activation>& Activations() const { return activations_; }

 private:
  static LRESULT CALLBACK OnEvent(int code, WPARAM wParam, LPARAM lParam) {
    if (record_ != nullptr && code == HCBT_CREATEWND) {
      const auto* created = reinterpret_cast<const CBT_CREATEWNDW*>(lParam);
      if (created->lpcs->lpszClass == MAKEINTATOM(32770)) record_->dialogCreated_ = true;
    }
    if (record_ != nullptr && code == HCBT_ACTIVATE)
      record_->activations_.push_back({reinterpret_cast<HWND>(wParam), record_->dialogCreated_});
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }

  static inline ActivationRecord* record_ = nullptr;
  HHOOK hook_;
  bool dialogCreated_ = false;
  std::vector<Activation> activations_;
};

// Answers as step does, noting first whether the window is the active one,
// the one that takes the keys.
SystemUser::Step NotingWhetherActive(SystemUser::Step step, std::atomic<bool>* active) {
  return [step = std::move(step), active](HWND window) {
    *active = GetForegroundWindow() == window;
    return step(window);
  };
}

// Answers as step does, then says so.
SystemUser::Step ThenDone(SystemUser::Step step, std::atomic<bool>* done) {
  return [step = std::move(step), done](HWND window) {
    std::string failure = step(window);
    *done = true;
    return failure;
  };
}

// Under wine the dialog of a program that is not in front is active all the
// same, so the test also checks that the window asked to come to the front
// (the system activated it) before the dialog was made: on Windows that is
// what lets the dialog open in front.
TEST_F(InputTest, WindowComesToTheFrontAfterADropSoThatTheSaveDialogIsActive) {
  const std::wstring input = (folder_.path() / L"fw.hex").wstring();
  quarvell::testing::WriteFile(input, ":00000001FF\r\n");
  const OtherProgram source;
  ASSERT_TRUE(source.IsInFront());
  std::atomic<bool> active = false;
  std::atomic<bool> done = false;
  const ActivationRecord record;
  {
    const SystemUser user(
        {NotingWhetherActive(Cancel(), &active), ThenDone(PressOk(nullptr), &done)});
    PostMessageW(form_.Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(DropOf({input})), 0);
    const auto end = Clock::now() + 20s;
    while (!done && Clock::now() < end) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        Application::Deliver(form_.Handle(), message);
    }
  }
  EXPECT_TRUE(active) << "the save dialog opened behind";
  ASSERT_FALSE(record.Activations().empty());
  EXPECT_EQ(record.Activations().front().window, form_.Handle());
  EXPECT_FALSE(record.Activations().front().afterADialog)
      << "the window asked to come to the front only once the dialog was open";
}

// Empties the window's front seams as it goes.
class FrontSeamsReset {
 public:
  FrontSeamsReset() = default;
  ~FrontSeamsReset() { frontSeams = {}; }
  FrontSeamsReset(const FrontSeamsReset&) = delete;
  FrontSeamsReset& operator=(const FrontSeamsReset&) = delete;
};

// A window of the test's own thread, active in place of the window as the
// program that a file comes from would be: switching between the two sends
// the window the system's own activation messages.
class OtherWindow {
 public:
  OtherWindow()
      : handle_(CreateWindowExW(0, L"STATIC", L"Other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 160,
                                120, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr)) {
    SetActiveWindow(handle_);
  }
  ~OtherWindow() { DestroyWindow(handle_); }
  OtherWindow(const OtherWindow&) = delete;
  OtherWindow& operator=(const OtherWindow&) = delete;

  HWND Handle() const { return handle_; }

 private:
  HWND handle_;
};

// Handles this thread's messages as the program's loop does: those queued,
// or, given done, until done (a hang guard of 20 s).
void DeliverMessages(TForm1& form, const std::function<bool()>& done = {}) {
  const auto end = Clock::now() + 20s;
  do {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
      Application::Deliver(form.Handle(), message);
    if (!done) return;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  } while (!done() && Clock::now() < end);
}

// Where Windows refuses the window the front (after a drop from Explorer),
// the save dialog would open behind the program in front: the taskbar button
// flashes instead, and the dialog opens once the user activates the window,
// that once. Wine grants every request, so the test has it refused.
TEST_F(InputTest, RefusedTheFrontTheWindowFlashesAndAsksForTheOutputOnceActivated) {
  const std::wstring input = (folder_.path() / L"fw.hex").wstring();
  quarvell::testing::WriteFile(input, ":0400000001020300F6\r\n:00000001FF\r\n");
  const FrontSeamsReset reset;
  std::vector<HWND> asked;
  std::vector<FLASHWINFO> flashes;
  frontSeams.toFront = [&](HWND window) {
    asked.push_back(window);
    return false;
  };
  frontSeams.flash = [&](const FLASHWINFO& flash) { flashes.push_back(flash); };
  const OtherWindow other;
  ASSERT_EQ(GetActiveWindow(), other.Handle());
  {
    const SystemUser user({});
    SendMessageW(form_.Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(DropOf({input})), 0);
    DeliverMessages(form_);
  }
  EXPECT_EQ(asked, std::vector<HWND>{form_.Handle()});
  ASSERT_EQ(flashes.size(), 1U);
  EXPECT_EQ(flashes[0].cbSize, sizeof(FLASHWINFO));
  EXPECT_EQ(flashes[0].hwnd, form_.Handle());
  EXPECT_EQ(flashes[0].dwFlags, static_cast<DWORD>(FLASHW_ALL | FLASHW_TIMERNOFG));
  EXPECT_EQ(form_.OpenDialog1.FileName(), input);

  FileDialogSeen save;
  {
    const SystemUser user({Choose((folder_.path() / L"fw.bin").wstring(), &save)});
    SetActiveWindow(form_.Handle());
    DeliverMessages(form_, [this] { return IsWindowVisible(form_.lblComplete) != FALSE; });
  }
  EXPECT_EQ(save.offeredFile, (folder_.path() / L"fw.bin").wstring());
  EXPECT_EQ(quarvell::testing::HeaderOf(folder_.path() / L"fw.bin"), 3U);

  // Activated again, the window asks for nothing.
  const SystemUser user({});
  SetActiveWindow(other.Handle());
  SetActiveWindow(form_.Handle());
  DeliverMessages(form_);
  EXPECT_EQ(flashes.size(), 1U);
}

// Another program in front and a click on the window's text, which brings
// it back without moving the focus: Space then acts on the control that had
// the focus before, on the box and then, in the same window, on Convert.
TEST_F(InputTest, SpaceActsOnTheControlThatHadTheFocusBeforeAnotherProgramCameToTheFront) {
  const UserInput clickOnTheText = {0, false, false, &TForm1::Label1, "ClickOnTheText"};
  struct Round {
    UserInput beforeTheSwitch;
    bool opensTheInputDialog;
    bool ticked;
  };
  const Round rounds[] = {{kTab, false, true}, {kTab, true, true}, {kShiftTab, false, false}};
  for (const Round& round : rounds) {
    SCOPED_TRACE(&round - rounds);
    {
      const SystemUser user({});
      GiveInput(form_, {round.beforeTheSwitch});
    }
    {
      const OtherProgram other;
      ASSERT_TRUE(other.IsInFront());
      // Small, in a corner, so that the click lands on the window.
      SetWindowPos(GetForegroundWindow(), nullptr, 0, 0, 160, 120, SWP_NOZORDER | SWP_NOACTIVATE);
      const SystemUser user({});
      GiveInput(form_, {clickOnTheText});
      ASSERT_EQ(GetForegroundWindow(), form_.Handle()) << "the click did not bring the window back";
    }
    FileDialogSeen dialog;
    std::vector<SystemUser::Step> steps;
    if (round.opensTheInputDialog) steps = {Cancel(&dialog), PressOk(nullptr)};
    {
      const SystemUser user(steps);
      GiveInput(form_, {kSpace});
    }
    if (round.opensTheInputDialog) {
      EXPECT_EQ(dialog.title, L"Select HEX file for input");
    }
    EXPECT_EQ(IsChecked(form_.cbEncodeOutput), round.ticked);
  }
}

// "Open with" and a drop onto the program file start it on the file.
TEST_F(InputTest, StartedOnOneFileConvertsItAsADroppedOne) {
  const std::wstring input = (folder_.path() / L"fw.hex").wstring();
  const std::wstring output = (folder_.path() / L"fw.bin").wstring();
  quarvell::testing::WriteFile(input, ":0400000001020300F6\r\n:00000001FF\r\n");
  FileDialogSeen save;
  std::atomic<bool> done = false;
  {
    const SystemUser user({ThenDone(Choose(output, &save), &done)});
    form_.ConvertFileOfArguments({input});
    const auto end = Clock::now() + 20s;
    while (!(done && IsWindowVisible(form_.lblComplete)) && Clock::now() < end) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        Application::Deliver(form_.Handle(), message);
    }
  }
  EXPECT_EQ(save.title, L"Specifiy BIN file for output");
  EXPECT_EQ(save.offeredFile, output);
  EXPECT_EQ(form_.OpenDialog1.FileName(), input);
  EXPECT_EQ(quarvell::testing::ReadBytes(output),
            (std::vector<std::uint8_t>{0x00, 0x00, 0x00, 0x03, 0x03, 0x02, 0x01}));
}

// A folder, an empty name or two files are reported: see the window's tests.
TEST_F(InputTest, StartedOnNoFileOnlyShowsTheWindow) {
  const std::vector<std::vector<std::wstring>> cases = {{}};
  for (const auto& arguments : cases) {
    SCOPED_TRACE(arguments.size());
    const SystemUser user({});
    form_.ConvertFileOfArguments(arguments);
    const auto end = Clock::now() + 500ms;
    while (Clock::now() < end) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        Application::Deliver(form_.Handle(), message);
    }
  }
  EXPECT_TRUE(form_.OpenDialog1.FileName().empty());
}

TEST_F(InputTest, ErrorBoxIsOwnedByTheWindowWhenTheProgramIsNotInFront) {
  const OtherProgram other;
  ASSERT_TRUE(other.IsInFront());
  MessageBoxSeen box;
  {
    const SystemUser user({PressOk(&box)});
    Application::ShowException(std::runtime_error("File not found"));
  }
  EXPECT_EQ(box.text, L"File not found.");
  EXPECT_EQ(box.owner, form_.Handle());
}

TEST_F(InputTest, DialogsLeaveTheCurrentFolderAsItWas) {
  const std::filesystem::path work = folder_.path() / L"work";
  std::filesystem::create_directories(work);
  // A data record, so that no warning follows the conversion.
  quarvell::testing::WriteFile(work / L"fw.hex", ":0400000001020300F6\r\n:00000001FF\r\n");
  {
    const SystemUser user(
        {Choose((work / L"fw.hex").wstring()), Choose((work / L"fw.bin").wstring())});
    SendMessageW(form_.GoButton, BM_CLICK, 0, 0);
  }
  ASSERT_TRUE(std::filesystem::exists(work / L"fw.bin"));
  EXPECT_EQ(std::filesystem::current_path(), folder_.path());
}

// The label's colour as the window gives it to the label for drawing.
COLORREF CopyrightColour(const TForm1& form) {
  HDC context = GetDC(form.Label3);
  SendMessageW(form.Handle(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(context),
               reinterpret_cast<LPARAM>(form.Label3));
  const COLORREF colour = GetTextColor(context);
  ReleaseDC(form.Label3, context);
  return colour;
}

// High Contrast on, with white as the button text colour, for the test's
// length; the system's settings as they were after.
class HighContrast {
 public:
  HighContrast() {
    previous_.cbSize = sizeof previous_;
    SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof previous_, &previous_, 0);
    previousText_ = GetSysColor(COLOR_BTNTEXT);
    HIGHCONTRASTW on = previous_;
    on.dwFlags |= HCF_HIGHCONTRASTON;
    const int element = COLOR_BTNTEXT;
    const COLORREF white = RGB(255, 255, 255);
    set_ = SystemParametersInfoW(SPI_SETHIGHCONTRAST, sizeof on, &on, 0) != FALSE &&
           SetSysColors(1, &element, &white) != FALSE;
  }
  ~HighContrast() {
    SystemParametersInfoW(SPI_SETHIGHCONTRAST, sizeof previous_, &previous_, 0);
    const int element = COLOR_BTNTEXT;
    SetSysColors(1, &element, &previousText_);
  }
  HighContrast(const HighContrast&) = delete;
  HighContrast& operator=(const HighContrast&) = delete;

  bool IsSet() const {
    HIGHCONTRASTW now{};
    now.cbSize = sizeof now;
    return set_ && SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof now, &now, 0) != FALSE &&
           (now.dwFlags & HCF_HIGHCONTRASTON) != 0;
  }

 private:
  HIGHCONTRASTW previous_{};
  COLORREF previousText_;
  bool set_ = false;
};

TEST_F(InputTest, CopyrightIsBlackButInHighContrastTheButtonTextColour) {
  EXPECT_EQ(CopyrightColour(form_), RGB(0, 0, 0));
  const HighContrast contrast;
  if (!contrast.IsSet()) GTEST_SKIP() << "the system does not let High Contrast be set";
  EXPECT_EQ(CopyrightColour(form_), RGB(255, 255, 255));
}

}  // namespace
