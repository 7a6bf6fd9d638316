#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "application.h"
#include "form_test.h"
#include "image_file.h"
#include "main.h"
#include "quarvell/image.h"
#include "system_user.h"
#include "test_files.h"
#include "warned_inputs.h"

namespace {

using namespace std::chrono_literals;
using quarvell::testing::ReadBytes;
using quarvell::testing::WriteFile;
using Clock = std::chrono::steady_clock;

// One data record of 16 bytes at address 0, then the end-of-file record.
constexpr char kHexFile[] = ":10000000000102000405060008090A000C0D0E009C\r\n:00000001FF\r\n";
const std::vector<std::uint8_t> kLengthHeader = {0x00, 0x00, 0x00, 0x0C};
const std::vector<std::uint8_t> kPlainImage = {0x02, 0x01, 0x00, 0x06, 0x05, 0x04,
                                               0x0A, 0x09, 0x08, 0x0E, 0x0D, 0x0C};

// The box texts of warned_inputs.h, which are ASCII, as the box holds them.
std::wstring Wide(std::string_view ascii) { return {ascii.begin(), ascii.end()}; }

std::vector<std::uint8_t> ImageFile(std::vector<std::uint8_t> image, bool encode) {
  if (encode) quarvell::EncodeImage(image);
  std::vector<std::uint8_t> file = kLengthHeader;
  file.insert(file.end(), image.begin(), image.end());
  return file;
}

std::wstring TextOf(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

bool IsChecked(HWND box) { return SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED; }

// Handles this thread's messages, the timer's ticks too, until done or the
// time is up.
void HandleMessagesUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  while (!done() && Clock::now() < end) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
}

// Clicks Convert as the mouse does, answering the windows it opens with steps.
void ClickConvert(TForm1& form, std::vector<SystemUser::Step> steps) {
  const SystemUser user(std::move(steps));
  SendMessageW(form.GoButton, BM_CLICK, 0, 0);
}

// A place in the form's client area, in pixels.
RECT PlaceOf(HWND control) {
  RECT place;
  GetWindowRect(control, &place);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&place), 2);
  return place;
}

RECT ScreenOf(HWND window) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
  return monitor.rcMonitor;
}

LOGFONTW FontOf(HWND control) {
  LOGFONTW font{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), sizeof font, &font);
  return font;
}

SIZE SizeOf(HICON icon) {
  ICONINFO info{};
  GetIconInfo(icon, &info);
  BITMAP bitmap{};
  GetObjectW(info.hbmColor != nullptr ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  return {bitmap.bmWidth, bitmap.bmHeight};
}

// The pixels of an image list's picture, drawn on white.
std::vector<std::uint32_t> PixelsOf(HIMAGELIST images, int index) {
  int width = 0;
  int height = 0;
  ImageList_GetIconSize(images, &width, &height);
  BITMAPINFO format{};
  format.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HDC context = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(context, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
  const HGDIOBJ previous = SelectObject(context, bitmap);
  const RECT all = {0, 0, width, height};
  FillRect(context, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  ImageList_Draw(images, index, context, 0, 0, ILD_NORMAL);
  GdiFlush();
  const auto* first = static_cast<const std::uint32_t*>(bits);
  std::vector<std::uint32_t> pixels(first, first + static_cast<std::ptrdiff_t>(width) * height);
  SelectObject(context, previous);
  DeleteObject(bitmap);
  DeleteDC(context);
  return pixels;
}

class WindowTest : public FormTest {
 protected:
  std::wstring PathOf(const std::wstring& name) const {
    return (folder_.path() / name).make_preferred().wstring();
  }

  std::wstring WriteHexFile(const std::wstring& name, std::string_view contents = kHexFile) const {
    const std::filesystem::path path = folder_.path() / name;
    std::filesystem::create_directories(path.parent_path());
    WriteFile(path, std::string(contents));
    return PathOf(name);
  }

  // Converts input into output through both dialogs.
  void Convert(const std::wstring& input, const std::wstring& output) {
    ClickConvert(form_, {Choose(input), Choose(output)});
  }
};

TEST_F(WindowTest, StartsIdleInTheMiddleOfTheScreen) {
  EXPECT_EQ(TextOf(form_.Handle()), L"Quarvell");
  RECT frame;
  GetWindowRect(form_.Handle(), &frame);
  const RECT screen = ScreenOf(form_.Handle());
  EXPECT_LE(std::abs((frame.left + frame.right) - (screen.left + screen.right)), 2);
  EXPECT_LE(std::abs((frame.top + frame.bottom) - (screen.top + screen.bottom)), 2);
  EXPECT_FALSE(IsWindowVisible(form_.lblComplete));
  EXPECT_FALSE(IsChecked(form_.cbEncodeOutput));
  EXPECT_EQ(GetWindowLongPtrW(form_.cbEncodeOutput, GWL_STYLE) & BS_TYPEMASK, BS_AUTOCHECKBOX);
  EXPECT_FALSE(form_.Timer1.Enabled());
  EXPECT_TRUE(form_.OpenDialog1.FileName().empty());
  EXPECT_TRUE(form_.SaveDialog1.FileName().empty());

  std::vector<HWND> tabStops;
  for (HWND control = GetNextDlgTabItem(form_.Handle(), nullptr, FALSE);
       control != nullptr && std::find(tabStops.begin(), tabStops.end(), control) == tabStops.end();
       control = GetNextDlgTabItem(form_.Handle(), control, FALSE)) {
    tabStops.push_back(control);
  }
  EXPECT_EQ(tabStops, (std::vector<HWND>{form_.GoButton, form_.cbEncodeOutput}));
}

TEST_F(WindowTest, ControlsKeepTheirPlacesAndShowTheirTextsWhole) {
  const UINT dpi = GetDpiForWindow(form_.Handle());
  const auto scaled = [dpi](LONG pixels) { return MulDiv(pixels, static_cast<int>(dpi), 96); };
  struct Control {
    HWND window;
    std::wstring text;
    RECT place;  // left, top, width, height at 96 dpi; width: the least it may have
    int fontHeight;
    bool bold;
  };
  const std::vector<Control> controls = {
      {form_.Label1,
       L"Converts the Intel Hex-32 output from MPLAB ASM30/LINK30 into",
       {16, 12, 314, 13},
       -11,
       false},
      {form_.Label2,
       L"a binary file as expected by the Morvane and Tessik ",
       {16, 28, 256, 13},
       -11,
       false},
      {form_.GoButton, L"Convert", {140, 68, 75, 25}, -11, false},
      {form_.cbEncodeOutput, L"Encode Output", {20, 72, 97, 17}, -11, false},
      {form_.lblComplete, L"File Conversion Complete", {16, 120, 205, 20}, -16, true},
      {form_.Label3, L"\u00a9 2026 Quarvell", {280, 128, 78, 13}, -11, false},
  };
  RECT client;
  GetClientRect(form_.Handle(), &client);
  for (const Control& control : controls) {
    SCOPED_TRACE(testing::PrintToString(control.text));
    const RECT place = PlaceOf(control.window);
    EXPECT_EQ(TextOf(control.window), control.text);
    EXPECT_EQ(place.left, scaled(control.place.left));
    EXPECT_EQ(place.top, scaled(control.place.top));
    EXPECT_EQ(place.bottom - place.top, scaled(control.place.bottom));
    EXPECT_GE(place.right - place.left, scaled(control.place.right));
    EXPECT_LE(place.right, client.right);
    const LOGFONTW font = FontOf(control.window);
    EXPECT_EQ(font.lfHeight, scaled(control.fontHeight));
    EXPECT_EQ(font.lfWeight, control.bold ? FW_BOLD : FW_NORMAL);
  }
  // Whole texts: a label as wide as its text; a button or box as wide as the
  // system says its glyph, check mark and text need.
  for (HWND label : {form_.Label1, form_.Label2, form_.lblComplete, form_.Label3}) {
    EXPECT_GE(PlaceOf(label).right - PlaceOf(label).left, TextWidth(label))
        << testing::PrintToString(TextOf(label));
  }
  for (HWND button : {form_.GoButton, form_.cbEncodeOutput}) {
    SIZE ideal{};
    ASSERT_TRUE(SendMessageW(button, BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&ideal)));
    EXPECT_GE(PlaceOf(button).right - PlaceOf(button).left, ideal.cx)
        << testing::PrintToString(TextOf(button));
  }

  // Resizing the window moves and resizes nothing.
  std::vector<RECT> places;
  places.reserve(controls.size());
  for (const Control& control : controls) places.push_back(PlaceOf(control.window));
  for (const SIZE size : {SIZE{640, 400}, SIZE{120, 60}}) {
    SetWindowPos(form_.Handle(), nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
    for (std::size_t i = 0; i < controls.size(); ++i) {
      EXPECT_TRUE(EqualRect(&places[i], std::array{PlaceOf(controls[i].window)}.data())) << size.cx;
    }
  }
}

TEST_F(WindowTest, HasItsPictures) {
  const auto classIcon = [this](int which) {
    return reinterpret_cast<HICON>(GetClassLongPtrW(form_.Handle(), which));
  };
  const SIZE big = SizeOf(classIcon(GCLP_HICON));
  const SIZE small = SizeOf(classIcon(GCLP_HICONSM));
  EXPECT_EQ(big.cx, GetSystemMetrics(SM_CXICON));
  EXPECT_EQ(big.cy, GetSystemMetrics(SM_CYICON));
  EXPECT_EQ(small.cx, GetSystemMetrics(SM_CXSMICON));
  EXPECT_EQ(small.cy, GetSystemMetrics(SM_CYSMICON));

  // The glyph: one picture for each state of the button, the disabled one
  // of its own.
  BUTTON_IMAGELIST glyph{};
  ASSERT_TRUE(SendMessageW(form_.GoButton, BCM_GETIMAGELIST, 0, reinterpret_cast<LPARAM>(&glyph)));
  ASSERT_EQ(ImageList_GetImageCount(glyph.himl), 6);
  const std::vector<std::uint32_t> normal = PixelsOf(glyph.himl, 0);
  EXPECT_NE(std::count(normal.begin(), normal.end(), 0x00ffffffU),
            static_cast<std::ptrdiff_t>(normal.size()));
  EXPECT_NE(normal, PixelsOf(glyph.himl, 3));  // PBS_DISABLED - 1
}

class ConversionTest : public WindowTest, public testing::WithParamInterface<bool> {};

TEST_P(ConversionTest, WritesTheImageAndShowsTheBanner) {
  const bool encode = GetParam();
  SendMessageW(form_.cbEncodeOutput, BM_SETCHECK, encode ? BST_CHECKED : BST_UNCHECKED, 0);
  Convert(WriteHexFile(L"fw.hex"), PathOf(L"fw.bin"));
  EXPECT_EQ(ReadBytes(PathOf(L"fw.bin")), ImageFile(kPlainImage, encode));
  EXPECT_TRUE(IsWindowVisible(form_.lblComplete));
  EXPECT_TRUE(form_.Timer1.Enabled());
}

INSTANTIATE_TEST_SUITE_P(EncodeOutput, ConversionTest, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Encoded" : "Plain"; });

TEST_F(WindowTest, ProgramPastTheEndOfTheImageIsWrittenAndWarnedOfAfterTheBanner) {
  MessageBoxSeen warning;
  bool bannerWithTheBox = false;
  ClickConvert(form_, {Choose(WriteHexFile(L"big.hex", quarvell::testing::kProgramPastTheEnd)),
                       Choose(PathOf(L"big.bin")), [&](HWND box) {
                         bannerWithTheBox = IsWindowVisible(form_.lblComplete) != FALSE;
                         return PressOk(&warning)(box);
                       }});
  ExpectBox(warning, L"Warning", Wide(quarvell::testing::kPastTheEndWarning),
            LoadIconW(nullptr, IDI_WARNING));
  EXPECT_EQ(warning.owner, form_.Handle());
  EXPECT_TRUE(bannerWithTheBox);
  const std::vector<std::uint8_t> image = ReadBytes(PathOf(L"big.bin"));
  ASSERT_EQ(image.size(), 4 + 0x7FA9 * 3 + 3);
  EXPECT_EQ(std::vector<std::uint8_t>(image.end() - 3, image.end()),
            (std::vector<std::uint8_t>{0x12, 0x34, 0x56}));
}

TEST_F(WindowTest, InputWithoutDataIsWrittenAndWarnedOf) {
  MessageBoxSeen warning;
  ClickConvert(form_, {Choose(WriteHexFile(L"empty.hex", ":00000001FF\r\n")),
                       Choose(PathOf(L"empty.bin")), PressOk(&warning)});
  ExpectBox(warning, L"Warning",
            L"The input places no program word in the image: check that it is the hex file of "
            L"the build.",
            LoadIconW(nullptr, IDI_WARNING));
  EXPECT_EQ(warning.owner, form_.Handle());
  EXPECT_EQ(ReadBytes(PathOf(L"empty.bin")), std::vector<std::uint8_t>(4, 0));
  EXPECT_TRUE(IsWindowVisible(form_.lblComplete));
}

TEST_F(WindowTest, EveryWarningOfAConversionIsInItsOneBox) {
  MessageBoxSeen warning;
  ClickConvert(form_, {Choose(WriteHexFile(L"lone.hex", quarvell::testing::kLoneWordPastTheImage)),
                       Choose(PathOf(L"lone.bin")), PressOk(&warning)});
  ExpectBox(warning, L"Warning", Wide(quarvell::testing::kLoneWordWarning),
            LoadIconW(nullptr, IDI_WARNING));
  EXPECT_EQ(warning.owner, form_.Handle());
  EXPECT_EQ(ReadBytes(PathOf(L"lone.bin")).size(), 4u);
  EXPECT_TRUE(IsWindowVisible(form_.lblComplete));
}

TEST_F(WindowTest, MergedAndUtf16InputsAreWarnedOfInWords) {
  const std::pair<std::string, const char*> cases[] = {
      {quarvell::testing::kMergedByHand, quarvell::testing::kMergedWarning},
      {quarvell::testing::Utf16(kHexFile), quarvell::testing::kUtf16Warning},
  };
  for (const auto& [hex, text] : cases) {
    MessageBoxSeen warning;
    ClickConvert(form_, {Choose(WriteHexFile(L"in.hex", hex)), Choose(PathOf(L"in.bin")),
                         PressOk(&warning)});
    ExpectBox(warning, L"Warning", Wide(text), LoadIconW(nullptr, IDI_WARNING));
    EXPECT_TRUE(IsWindowVisible(form_.lblComplete));
  }
}

// When the banner shows and hides, taken on the window's thread as the
// program shows and hides it.
class BannerTimes {
 public:
  explicit BannerTimes(HWND banner) : banner_(banner) {
    SetWindowSubclass(banner_, Record, 0, reinterpret_cast<DWORD_PTR>(this));
  }
  ~BannerTimes() { RemoveWindowSubclass(banner_, Record, 0); }
  BannerTimes(const BannerTimes&) = delete;
  BannerTimes& operator=(const BannerTimes&) = delete;

  const std::vector<Clock::time_point>& Shown() const { return shown_; }
  const std::vector<Clock::time_point>& Hidden() const { return hidden_; }

 private:
  static LRESULT CALLBACK Record(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                 UINT_PTR /*id*/, DWORD_PTR self) {
    if (message == WM_WINDOWPOSCHANGED) {
      auto* times = reinterpret_cast<BannerTimes*>(self);
      const UINT flags = reinterpret_cast<const WINDOWPOS*>(lParam)->flags;
      if ((flags & SWP_SHOWWINDOW) != 0) times->shown_.push_back(Clock::now());
      if ((flags & SWP_HIDEWINDOW) != 0) times->hidden_.push_back(Clock::now());
    }
    return DefSubclassProc(window, message, wParam, lParam);
  }

  HWND banner_;
  std::vector<Clock::time_point> shown_;
  std::vector<Clock::time_point> hidden_;
};

// A duration in milliseconds with their fractions, for messages.
std::string Milliseconds(Clock::duration duration) {
  return std::to_string(std::chrono::duration<double, std::milli>(duration).count()) + " ms";
}

// How much sooner than its interval a system timer may tick by this
// thread's clock. Windows counts the interval from its clock's last
// interrupt, kept in whole milliseconds, so the tick may come up to one
// interrupt period and a millisecond early; wine counts from the call.
Clock::duration TimerEarliness() {
  DWORD adjustment = 0;
  DWORD period = 0;  // in 100 ns
  BOOL adjustmentDisabled = TRUE;
  GetSystemTimeAdjustment(&adjustment, &period, &adjustmentDisabled);
  return std::chrono::duration<DWORD, std::ratio<1, 10'000'000>>(period) + 1ms;
}

// Whether the window's system timer is due, its tick waiting to be handled.
bool TickWaiting(HWND window) {
  MSG message;
  return PeekMessageW(&message, window, WM_TIMER, WM_TIMER, PM_NOREMOVE) != 0;
}

// A system timer of the test's own, on a hidden window of its own, to set
// against the program's: the system finds its timers due in the order of
// their deadlines however late it looks, so while the program's timer is
// not due, one that falls due later is not due either.
class ReferenceTimer {
 public:
  explicit ReferenceTimer(std::chrono::milliseconds interval)
      : window_(CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                                nullptr)),
        running_(window_ != nullptr &&
                 SetTimer(window_, 1, static_cast<UINT>(interval.count()), nullptr) != 0) {}
  ~ReferenceTimer() { DestroyWindow(window_); }  // and its timer with it
  ReferenceTimer(const ReferenceTimer&) = delete;
  ReferenceTimer& operator=(const ReferenceTimer&) = delete;

  bool Running() const { return running_; }
  HWND Window() const { return window_; }

 private:
  HWND window_;
  bool running_;
};

// The times are the program's own: when the banner showed, when the first
// and the second conversion returned, and when the program's timer was
// found due. The second conversion is meant to end about a second after
// the first, half way through the timer's interval; how long the dialogs
// take is the machine's affair. Should the tick fall while the second
// conversion's dialogs are open, the banner goes then and the second
// conversion shows it anew, as it should, and the case shows nothing about
// a restart: it is tried again with the second conversion started sooner.
TEST_F(WindowTest, BannerGoesTwoSecondsAfterTheFirstConversionEvenIfAnotherFollows) {
  const std::wstring input = WriteHexFile(L"fw.hex");
  const std::wstring output = PathOf(L"fw.bin");
  const BannerTimes banner(form_.lblComplete);
  const Clock::duration early = TimerEarliness();
  std::string tooSlow;
  for (const auto target : {1000ms, 500ms, 0ms}) {
    const auto clicked = Clock::now();
    Convert(input, output);
    const auto firstReturned = Clock::now();
    ASSERT_TRUE(IsWindowVisible(form_.lblComplete));
    ASSERT_TRUE(form_.Timer1.Enabled());
    ASSERT_FALSE(banner.Shown().empty());
    const auto first = banner.Shown().back();

    const std::size_t hidings = banner.Hidden().size();
    const auto pause = std::max(Clock::duration::zero(), target - (first - clicked));
    HandleMessagesUntil([] { return false; }, std::chrono::ceil<std::chrono::milliseconds>(pause));
    Convert(input, output);
    const auto second = Clock::now();
    ASSERT_TRUE(IsWindowVisible(form_.lblComplete));
    ASSERT_TRUE(form_.Timer1.Enabled());
    if (banner.Hidden().size() > hidings) {
      EXPECT_GE(banner.Hidden()[hidings] - first, 2000ms - early)
          << "the banner went early, " << Milliseconds(banner.Hidden()[hidings] - first)
          << " after it showed";
      tooSlow += (tooSlow.empty() ? "" : ", ") + Milliseconds(second - first);
      HandleMessagesUntil([this] { return !IsWindowVisible(form_.lblComplete); }, 30s);
      ASSERT_FALSE(IsWindowVisible(form_.lblComplete)) << "the banner did not go";
      continue;
    }
    // The program's timer was set before the first conversion returned, so
    // it falls due by 2000 ms after that. The reference falls due later,
    // even if it ticks early, by a quarter of a second more, for the delay
    // by which Windows may hold a timer back to tick with others; and still
    // before a timer restarted by the second conversion. No tick is handled
    // until the reference is due.
    const ReferenceTimer reference(std::chrono::ceil<std::chrono::milliseconds>(
        std::max(Clock::duration::zero(), 2000ms - (second - firstReturned)) + early + 250ms));
    ASSERT_TRUE(reference.Running());
    std::optional<Clock::time_point> programDue;
    bool referenceDue = false;
    for (const auto end = Clock::now() + 30s; !referenceDue && Clock::now() < end; Sleep(1)) {
      referenceDue = TickWaiting(reference.Window());  // first, so that the program's is due too
      if (!programDue && TickWaiting(form_.Timer1.Window())) programDue = Clock::now();
    }
    ASSERT_TRUE(referenceDue) << "the test's own timer did not tick";
    EXPECT_TRUE(programDue)
        << "a timer set to fall due over 2000 ms after the first conversion returned was due "
        << "before the program's (the second conversion returned "
        << Milliseconds(second - firstReturned)
        << " after the first): the program's was restarted by it, or is longer than 2000 ms";
    // Never before the interval, however late the tick.
    if (programDue) {
      EXPECT_GE(*programDue - first, 2000ms - early)
          << "the banner's timer was due " << Milliseconds(*programDue - first)
          << " after the banner showed";
    }
    HandleMessagesUntil([&] { return banner.Hidden().size() > hidings; }, 30s);
    ASSERT_GT(banner.Hidden().size(), hidings) << "the banner did not go";
    EXPECT_FALSE(IsWindowVisible(form_.lblComplete));
    EXPECT_FALSE(form_.Timer1.Enabled());
    return;
  }
  GTEST_SKIP() << "every second conversion ended after the first one's two seconds (" << tooSlow
               << " after it): too slow a machine to tell whether a second conversion "
               << "restarts the timer";
}

TEST_F(WindowTest, TimerThatCannotStartIsReportedAndCountsAsEnabled) {
  const std::wstring input = WriteHexFile(L"fw.hex");
  const std::wstring output = PathOf(L"fw.bin");
  // Without the window its ticks go to, the system sets no timer.
  DestroyWindow(form_.Timer1.Window());
  MessageBoxSeen box;
  ClickConvert(form_, {Choose(input), Choose(output), PressOk(&box)});
  ExpectBox(box, Application::Title(), L"Not enough timers available.",
            LoadIconW(nullptr, IDI_ERROR));
  EXPECT_TRUE(IsWindowVisible(form_.lblComplete));
  EXPECT_TRUE(form_.Timer1.Enabled());

  // Enabled again, it changes nothing and raises nothing: no box this time.
  Convert(input, output);
  HandleMessagesUntil([] { return false; }, 2500ms);
  EXPECT_TRUE(IsWindowVisible(form_.lblComplete));
}

TEST_F(WindowTest, CancelledOpenDialogWarnsAndDoesNotCountAsAFirstInput) {
  MessageBoxSeen warning;
  ClickConvert(form_, {Cancel(), PressOk(&warning)});
  ExpectBox(warning, L"Warning", L"Must select input file", LoadIconW(nullptr, IDI_WARNING));
  EXPECT_FALSE(IsWindowVisible(form_.lblComplete));

  FileDialogSeen save;
  ClickConvert(form_, {Choose(WriteHexFile(L"fw.hex")), Cancel(&save), PressOk(&warning)});
  EXPECT_EQ(save.offeredFile, PathOf(L"fw.bin"));
}

TEST_F(WindowTest, CancelledSaveDialogWarnsAndKeepsTheProposal) {
  const std::wstring input = WriteHexFile(L"fw.hex");
  MessageBoxSeen warning;
  ClickConvert(form_, {Choose(input), Cancel(), PressOk(&warning)});
  ExpectBox(warning, L"Warning", L"Must select output file", LoadIconW(nullptr, IDI_WARNING));
  EXPECT_FALSE(std::filesystem::exists(PathOf(L"fw.bin")));
  EXPECT_FALSE(IsWindowVisible(form_.lblComplete));

  // Offered again with another input, the proposal is the kept one.
  FileDialogSeen open;
  FileDialogSeen save;
  ClickConvert(form_,
               {Choose(WriteHexFile(L"other.hex"), &open), Choose(PathOf(L"fw.bin"), &save)});
  EXPECT_EQ(open.offeredFile, input);
  EXPECT_EQ(form_.OpenDialog1.FileName(), PathOf(L"other.hex"));
  EXPECT_EQ(save.offeredFile, PathOf(L"fw.bin"));
  EXPECT_EQ(ReadBytes(PathOf(L"fw.bin")), ImageFile(kPlainImage, false));
}

TEST_F(WindowTest, ProposesTheFirstConfirmedInputsNameWithBinForItsLastThreeCharacters) {
  const std::vector<std::pair<std::wstring, std::wstring>> cases = {
      {L"work\\fw.hex", L"work\\fw.bin"},
      {L"fw.ihex", L"fw.ibin"},
      {L"fw.h", L"fbin"},
  };
  for (const auto& [input, proposal] : cases) {
    SCOPED_TRACE(testing::PrintToString(input));
    TForm1 form;
    form.Show();
    FileDialogSeen save;
    MessageBoxSeen warning;
    ClickConvert(form, {Choose(WriteHexFile(input)), Cancel(&save), PressOk(&warning)});
    EXPECT_EQ(save.offeredFile, PathOf(proposal));
  }
}

TEST_F(WindowTest, SecondConversionOffersThePreviousOutputWhateverTheInput) {
  Convert(WriteHexFile(L"first.hex"), PathOf(L"chosen.bin"));
  FileDialogSeen open;
  FileDialogSeen save;
  ClickConvert(form_,
               {Choose(WriteHexFile(L"second.hex"), &open), Choose(PathOf(L"chosen.bin"), &save)});
  EXPECT_EQ(open.offeredFile, PathOf(L"first.hex"));
  EXPECT_EQ(form_.OpenDialog1.FileName(), PathOf(L"second.hex"));
  EXPECT_EQ(save.offeredFile, PathOf(L"chosen.bin"));
}

TEST_F(WindowTest, FileErrorsAreShownAndTheWindowStaysUsable) {
  const std::vector<std::pair<std::wstring, std::wstring>> cases = {
      {L"missing.hex", L"File not found."},
      {L"no-such-folder\\fw.hex", L"Invalid filename (no such folder)."},
  };
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(testing::PrintToString(name));
    const std::wstring output = PathOf(L"fw.bin");
    MessageBoxSeen error;
    ClickConvert(form_, {Choose(PathOf(name)), Choose(output), PressOk(&error)});
    ExpectBox(error, Application::Title(), text, LoadIconW(nullptr, IDI_ERROR));
    EXPECT_FALSE(IsWindowVisible(form_.lblComplete));
    EXPECT_FALSE(std::filesystem::exists(output));

    // The dialogs keep the names just chosen.
    EXPECT_EQ(form_.OpenDialog1.FileName(), PathOf(name));
    EXPECT_EQ(form_.SaveDialog1.FileName(), output);
  }
  Convert(WriteHexFile(L"fw.hex"), PathOf(L"fw.bin"));
  EXPECT_TRUE(IsWindowVisible(form_.lblComplete));
}

TEST_F(WindowTest, InputChosenAsTheOutputFailsAndStaysUnchanged) {
  const std::wstring input = WriteHexFile(L"fw.hex");
  MessageBoxSeen error;
  ClickConvert(form_, {Choose(input), Choose(input), PressOk(&error)});
  EXPECT_EQ(error.text, L"I/O error 32 (the output is the input file).");
  EXPECT_EQ(quarvell::testing::ReadFile(input), kHexFile);
}

TEST_F(WindowTest, DialogsShowTheirTitlesAndFilterEntriesAndKeepTheEntryLastConfirmed) {
  const std::wstring input = WriteHexFile(L"fw.hex");
  WriteFile(PathOf(L"notes.txt"), "not a hex file");
  FileDialogSeen open;
  FileDialogSeen save;
  ClickConvert(form_, {Choose(input, &open, 1), Choose(PathOf(L"fw.bin"), &save)});
  EXPECT_EQ(open.title, L"Select HEX file for input");
  EXPECT_EQ(open.filterEntries, (std::vector<std::wstring>{L"*.hex", L"All Files (*.*"}));
  EXPECT_EQ(open.selectedEntry, L"*.hex");
  EXPECT_EQ(open.listedFiles, std::vector<std::wstring>{L"fw.hex"});
  EXPECT_EQ(save.title, L"Specifiy BIN file for output");
  EXPECT_TRUE(save.filterEntries.empty() || save.filterEntries == std::vector<std::wstring>{L""});
  // Both centred across, with a third of the free height above them.
  for (const FileDialogSeen& dialog : {open, save}) {
    const LONG width = dialog.place.right - dialog.place.left;
    const LONG height = dialog.place.bottom - dialog.place.top;
    const LONG screenWidth = dialog.screen.right - dialog.screen.left;
    const LONG screenHeight = dialog.screen.bottom - dialog.screen.top;
    EXPECT_LE(std::abs(dialog.place.left - dialog.screen.left - (screenWidth - width) / 2), 1);
    EXPECT_LE(std::abs(dialog.place.top - dialog.screen.top - (screenHeight - height) / 3), 1);
  }

  MessageBoxSeen warning;
  ClickConvert(form_, {Cancel(&open), PressOk(&warning)});
  EXPECT_EQ(open.selectedEntry, L"All Files (*.*");
  std::sort(open.listedFiles.begin(), open.listedFiles.end());
  EXPECT_EQ(open.listedFiles, (std::vector<std::wstring>{L"fw.bin", L"fw.hex", L"notes.txt"}));
}

TEST_F(WindowTest, DroppedFileIsConvertedAsTheConfirmedInput) {
  const std::wstring input = WriteHexFile(L"fw.hex");
  FileDialogSeen save;
  {
    const SystemUser user({Choose(PathOf(L"fw.bin"), &save)});
    PostMessageW(form_.Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(DropOf({input})), 0);
    HandleMessagesUntil([this] { return IsWindowVisible(form_.lblComplete) != FALSE; }, 20s);
  }
  EXPECT_EQ(save.offeredFile, PathOf(L"fw.bin"));
  EXPECT_EQ(form_.OpenDialog1.FileName(), input);
  EXPECT_EQ(ReadBytes(PathOf(L"fw.bin")), ImageFile(kPlainImage, false));
  EXPECT_TRUE(IsWindowVisible(form_.lblComplete));
}

TEST_F(WindowTest, DroppingAnythingButOneFileDoesNothing) {
  const std::vector<std::vector<std::wstring>> drops = {
      {WriteHexFile(L"a.hex"), WriteHexFile(L"b.hex")},
      {folder_.path().wstring()},
      {},
  };
  for (const auto& files : drops) {
    SCOPED_TRACE(files.size());
    // Handled before the call returns, with any dialog it were to open.
    const SystemUser user({});
    SendMessageW(form_.Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(DropOf(files)), 0);
  }
  EXPECT_TRUE(form_.OpenDialog1.FileName().empty());
}

TEST(TopLevelHandler, ShowsAnExceptionLeavingAnEventHandlerAndGoesOn) {
  const std::pair<std::function<void()>, std::wstring> cases[] = {
      {[] { throw std::runtime_error("Disk full"); }, L"Disk full."},
      {[] { throw std::bad_alloc(); }, L"Out of memory."},
  };
  for (const auto& [fail, text] : cases) {
    SCOPED_TRACE(testing::PrintToString(text));
    MessageBoxSeen error;
    {
      const SystemUser user({PressOk(&error)});
      Application::RunHandler(fail);
    }
    ExpectBox(error, Application::Title(), text, LoadIconW(nullptr, IDI_ERROR));
  }
}

TEST(TopLevelHandler, ShowsAFixedTextForAnythingThatIsNoStdException) {
  MessageBoxSeen error;
  {
    const SystemUser user({PressOk(&error)});
    Application::RunHandler([] { throw 42; });
  }
  ExpectBox(error, Application::Title(), L"Unexpected error.", LoadIconW(nullptr, IDI_ERROR));
}

TEST_F(WindowTest, CurrentFolderIsTheSameAfterBothDialogs) {
  // Windows' open dialog may make the folder picked in it the current one
  // whatever its flags say; each dialog here does, as it is answered.
  const std::wstring input = WriteHexFile(L"stick\\fw.hex");
  const auto moving = [](std::wstring folder, SystemUser::Step step) -> SystemUser::Step {
    return [folder = std::move(folder), step = std::move(step)](HWND window) {
      SetCurrentDirectoryW(folder.c_str());
      return step(window);
    };
  };
  const std::filesystem::path before = std::filesystem::current_path();
  ClickConvert(form_, {moving(PathOf(L"stick"), Choose(input)),
                       moving(PathOf(L"stick"), Choose(PathOf(L"stick\\fw.bin")))});
  EXPECT_EQ(std::filesystem::current_path(), before);
  EXPECT_EQ(ReadBytes(PathOf(L"stick\\fw.bin")), ImageFile(kPlainImage, false));
}

TEST_F(WindowTest, RelativeStartUpNameIsTheFileInTheFolderItWasGivenIn) {
  const std::wstring input = WriteHexFile(L"fw.hex");
  std::filesystem::create_directory(folder_.path() / "elsewhere");
  FileDialogSeen save;
  {
    const SystemUser user({Choose(PathOf(L"fw.bin"), &save)});
    form_.ConvertFileOfArguments({L"fw.hex"});
    // The name must not depend on the folder that is current later.
    std::filesystem::current_path(folder_.path() / "elsewhere");
    HandleMessagesUntil([this] { return IsWindowVisible(form_.lblComplete) != FALSE; }, 20s);
  }
  EXPECT_EQ(form_.OpenDialog1.FileName(), input);
  EXPECT_EQ(save.offeredFile, PathOf(L"fw.bin"));
  EXPECT_EQ(ReadBytes(PathOf(L"fw.bin")), ImageFile(kPlainImage, false));
}

// Handles what is in the queue now, such as what the start-up posted; a box
// that it opens is answered before it returns.
void HandlePendingMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

TEST_F(WindowTest, StartUpFileThatCannotBeConvertedIsReportedBeforeAnyDialog) {
  // Also a folder, an empty name and a second file; then the window is as
  // before.
  std::filesystem::create_directory(folder_.path() / "firmware.hex");
  const std::pair<std::vector<std::wstring>, std::wstring> cases[] = {
      {{PathOf(L"missing.hex")}, L"File not found."},
      {{PathOf(L"gone\\fw.hex")}, L"Invalid filename (no such folder)."},
      {{PathOf(L"firmware.hex")}, L"File access denied (a folder, not a file)."},
      {{L""}, L"The name of the file to convert is empty."},
      {{WriteHexFile(L"a.hex"), WriteHexFile(L"b.hex")},
       L"Started on 2 files, the window converts none: it takes one file at a time. Start it on "
       L"each, or drop them onto it one by one."},
  };
  for (const auto& [arguments, text] : cases) {
    SCOPED_TRACE(testing::PrintToString(text));
    MessageBoxSeen error;
    {
      const SystemUser user({PressOk(&error)});
      form_.ConvertFileOfArguments(arguments);
      HandlePendingMessages();
    }
    ExpectBox(error, Application::Title(), text, LoadIconW(nullptr, IDI_ERROR));
    EXPECT_TRUE(form_.OpenDialog1.FileName().empty());
    EXPECT_TRUE(form_.SaveDialog1.FileName().empty());
  }
  Convert(WriteHexFile(L"fw.hex"), PathOf(L"fw.bin"));
  EXPECT_TRUE(IsWindowVisible(form_.lblComplete));
}

}  // namespace
