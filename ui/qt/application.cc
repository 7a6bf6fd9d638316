#include "application.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QIcon>
#include <QMessageBox>
#include <QSettings>
#include <QSpacerItem>
#include <QStyle>
#include <csignal>

#include "window_rules.h"

namespace {

// The program keeps no state from one run to the next, but Qt's own file
// dialog reads the user's settings as it is created and writes its history
// and view back as it is destroyed, with no way to turn either off. The
// settings files are looked for in a folder of the program's resources
// instead: it reads as empty and nothing can be created in it, so nothing is
// read and nothing is written.
void KeepNoSettings() {
  for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope})
    QSettings::setPath(QSettings::NativeFormat, scope, QStringLiteral(":/no-settings"));
}

// Qt makes a message box only a little wider than its caption, too narrow for
// a frame that draws the program's icon and its buttons beside the caption,
// which is then cut. A strut across the box keeps room for all of them, with
// the caption drawn up to half as wide again as Qt measures it.
void MakeRoomForCaption(QMessageBox& box) {
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (grid == nullptr) return;
  const QFontMetrics captionFont(QApplication::font("QMdiSubWindowTitleBar"));
  const int frameButton = box.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &box);
  const int width = captionFont.horizontalAdvance(box.windowTitle()) * 3 / 2 + 4 * frameButton;
  grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Fixed), grid->rowCount(),
                0, 1, grid->columnCount());
}

QWidget* mainWindow = nullptr;

}  // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
  KeepNoSettings();
  // A file-size limit (ulimit -f) then fails the write as a full disk does,
  // and the partial image is cleaned up, rather than the program being ended
  // in the middle of the write.
  std::signal(SIGXFSZ, SIG_IGN);
  // Every window's frame, the boxes' too, shows the program's icon.
  setWindowIcon(QIcon(QStringLiteral(":/icons/quarvell.ico")));
}

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    ShowException(error);
    return true;
  }
}

QWidget* Application::MainWindow() { return mainWindow; }

void Application::SetMainWindow(QWidget* window) { mainWindow = window; }

void Application::ShowException(const std::exception& error) {
  const QString text = QString::fromUtf8(quarvell::window::ErrorBoxText(error));
  // Owned by the main window, as the warnings are: over it wherever it was
  // moved, even when no window is active after a file dialog closed.
  QMessageBox box(QMessageBox::Critical, Title(), text, QMessageBox::Ok, mainWindow);
  MakeRoomForCaption(box);
  box.exec();
}

QString Application::Title() { return TitleFromProgramFile(applicationFilePath()); }

QString TitleFromProgramFile(const QString& programFile) {
  return QString::fromStdU16String(quarvell::window::TitleFromProgramFile(
      programFile.toStdU16String(), [](std::u16string_view text) {
        return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()))
            .toLower()
            .toStdU16String();
      }));
}
