#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "closed_pipe-posix.h"
#include "qt_printers.h"
#include "test_files.h"

// The window's program started as a file manager starts it, by its
// arguments: what it shows first is told by the probe that the program is
// started with, which writes the windows shown once the start is done.

namespace {

constexpr const char* kSaveDialogTitle = "Specifiy BIN file for output";

class StartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    for (const char* name : {"fw.hex", "other.hex"}) {
      QFile file(dir.filePath(QString::fromLatin1(name)));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(":0400000000010200F9\r\n:00000001FF\r\n");
    }
  }

  // The lines the probe wrote, one for each window shown, in sorted order.
  QStringList WindowsShownAfterStartingOn(const QStringList& arguments) {
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(QUARVELL_START_PROBE));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(dir.path());
    program.start(QStringLiteral(QUARVELL_WINDOW_PATH), arguments);
    // A bound for a hang only; the probe ends the program as soon as it has
    // written.
    if (!program.waitForFinished(30000)) {
      program.kill();
      program.waitForFinished();
      ADD_FAILURE() << "the program did not end: " << program.readAllStandardError().toStdString();
      return {};
    }
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    QStringList shown =
        QString::fromUtf8(program.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    shown.sort();
    return shown;
  }

  QTemporaryDir dir;
};

// A name relative to the working folder, as a shell passes it.
TEST_F(StartTest, OnOneFileShowsTheWindowThenTheSaveDialogProposingItsImage) {
  const QStringList shown = WindowsShownAfterStartingOn({QStringLiteral("fw.hex")});
  EXPECT_EQ(shown, (QStringList{QStringLiteral("QFileDialog ") + kSaveDialogTitle + ": " +
                                    QDir(dir.path()).filePath(QStringLiteral("fw.bin")),
                                QStringLiteral("TForm1 Quarvell")}));
}

TEST_F(StartTest, OnNoFileShowsTheWindowAlone) {
  EXPECT_EQ(WindowsShownAfterStartingOn({}), QStringList{QStringLiteral("TForm1 Quarvell")});
}

// Qt's options are taken only before "--": "-reverse" is a file name, and
// one that does not exist, like a missing file, is reported before a dialog;
// so are a folder, an empty name and a second file.
TEST_F(StartTest, OnAFileThatCannotBeConvertedShowsTheErrorAndNoDialog) {
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
  const QStringList cases[] = {
      {QStringLiteral("missing.hex")},
      {QStringLiteral("-reverse")},
      {QStringLiteral("folder")},
      {QString()},
      {QStringLiteral("fw.hex"), QStringLiteral("other.hex")},
  };
  for (const QStringList& arguments : cases) {
    EXPECT_EQ(
        WindowsShownAfterStartingOn(arguments),
        (QStringList{QStringLiteral("QMessageBox Quarvell"), QStringLiteral("TForm1 Quarvell")}))
        << arguments.join(' ').toStdString();
  }
}

// --version and --help are answered on standard output, and when that
// cannot be written (a full disk, or a pipe that nobody reads any more, with
// SIGPIPE ignored as some build tools start their steps) the program says
// so and fails.
TEST_F(StartTest, VersionAndHelpThatCannotBeWrittenAreAnError) {
  const std::string err = QFile::encodeName(dir.filePath(QStringLiteral("err.txt"))).toStdString();
  const std::string fullDisk =
      std::string("Quarvell: standard output: ") + std::strerror(ENOSPC) + "\n";
  const std::string closedPipe =
      std::string("Quarvell: standard output: ") + std::strerror(EPIPE) + "\n";
  for (const char* argument : {"--version", "--help"}) {
    SCOPED_TRACE(argument);
    // As the program is run: no display, no platform to fall back on.
    const std::string line = "exec env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" +
                             std::string(QUARVELL_WINDOW_PATH) + "' " + argument + " 2>'" + err +
                             "'";
    const int full = std::system((line + " >/dev/full").c_str());
    EXPECT_TRUE(WIFEXITED(full));
    EXPECT_EQ(WEXITSTATUS(full), 1);
    EXPECT_EQ(quarvell::testing::ReadFile(err), fullDisk);
    const int closed = quarvell::testing::StatusWithClosedPipe(line, true);
    EXPECT_TRUE(WIFEXITED(closed));
    EXPECT_EQ(WEXITSTATUS(closed), 1);
    EXPECT_EQ(quarvell::testing::ReadFile(err), closedPipe);
  }
}

}  // namespace
