#pragma once

#include <windows.h>

#include <exception>
#include <string>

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
// is in front (the active window is none when it is not). Never throws: where
// the text cannot be made (memory has run out), the box says so in a fixed
// text.
void ShowException(const std::exception& error) noexcept;
// The same for an exception that is no std::exception.
void ShowUnknownException() noexcept;

// Runs an event handler, a window procedure's work or a system callback's.
// Whatever leaves it goes to the top-level handler at once: nothing may
// unwind through the system's frames that called it (64-bit Windows swallows
// such an exception or ends the process).
template <typename Handler>
void RunHandler(Handler&& handler) noexcept {
  try {
    handler();
  } catch (const std::exception& error) {
    ShowException(error);
  } catch (...) {
    ShowUnknownException();
  }
}

// Delivers one message as the program's loop does: the main window's keys
// go through the system's dialog manager, which moves the focus with Tab and
// the arrows and turns Enter and Space into presses of the focused button.
void Deliver(HWND mainWindow, MSG& message);

// Runs the message loop, delivering to the main window, until it closes;
// answers the exit code.
int Run();

}  // namespace Application
