#include "main.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "application.h"
#include "placement.h"
#include "quarvell/file.h"
#include "resources.h"
#include "utf16.h"
#include "window_rules.h"

TForm1* Form1 = nullptr;

namespace {

using namespace std::chrono_literals;

constexpr wchar_t kWindowClass[] = L"TForm1";
constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr UINT kLayoutDpi = 96;
// The Convert button's control number, by which the dialog manager names the
// default button. Not IDOK: Enter elsewhere sends IDOK, and must not press it.
constexpr int kGoButtonId = 100;
// Posted to run the Convert command on the file the program was started on.
constexpr UINT kConvertGivenFile = WM_APP;
// Posted, once the window is activated, to ask for the output of a file that
// was dropped or given while another program kept the front.
constexpr UINT kConvertConfirmedInput = WM_APP + 1;
// Room on each side of a push button's label at 96 dpi: the frame (2 px),
// the focus rectangle (1 px) and 3 px between it and the label.
constexpr int kPushButtonPadding = 6;
// The client area at 96 dpi.
constexpr SIZE kClientSize = {367, 148};
// The glyph's images for the button's states: normal, hot, pressed,
// disabled, default and stylus hot.
constexpr std::array<int, 6> kGlyphOfState = {QUARVELL_GLYPH, QUARVELL_GLYPH,
                                              QUARVELL_GLYPH, QUARVELL_GLYPH_DISABLED,
                                              QUARVELL_GLYPH, QUARVELL_GLYPH};

int Scaled(int pixels, UINT dpi) { return MulDiv(pixels, static_cast<int>(dpi), kLayoutDpi); }

// Asks the system for the front; whether the window has it then.
bool ComeToTheFront(HWND window) {
  if (frontSeams.toFront) return frontSeams.toFront(window);
  SetForegroundWindow(window);
  return GetForegroundWindow() == window;
}

void Flash(const FLASHWINFO& flash) {
  if (frontSeams.flash) {
    frontSeams.flash(flash);
    return;
  }
  FLASHWINFO copy = flash;
  FlashWindowEx(&copy);
}

HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

// Once a process: the icons it loads are the class's for good.
void RegisterWindowClass(WNDPROC windowProc) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  if (GetClassInfoExW(Instance(), kWindowClass, &windowClass)) return;
  windowClass.lpfnWndProc = windowProc;
  windowClass.hInstance = Instance();
  // At the sizes of the program's dpi, drawn for them; LoadIconW would take
  // the system dpi's.
  LoadIconMetric(Instance(), MAKEINTRESOURCEW(QUARVELL_ICON), LIM_LARGE, &windowClass.hIcon);
  LoadIconMetric(Instance(), MAKEINTRESOURCEW(QUARVELL_ICON), LIM_SMALL, &windowClass.hIconSm);
  windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // the arrow
  windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  windowClass.lpszClassName = kWindowClass;
  RegisterClassExW(&windowClass);
}

HWND CreateForm(WNDPROC windowProc) {
  RegisterWindowClass(windowProc);
  return CreateWindowExW(0, kWindowClass, L"Quarvell", kWindowStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                         0, 0, nullptr, nullptr, Instance(), nullptr);
}

std::wstring FaceOf(HFONT font) {
  HDC context = GetDC(nullptr);
  const HGDIOBJ previous = SelectObject(context, font);
  std::array<wchar_t, LF_FACESIZE> face{};
  GetTextFaceW(context, static_cast<int>(face.size()), face.data());
  SelectObject(context, previous);
  ReleaseDC(nullptr, context);
  return face.data();
}

// "Microsoft Sans Serif", the TrueType face of the layout's metrics, which
// the system scales and smooths at any dpi; at 96 dpi, where it is drawn
// at its own size, the bitmap "MS Sans Serif" will do too. Where the system
// has neither, a font of about their width, so that the layout keeps its
// proportions; failing those, whatever the system gives for the name.
HFONT CreateWindowFont(int height, int weight, UINT dpi) {
  const auto create = [height, weight](const wchar_t* face) {
    return CreateFontW(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_SWISS, face);
  };
  std::vector<const wchar_t*> faces = {L"Microsoft Sans Serif"};
  if (dpi == kLayoutDpi) faces.push_back(L"MS Sans Serif");
  faces.insert(faces.end(), {L"Liberation Sans", L"Arimo", L"Arial", L"Tahoma"});
  for (const wchar_t* face : faces) {
    HFONT font = create(face);
    if (lstrcmpiW(FaceOf(font).c_str(), face) == 0) return font;
    DeleteObject(font);
  }
  return create(faces.front());
}

std::wstring TextOf(HWND control) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(
      GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
  return text;
}

// The width a control needs to show its text whole in its font.
// A push button's ideal size is its label's (glyph and text): the button
// needs room besides on each side for its frame and its focus rectangle, and
// a space between that and the label, so that the focus frame does not touch
// the text.
int NeededWidth(HWND control, UINT dpi) {
  std::array<wchar_t, 16> className{};
  GetClassNameW(control, className.data(), static_cast<int>(className.size()));
  if (lstrcmpiW(className.data(), L"Button") == 0) {
    SIZE ideal{};
    if (SendMessageW(control, BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&ideal)) == FALSE)
      return 0;
    const LONG_PTR type = GetWindowLongPtrW(control, GWL_STYLE) & BS_TYPEMASK;
    const bool push = type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
    return ideal.cx + (push ? 2 * Scaled(kPushButtonPadding, dpi) : 0);
  }
  return TextWidth(control);
}

bool IsFolder(std::u16string_view name) {
  const DWORD attributes = GetFileAttributesW(ToWide(name).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Only such a name is opened to ask what is wrong with it: an open of a
// pipe's name would connect to it.
bool IsMissingOrFolder(const std::wstring& name) {
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// The file to convert among names, by the rule both windows share.
std::wstring FileToConvert(const std::vector<std::wstring>& names) {
  std::vector<std::u16string> utf16;
  utf16.reserve(names.size());
  for (const std::wstring& name : names) utf16.push_back(ToUtf16(name));
  return ToWide(quarvell::window::FileToConvert(utf16, IsFolder));
}

// The absolute form of name, as the system resolves it against the current
// folder; name itself where the system cannot.
std::wstring Absolute(const std::wstring& name) {
  const std::filesystem::path full = quarvell::FullPath(name);
  return full.empty() ? name : full.native();
}

std::vector<std::wstring> DroppedFileNames(HDROP drop) {
  std::vector<std::wstring> names(DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0));
  for (UINT i = 0; i < names.size(); ++i) {
    names[i].resize(DragQueryFileW(drop, i, nullptr, 0) + 1);
    names[i].resize(DragQueryFileW(drop, i, names[i].data(), static_cast<UINT>(names[i].size())));
  }
  return names;
}

}  // namespace

int TextWidth(HWND control) {
  const std::wstring text = TextOf(control);
  HDC context = GetDC(control);
  const HGDIOBJ previous =
      SelectObject(context, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
  SIZE extent{};
  GetTextExtentPoint32W(context, text.c_str(), static_cast<int>(text.size()), &extent);
  SelectObject(context, previous);
  ReleaseDC(control, context);
  return extent.cx;
}

TForm1::TForm1()
    : handle_(CreateForm(WindowProc)),
      yellow_(CreateSolidBrush(RGB(255, 255, 0))),
      GoButton(CreateControl(L"Button", L"Convert", WS_TABSTOP | BS_PUSHBUTTON, kGoButtonId)),
      OpenDialog1(FileDialog::Kind::Open, L"Select HEX file for input",
                  {{L"*.hex", L"*.hex"}, {L"All Files (*.*", L"*.*"}}),
      SaveDialog1(FileDialog::Kind::Save, L"Specifiy BIN file for output"),
      Label1(CreateControl(L"Static",
                           L"Converts the Intel Hex-32 output from MPLAB ASM30/LINK30 into",
                           SS_LEFTNOWORDWRAP | SS_NOPREFIX)),
      Label2(CreateControl(L"Static", L"a binary file as expected by the Morvane and Tessik ",
                           SS_LEFTNOWORDWRAP | SS_NOPREFIX)),
      cbEncodeOutput(CreateControl(L"Button", L"Encode Output", WS_TABSTOP | BS_AUTOCHECKBOX)),
      lblComplete(
          CreateControl(L"Static", L"File Conversion Complete", SS_LEFTNOWORDWRAP | SS_NOPREFIX)),
      Timer1(2000ms, [this] { Timer1Timer(); }),
      Label3(CreateControl(L"Static", L"\u00a9 2026 Quarvell", SS_LEFTNOWORDWRAP | SS_NOPREFIX)) {
  for (HWND control : {Label1, Label2, Label3}) ShowWindow(control, SW_SHOWNA);
  ShowWindow(GoButton, SW_SHOWNA);
  ShowWindow(cbEncodeOutput, SW_SHOWNA);
  ScaleTo(GetDpiForWindow(handle_));
  DragAcceptFiles(handle_, TRUE);
  if (Application::MainWindow() == nullptr) Application::SetMainWindow(handle_);
  // From here on the window's messages reach the whole form.
  SetWindowLongPtrW(handle_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

TForm1::~TForm1() {
  if (Application::MainWindow() == handle_) Application::SetMainWindow(nullptr);
  DestroyWindow(handle_);
  DeleteObject(windowFont_);
  DeleteObject(bannerFont_);
  DeleteObject(yellow_);
  if (glyph_ != nullptr) ImageList_Destroy(glyph_);
}

// Hidden at first; the banner stays so until a conversion shows it.
HWND TForm1::CreateControl(const wchar_t* windowClass, const wchar_t* text, DWORD style,
                           int id) const {
  return CreateWindowExW(0, windowClass, text, WS_CHILD | style, 0, 0, 0, 0, handle_,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), Instance(), nullptr);
}

void TForm1::Show(int showCommand) {
  PlaceOnMonitor(handle_, MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), 2);
  ShowWindow(handle_, showCommand);
  UpdateWindow(handle_);
}

// Fonts, glyph and places for the monitor's dpi; the window keeps its
// top-left corner.
void TForm1::ScaleTo(UINT dpi) {
  const SIZE frame = ApplyDpi(dpi);
  SetWindowPos(handle_, nullptr, 0, 0, frame.cx, frame.cy,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Gives the controls the dpi's fonts, glyph and places, and answers the size
// the window then needs; the window itself is left as it is.
SIZE TForm1::ApplyDpi(UINT dpi) {
  dpi_ = dpi;
  SetFonts(dpi);
  SetGlyph(dpi);
  const SIZE client = LayOut(dpi);
  RECT frame = {0, 0, client.cx, client.cy};
  AdjustWindowRectExForDpi(&frame, kWindowStyle, FALSE, 0, dpi);
  return {frame.right - frame.left, frame.bottom - frame.top};
}

// The window size pending, at the current dpi, scaled to dpi: its client
// area scaled and the frame of that dpi around it, never smaller than the
// layout there. Applies that dpi's fonts, glyph and places.
SIZE TForm1::ScaledSize(SIZE pending, UINT dpi) {
  const UINT current = dpi_;
  RECT currentFrame = {0, 0, 0, 0};
  AdjustWindowRectExForDpi(&currentFrame, kWindowStyle, FALSE, 0, current);
  const int clientWidth = pending.cx - (currentFrame.right - currentFrame.left);
  const int clientHeight = pending.cy - (currentFrame.bottom - currentFrame.top);
  const auto scaled = [current, dpi](int pixels) {
    return MulDiv(pixels, static_cast<int>(dpi), static_cast<int>(current));
  };
  RECT frame = {0, 0, scaled(clientWidth), scaled(clientHeight)};
  AdjustWindowRectExForDpi(&frame, kWindowStyle, FALSE, 0, dpi);
  const SIZE needed = ApplyDpi(dpi);
  return {std::max<LONG>(frame.right - frame.left, needed.cx),
          std::max<LONG>(frame.bottom - frame.top, needed.cy)};
}

// On a monitor of another dpi: the size the window asked for (in
// WM_GETDPISCALEDSIZE) or, where the system did not ask, the one it scaled,
// at the place it suggests; never too small for the layout. Moved controls
// and new fonts draw nothing by themselves: everything is repainted.
void TForm1::MoveToDpi(UINT dpi, const RECT& suggested) {
  // Applied already when the system asked for the size first.
  const SIZE needed = dpi != dpi_ ? ApplyDpi(dpi) : SIZE{0, 0};
  const int width = std::max<int>(suggested.right - suggested.left, needed.cx);
  const int height = std::max<int>(suggested.bottom - suggested.top, needed.cy);
  SetWindowPos(handle_, nullptr, suggested.left, suggested.top, width, height,
               SWP_NOZORDER | SWP_NOACTIVATE);
  RedrawWindow(handle_, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

void TForm1::SetFonts(UINT dpi) {
  const HFONT oldWindowFont = windowFont_;
  const HFONT oldBannerFont = bannerFont_;
  windowFont_ = CreateWindowFont(-Scaled(11, dpi), FW_NORMAL, dpi);
  bannerFont_ = CreateWindowFont(-Scaled(16, dpi), FW_BOLD, dpi);
  for (HWND control : {GoButton, Label1, Label2, cbEncodeOutput, Label3}) {
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(windowFont_), FALSE);
  }
  SendMessageW(lblComplete, WM_SETFONT, reinterpret_cast<WPARAM>(bannerFont_), FALSE);
  DeleteObject(oldWindowFont);
  DeleteObject(oldBannerFont);
}

void TForm1::SetGlyph(UINT dpi) {
  const int size = Scaled(16, dpi);
  HIMAGELIST glyph = ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK,
                                      static_cast<int>(kGlyphOfState.size()), 0);
  for (const int image : kGlyphOfState) {
    auto* const icon = static_cast<HICON>(
        LoadImageW(Instance(), MAKEINTRESOURCEW(image), IMAGE_ICON, size, size, 0));
    ImageList_AddIcon(glyph, icon);
    DestroyIcon(icon);
  }
  BUTTON_IMAGELIST images{};
  images.himl = glyph;
  images.margin = {Scaled(2, dpi), 0, 0, 0};
  images.uAlign = BUTTON_IMAGELIST_ALIGN_LEFT;
  SendMessageW(GoButton, BCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(&images));
  if (glyph_ != nullptr) ImageList_Destroy(glyph_);
  glyph_ = glyph;
}

// Places the controls and answers the client size. A substitute font may
// draw wider than the layout was made for: a control then grows to show its
// text whole, and where that takes it past the window's edge the window
// grows too, keeping the layout's right margin.
SIZE TForm1::LayOut(UINT dpi) {
  struct Place {
    HWND control;
    RECT bounds;  // left, top, width, height at 96 dpi
  };
  const std::array<Place, 6> places = {{
      {Label1, {16, 12, 314, 13}},
      {Label2, {16, 28, 256, 13}},
      {GoButton, {140, 68, 75, 25}},
      {cbEncodeOutput, {20, 72, 97, 17}},
      {lblComplete, {16, 120, 205, 20}},
      {Label3, {280, 128, 78, 13}},
  }};
  int layoutEdge = 0;
  int edge = 0;
  for (const Place& place : places) {
    const int left = Scaled(place.bounds.left, dpi);
    const int width = Scaled(place.bounds.right, dpi);
    const int fitted = std::max(width, NeededWidth(place.control, dpi));
    MoveWindow(place.control, left, Scaled(place.bounds.top, dpi), fitted,
               Scaled(place.bounds.bottom, dpi), FALSE);
    layoutEdge = std::max(layoutEdge, left + width);
    edge = std::max(edge, left + fitted);
  }
  const int layoutWidth = Scaled(kClientSize.cx, dpi);
  const int width = edge > layoutWidth ? edge + layoutWidth - layoutEdge : layoutWidth;
  return {width, Scaled(kClientSize.cy, dpi)};
}

void TForm1::GoButtonClick() { quarvell::window::ConvertChosenInput(*this); }

bool TForm1::AskForInput() { return OpenDialog1.Execute(handle_); }

quarvell::window::ConfirmedInput TForm1::Input() {
  return {ToUtf16(OpenDialog1.FileName()), OpenDialog1.FileName()};
}

std::u16string TForm1::OutputName() const { return ToUtf16(SaveDialog1.FileName()); }

void TForm1::OfferOutputName(std::u16string_view name) { SaveDialog1.SetFileName(ToWide(name)); }

std::optional<std::filesystem::path> TForm1::AskForOutput() {
  if (!SaveDialog1.Execute(handle_)) return std::nullopt;
  return SaveDialog1.FileName();
}

bool TForm1::EncodeOutput() const {
  return SendMessageW(cbEncodeOutput, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void TForm1::ShowBanner() {
  ShowWindow(lblComplete, SW_SHOWNA);
  Timer1.SetEnabled(true);
}

void TForm1::ShowWarning(std::u16string_view text) {
  MessageBoxW(handle_, ToWide(text).c_str(), L"Warning", MB_OK | MB_ICONWARNING);
}

void TForm1::Timer1Timer() {
  ShowWindow(lblComplete, SW_HIDE);
  Timer1.SetEnabled(false);
}

// Names made absolute while the current folder is still the one they were
// given in. What the arguments cannot give is reported once the message
// loop runs, as the file is converted.
void TForm1::ConvertFileOfArguments(const std::vector<std::wstring>& arguments) {
  std::vector<std::u16string> names;
  names.reserve(arguments.size());
  for (const std::wstring& argument : arguments)
    names.push_back(ToUtf16(argument.empty() ? argument : Absolute(argument)));
  const quarvell::window::StartingFile starting = quarvell::window::FileOfArguments(names);
  givenFile_ = ToWide(starting.file);
  givenFault_ = starting.fault;
  if (!givenFile_.empty() || !givenFault_.empty()) PostMessageW(handle_, kConvertGivenFile, 0, 0);
}

// A fault of the arguments, a file that does not exist and a folder are
// reported before any dialog, in the engine's words.
void TForm1::ConvertGivenFile() {
  if (!givenFault_.empty()) throw std::runtime_error(std::exchange(givenFault_, {}));
  if (IsMissingOrFolder(givenFile_)) quarvell::CheckReadable(givenFile_);
  ConvertDroppedFile(std::move(givenFile_));
}

// A dropped file is taken as the confirmed input. The program it came from
// is in front: the window asks to be, so that the save dialog is the active
// window and takes the user's keys. Where the system refuses (it does, to a
// process that did not receive the last input), a dialog would open behind
// that program: the taskbar button flashes instead, and the dialog opens
// once the user activates the window.
void TForm1::ConvertDroppedFile(std::wstring fileName) {
  OpenDialog1.SetFileName(std::move(fileName));
  if (ComeToTheFront(handle_)) {
    quarvell::window::ConvertConfirmedInput(*this);
    return;
  }
  awaitingActivation_ = true;
  FLASHWINFO flash{};
  flash.cbSize = sizeof flash;
  flash.hwnd = handle_;
  flash.dwFlags = FLASHW_ALL | FLASHW_TIMERNOFG;
  Flash(flash);
}

LRESULT TForm1::ColourOfStatic(HWND control, HDC context) {
  if (control == lblComplete) {
    SetTextColor(context, RGB(0, 0, 0));
    SetBkColor(context, RGB(255, 255, 0));
    return reinterpret_cast<LRESULT>(yellow_);
  }
  if (control == Label3) {
    // Black, but in High Contrast the scheme's button text colour, which
    // stands out from its button face (black would vanish on black).
    HIGHCONTRASTW contrast{};
    contrast.cbSize = sizeof contrast;
    const bool highContrast =
        SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof contrast, &contrast, 0) != FALSE &&
        (contrast.dwFlags & HCF_HIGHCONTRASTON) != 0;
    SetTextColor(context, highContrast ? GetSysColor(COLOR_BTNTEXT) : RGB(0, 0, 0));
    SetBkColor(context, GetSysColor(COLOR_BTNFACE));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
  }
  return DefWindowProcW(handle_, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(context),
                        reinterpret_cast<LPARAM>(control));
}

// As in a dialog, a push button with the focus is the default one, drawn with
// the default button's frame; the window has no default button of its own.
// The dialog manager does the same when Tab moves the focus.
void TForm1::ShowDefaultButton() const {
  const LONG_PTR wanted = GetFocus() == GoButton ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
  if ((GetWindowLongPtrW(GoButton, GWL_STYLE) & BS_TYPEMASK) != wanted)
    SendMessageW(GoButton, BM_SETSTYLE, static_cast<WPARAM>(wanted), TRUE);
}

LRESULT TForm1::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      if (reinterpret_cast<HWND>(lParam) == GoButton && HIWORD(wParam) == BN_CLICKED) {
        Application::RunHandler([this] { GoButtonClick(); });
        return 0;
      }
      if (reinterpret_cast<HWND>(lParam) == cbEncodeOutput) ShowDefaultButton();
      break;
    case DM_GETDEFID:
      // The dialog manager asks for the default button when Enter is pressed
      // on a control that is not one: the focused Convert button is it, as in
      // a dialog; elsewhere there is none, and Enter presses nothing.
      return GetFocus() == GoButton ? MAKELRESULT(kGoButtonId, DC_HASDEFID) : 0;
    case WM_CTLCOLORSTATIC:
      return ColourOfStatic(reinterpret_cast<HWND>(lParam), reinterpret_cast<HDC>(wParam));
    case WM_DROPFILES: {
      auto* const drop = reinterpret_cast<HDROP>(wParam);
      std::wstring fileName;
      Application::RunHandler([&] { fileName = FileToConvert(DroppedFileNames(drop)); });
      DragFinish(drop);
      if (!fileName.empty())
        Application::RunHandler([&] { ConvertDroppedFile(std::move(fileName)); });
      return 0;
    }
    case kConvertGivenFile: Application::RunHandler([this] { ConvertGivenFile(); }); return 0;
    case kConvertConfirmedInput:
      Application::RunHandler([this] { quarvell::window::ConvertConfirmedInput(*this); });
      return 0;
    case WM_ACTIVATE:
      // Focus goes back to the control that had it, at first the button.
      if (LOWORD(wParam) == WA_INACTIVE) {
        if (HWND focus = GetFocus(); focus != nullptr && IsChild(handle_, focus))
          lastFocus_ = focus;
      } else {
        SetFocus(lastFocus_ != nullptr ? lastFocus_ : GoButton);
        ShowDefaultButton();
        if (std::exchange(awaitingActivation_, false))
          PostMessageW(handle_, kConvertConfirmedInput, 0, 0);
      }
      return 0;
    case WM_GETDPISCALEDSIZE: {
      // Asked before a move to a monitor of another dpi, with the size the
      // window is to have: that size scaled, which the system then suggests
      // in WM_DPICHANGED.
      auto* const size = reinterpret_cast<SIZE*>(lParam);
      *size = ScaledSize(*size, static_cast<UINT>(wParam));
      return TRUE;
    }
    case WM_DPICHANGED: MoveToDpi(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam)); return 0;
    case WM_DESTROY:
      if (this == Form1) PostQuitMessage(0);
      return 0;
    default: break;
  }
  return DefWindowProcW(handle_, message, wParam, lParam);
}

// Nothing that a message's handling throws reaches the system's frames; the
// message then counts as handled.
LRESULT CALLBACK TForm1::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* form = reinterpret_cast<TForm1*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (form == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  LRESULT result = 0;
  Application::RunHandler([&] { result = form->HandleMessage(message, wParam, lParam); });
  return result;
}
