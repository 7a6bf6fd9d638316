// Loaded into the window's own program (LD_PRELOAD) by the start-up tests:
// once the program has started and done what its start asks, it writes the
// windows that are shown, one line each, on standard output, and ends the
// program. The program itself is the one users run, unchanged.
#include <unistd.h>

#include <QApplication>
#include <QFileDialog>
#include <QMetaObject>
#include <QWidget>
#include <cstdio>

namespace {

// "TForm1 Quarvell", or for a file dialog its title and the file it offers.
void WriteShownWindows() {
  for (const QWidget* window : QApplication::topLevelWidgets()) {
    if (!window->isVisible()) continue;
    QString line = QString::fromLatin1(window->metaObject()->className());
    line += ' ' + window->windowTitle();
    if (const auto* dialog = qobject_cast<const QFileDialog*>(window)) {
      const QStringList offered = dialog->selectedFiles();
      line += QStringLiteral(": ") + (offered.isEmpty() ? QString() : offered.first());
    }
    std::printf("%s\n", line.toUtf8().constData());
  }
  std::fflush(stdout);
  // Whatever is open, modal or not: the tests only read what was shown.
  _exit(0);
}

// Called as the application object is made, before the program shows its
// window. The call queued here runs once the program's event loop starts and
// queues the report behind what the start-up queued meanwhile, so that the
// report sees the dialog that the start opens, from within the dialog's own
// loop, or sees that none opened.
void QueueReport() {
  QMetaObject::invokeMethod(
      qApp, [] { QMetaObject::invokeMethod(qApp, WriteShownWindows, Qt::QueuedConnection); },
      Qt::QueuedConnection);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(QueueReport)
