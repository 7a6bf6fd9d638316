#include "application.h"

#include <QFileInfo>
#include <exception>

#include "message_boxes.h"

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    ShowError(Title(), QString::fromUtf8(error.what()) + '.');
    return true;
  }
}

QString Application::Title() { return TitleFromProgramFile(applicationFilePath()); }

QString TitleFromProgramFile(const QString& programFile) {
  const QString name = QFileInfo(programFile).fileName().section('.', 0, 0);
  return name.left(1) + name.mid(1).toLower();
}
