#pragma once

#include <windows.h>

#include <exception>
#include <string>

class TForm1;

// The application object's duties: the title, the top-level handler for
// exceptions that leave event handlers, and the message loop.
namespace Application {

// The running program file's name by the title rule: "QUARVELL.EXE" gives
// "Quarvell".
std::wstring Title();

// The program's main window: the first form made, until it goes.
HWND MainWindow();
void SetMainWindow(HWND window);

// The top-level handler: the error's text with a full stop, in a modal box
// with the stop icon and one OK button, captioned with Title(). The main
// window owns it, so that it stays over the window whether or not the program
// is in front (the active window is none when it is not).
void ShowException(const std::exception& error);

// Runs an event handler. An exception leaving it goes to the top-level
// handler at once: it must not unwind through the system's frames that
// called the window procedure.
template <typename Handler>
void RunHandler(Handler&& handler) {
  try {
    handler();
  } catch (const std::exception& error) {
    ShowException(error);
  }
}

// Delivers one message as the program's loop does: the main window's keys
// go through the system's dialog manager, which moves the focus with Tab and
// the arrows and turns Enter and Space into presses of the focused button.
void Deliver(HWND mainWindow, MSG& message);

// Runs the message loop until the main window closes; answers the exit code.
int Run(TForm1& mainForm);

}  // namespace Application
