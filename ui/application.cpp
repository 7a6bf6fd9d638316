/*
 * Passes events on to Qt and turns a std::exception that escapes a handler into a modal error box,
 * captioned with the title formed from the program's file name.
 */
#include "application.h"

#include "message_boxes.h"
#include "window_rules.h"

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    ShowException(error);
    // Counts the event as handled, so the event loop carries on after the box is closed.
    return true;
  }
}

void Application::ShowException(const std::exception& error) {
  ShowError(Title(), QString::fromUtf8(error.what()) + '.');
}

QString Application::Title() { return TitleFromProgramFile(applicationFilePath()); }

QString TitleFromProgramFile(const QString& programFile) {
  return QString::fromStdU16String(quarvell::window::TitleFromProgramFile(
      programFile.toStdU16String(), [](std::u16string_view text) {
        // Qt's lower casing covers letters beyond ASCII.
        return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()))
            .toLower()
            .toStdU16String();
      }));
}
