#include "application.h"

#include <QFileInfo>
#include <QMessageBox>

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    ShowException(error);
    return true;
  }
}

void Application::ShowException(const std::exception& error) {
  QMessageBox::critical(activeWindow(), Title(), QString::fromUtf8(error.what()) + '.');
}

QString Application::Title() { return TitleFromProgramFile(applicationFilePath()); }

QString TitleFromProgramFile(const QString& programFile) {
  const QString name = QFileInfo(programFile).fileName().section('.', 0, 0);
  return name.left(1) + name.mid(1).toLower();
}
