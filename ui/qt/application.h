#pragma once

#include <QApplication>
#include <QString>
#include <exception>
#include <utility>

class QWidget;

// The application object, with the top-level handler for exceptions that
// leave event handlers: the error's text is shown in the error box and the
// event loop goes on.
class Application : public QApplication {
 public:
  Application(int& argc, char** argv);

  // Catches an exception that leaves the handler of the event delivered.
  bool notify(QObject* receiver, QEvent* event) override;

  // The program's main window: the first form made, until it goes.
  static QWidget* MainWindow();
  static void SetMainWindow(QWidget* window);

  // The top-level handler: the error's text with a full stop, in a modal box
  // owned by the main window, with the critical icon and one OK button,
  // captioned with Title().
  static void ShowException(const std::exception& error);

  // The running program file's name as TitleFromProgramFile forms it.
  static QString Title();
};

// The program file's name without its folder, cut at its first full stop,
// every letter after the first in lower case: "/opt/QUARVELL.EXE" gives
// "Quarvell".
QString TitleFromProgramFile(const QString& programFile);

// Wraps a handler that Qt's signal code calls, so that an exception leaving
// it goes to the top-level handler at once. Qt's own frames are built
// without exception support: unwinding through them would skip their
// clean-up and leave the signal machinery with dangling state.
template <typename Handler>
auto ReportingExceptions(Handler handler) {
  return [handler = std::move(handler)] {
    try {
      handler();
    } catch (const std::exception& error) {
      Application::ShowException(error);
    }
  };
}
