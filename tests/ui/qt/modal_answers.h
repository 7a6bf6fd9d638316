#pragma once

#include <QIcon>
#include <QMessageBox>
#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <functional>
#include <vector>

class QFileDialog;
class QWidget;

// Answers the modal windows that the code under test opens, one step for
// each window in the order they open, once the window is the active modal
// one. A window beyond the steps fails the test and is closed, so that no
// test hangs on it.
class ModalAnswers : public QObject {
 public:
  using Step = std::function<void(QWidget*)>;

  explicit ModalAnswers(std::vector<Step> steps);
  ~ModalAnswers() override;

  bool AllAnswered() const { return next_ == steps_.size(); }

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Answer(QWidget* window);

  std::vector<Step> steps_;
  std::size_t next_ = 0;
};

// What a file dialog showed when it opened.
struct FileDialogSeen {
  QString title;
  QString offeredFile;  // full path; empty when the name field was empty
  QStringList filterEntries;
  QString selectedEntry;
  QStringList shownPatterns;  // the patterns of the selected entry
  QRect place;
  QRect screen;
};

// What a message box showed.
struct MessageBoxSeen {
  QString caption;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QStringList buttons;
  QWidget* owner = nullptr;
  QIcon frameIcon;
  int width = 0;
};

// Chooses fileName, in place of what the dialog offered, and presses Open or
// Save, as a user would.
// filterEntry, when given, is selected first.
ModalAnswers::Step Choose(const QString& fileName, FileDialogSeen* seen = nullptr,
                          int filterEntry = -1);
// Presses Open or Save on the name the dialog offers.
ModalAnswers::Step Confirm(FileDialogSeen* seen = nullptr);
ModalAnswers::Step Cancel(FileDialogSeen* seen = nullptr);
// Reads the box and presses its OK button.
ModalAnswers::Step PressOk(MessageBoxSeen* seen);

// Expects the box that seen read to show caption, text and icon, and one OK
// button.
void ExpectBox(const MessageBoxSeen& seen, const QString& caption, const QString& text,
               QMessageBox::Icon icon);
