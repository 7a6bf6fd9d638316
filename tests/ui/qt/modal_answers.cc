/*
 * Answers modal windows from inside their own event loops, so that a test can call code that
 * blocks until a dialog closes. ModalAnswers filters the application's events, and for a modal
 * window that shows it queues a call to Answer, which runs the next step. The steps made by
 * Choose, Confirm, Cancel and PressOk note what the window shows, then work its controls. A step
 * has to end with its window closed, or the code under test stays blocked.
 */
#include "modal_answers.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

#include "qt_printers.h"

ModalAnswers::ModalAnswers(std::vector<Step> steps) : steps_(std::move(steps)) {
  qApp->installEventFilter(this);
}

ModalAnswers::~ModalAnswers() { qApp->removeEventFilter(this); }

bool ModalAnswers::eventFilter(QObject* watched, QEvent* event) {
  auto* window = qobject_cast<QWidget*>(watched);
  if (event->type() == QEvent::Show && window != nullptr && window->isWindow() &&
      window->isModal()) {
    // Answered from the window's own event loop, once it runs.
    QMetaObject::invokeMethod(
        this, [this, window = QPointer<QWidget>(window)] { Answer(window); }, Qt::QueuedConnection);
  }
  // The filter just watches: false lets the event go on to its receiver.
  return false;
}

void ModalAnswers::Answer(QWidget* window) {
  // The QPointer is null when the window was destroyed before the queued call ran, and a window
  // hidden meanwhile uses up no step.
  if (window == nullptr || !window->isVisible()) return;
  EXPECT_EQ(QApplication::activeModalWidget(), window);
  if (next_ < steps_.size()) {
    // The index moves on before the step runs, so a modal window that opens during the step gets
    // the following one.
    steps_[next_++](window);
    return;
  }
  ADD_FAILURE() << "unexpected window \"" << window->windowTitle().toStdString() << "\"";
  if (auto* dialog = qobject_cast<QDialog*>(window)) {
    dialog->reject();  // even a box without an Escape button
  } else {
    window->close();
  }
}

namespace {

QFileDialog* AsFileDialog(QWidget* window) {
  auto* dialog = qobject_cast<QFileDialog*>(window);
  EXPECT_NE(dialog, nullptr) << "expected a file dialog, got \""
                             << window->windowTitle().toStdString() << "\"";
  return dialog;
}

QLineEdit* FileNameField(QFileDialog* dialog) {
  // The name Qt's own file dialog gives this field; a native dialog has no such child. The other
  // lookups by name rest on the same.
  return dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

FileDialogSeen Look(QFileDialog* dialog) {
  FileDialogSeen seen;
  seen.title = dialog->windowTitle();
  const QString name = FileNameField(dialog)->text();
  // filePath leaves an absolute name as it is and puts the dialog's folder before a relative one.
  if (!name.isEmpty()) seen.offeredFile = QDir(dialog->directory()).filePath(name);
  const auto* entries = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
  for (int i = 0; i < entries->count(); ++i) seen.filterEntries << entries->itemText(i);
  seen.selectedEntry = entries->currentText();
  seen.shownPatterns = dialog->findChild<QFileSystemModel*>()->nameFilters();
  seen.place = dialog->frameGeometry();
  seen.screen = dialog->screen()->geometry();
  return seen;
}

// Presses Open or Save, failing the test when the dialog stays open.
void PressConfirm(QFileDialog* dialog) {
  const auto confirm = dialog->acceptMode() == QFileDialog::AcceptOpen ? QDialogButtonBox::Open
                                                                       : QDialogButtonBox::Save;
  dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(confirm)->click();
  // A dialog that refuses the name stays visible and would keep its caller waiting, so it is
  // rejected.
  if (dialog->isVisible()) {
    ADD_FAILURE() << "the dialog did not take " << FileNameField(dialog)->text().toStdString();
    dialog->reject();
  }
}

// The file dialog that window is, looked at into seen when given; any other
// window is closed, and nullptr answered.
QFileDialog* SeenDialog(QWidget* window, FileDialogSeen* seen) {
  QFileDialog* dialog = AsFileDialog(window);
  if (dialog == nullptr) {
    window->close();
    return nullptr;
  }
  if (seen != nullptr) *seen = Look(dialog);
  return dialog;
}

}  // namespace

ModalAnswers::Step Choose(const QString& fileName, FileDialogSeen* seen, int filterEntry) {
  // The step keeps a copy of the pointer seen, so what it points to must live until the step has
  // run.
  return [=](QWidget* window) {
    QFileDialog* dialog = SeenDialog(window, seen);
    if (dialog == nullptr) return;
    if (filterEntry >= 0) {
      auto* entries = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
      entries->setCurrentIndex(filterEntry);
      // setCurrentIndex does not emit activated, which stands for a choice by the user, so it is
      // emitted by hand.
      emit entries->activated(filterEntry);
    }
    // Selected, which clears the list's selection as typing does, and typed
    // whole: the dialog cuts a name whose folder is missing.
    dialog->selectFile(fileName);
    FileNameField(dialog)->setText(fileName);
    PressConfirm(dialog);
  };
}

ModalAnswers::Step Confirm(FileDialogSeen* seen) {
  return [=](QWidget* window) {
    QFileDialog* dialog = SeenDialog(window, seen);
    if (dialog == nullptr) return;
    PressConfirm(dialog);
  };
}

ModalAnswers::Step Cancel(FileDialogSeen* seen) {
  return [=](QWidget* window) {
    QFileDialog* dialog = AsFileDialog(window);
    if (dialog != nullptr && seen != nullptr) *seen = Look(dialog);
    window->close();
  };
}

// seen must not be null here, unlike in the file dialog steps. Button texts are added to those
// already in it, so a box meant for ExpectBox needs a fresh MessageBoxSeen.
ModalAnswers::Step PressOk(MessageBoxSeen* seen) {
  return [=](QWidget* window) {
    auto* box = qobject_cast<QMessageBox*>(window);
    EXPECT_NE(box, nullptr) << "expected a message box, got \""
                            << window->windowTitle().toStdString() << "\"";
    if (box == nullptr) {
      window->close();
      return;
    }
    seen->caption = box->windowTitle();
    seen->text = box->text();
    seen->icon = box->icon();
    for (const QAbstractButton* button : box->buttons()) seen->buttons << button->text();
    seen->owner = box->parentWidget();
    seen->frameIcon = box->windowIcon();
    seen->width = box->width();
    QAbstractButton* ok = box->button(QMessageBox::Ok);
    EXPECT_NE(ok, nullptr) << "no OK button in \"" << seen->text.toStdString() << "\"";
    if (ok == nullptr) {
      box->reject();
      return;
    }
    ok->click();
  };
}

// The owner, the frame's icon and the width are not compared; tests that need them check them on
// their own.
void ExpectBox(const MessageBoxSeen& seen, const QString& caption, const QString& text,
               QMessageBox::Icon icon) {
  EXPECT_EQ(seen.caption, caption);
  EXPECT_EQ(seen.text, text);
  EXPECT_EQ(seen.icon, icon);
  EXPECT_EQ(seen.buttons, QStringList{"OK"});
}
