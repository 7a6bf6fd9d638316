#pragma once

#include <QApplication>
#include <QString>

// The application object. Its top-level handler shows an exception that
// leaves any event handler in the error box; the event loop then goes on.
class Application : public QApplication {
 public:
  Application(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;

  // The caption of the error box, formed from the running program's file.
  static QString Title();
};

// The program file's name without its folder, cut at its first full stop,
// every letter after the first in lower case: "/opt/QUARVELL.EXE" gives
// "Quarvell".
QString TitleFromProgramFile(const QString& programFile);
