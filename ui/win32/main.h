#pragma once

#include <windows.h>
#include <commctrl.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion_flow.h"
#include "file_dialog.h"
#include "interval_timer.h"

// Some names and texts here look like slips and are not: TForm1, Form1,
// Label1, Timer1Timer, GoButtonClick, "Specifiy BIN file for output" and the
// unclosed "All Files (*.*" are the product's own, as its users and their
// scripts and screenshots know them. They are kept on purpose; do not
// "correct" them.

// The width of a control's text in the control's font, as the layout
// measures it: what a label needs to show its text whole.
int TextWidth(HWND control);

// The main window: the description, the Convert button, the Encode Output
// box and the banner that reports a finished conversion for two seconds.
// Created hidden; laid out for 96 pixels per inch and scaled to the dpi of
// the monitor it is on. The Convert command's flow is the one both windows
// share; the form gives it the dialogs, boxes and banner.
class TForm1 : private quarvell::window::ConversionWindow {
 public:
  TForm1();
  ~TForm1();
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  // Shows the window at the centre of the screen.
  void Show(int showCommand = SW_SHOWNORMAL);
  HWND Handle() const { return handle_; }

  // The Convert command: asks for the input and the output and converts.
  void GoButtonClick();
  // Hides the banner when its two seconds are up.
  void Timer1Timer();
  // Once the message loop runs, converts the file that the program was
  // started on as a dropped one: arguments are the program's, less its own
  // name.
  void ConvertFileOfArguments(const std::vector<std::wstring>& arguments);

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  HWND CreateControl(const wchar_t* windowClass, const wchar_t* text, DWORD style,
                     int id = 0) const;
  void ShowDefaultButton() const;
  void ScaleTo(UINT dpi);
  SIZE ApplyDpi(UINT dpi);
  SIZE ScaledSize(SIZE pending, UINT dpi);
  void MoveToDpi(UINT dpi, const RECT& suggested);
  void SetFonts(UINT dpi);
  void SetGlyph(UINT dpi);
  SIZE LayOut(UINT dpi);
  void ConvertGivenFile();
  void ConvertDroppedFile(std::wstring fileName);
  LRESULT ColourOfStatic(HWND control, HDC context);

  bool AskForInput() override;
  quarvell::window::ConfirmedInput Input() override;
  std::u16string OutputName() const override;
  void OfferOutputName(std::u16string_view name) override;
  std::optional<std::filesystem::path> AskForOutput() override;
  bool EncodeOutput() const override;
  void ShowBanner() override;
  void ShowWarning(std::u16string_view text) override;

  // Created first: the controls below are its children.
  HWND handle_;
  HFONT windowFont_ = nullptr;
  HFONT bannerFont_ = nullptr;
  HIMAGELIST glyph_ = nullptr;
  HBRUSH yellow_;
  HWND lastFocus_ = nullptr;
  UINT dpi_ = 0;  // of the fonts, glyph and places
  std::wstring givenFile_;
  std::string givenFault_;  // what the arguments give in its place
  // A dropped or given input waits for the window's activation to ask for
  // its output.
  bool awaitingActivation_ = false;

 public:
  HWND const GoButton;
  FileDialog OpenDialog1;
  FileDialog SaveDialog1;
  HWND const Label1;
  HWND const Label2;
  HWND const cbEncodeOutput;
  HWND const lblComplete;
  IntervalTimer Timer1;
  HWND const Label3;
};

// The main window, created at start-up; closing it ends the program.
extern TForm1* Form1;

// Seams through which tests have the system refuse the window the front,
// as Windows does after a drop from another program and wine never does.
// Empty, as outside the tests, each leaves the system's own behaviour.
struct FrontSeams {
  // Asks for the front in place of SetForegroundWindow; whether the window
  // has it then.
  std::function<bool(HWND window)> toFront;
  // Flashes the taskbar button in place of FlashWindowEx.
  std::function<void(const FLASHWINFO& flash)> flash;
};
inline FrontSeams frontSeams;
