/*
 * Builds each box on the stack and runs it with exec, so the caller waits until the user closes
 * it.
 */
#include "message_boxes.h"

#include <QApplication>
#include <QMessageBox>

void ShowWarning(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Warning, QStringLiteral("Warning"), text, QMessageBox::Ok, parent);
  box.exec();
}

void ShowError(const QString& caption, const QString& text) {
  // With no active window the parent is null and the box stands alone.
  QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok,
                  QApplication::activeWindow());
  box.exec();
}
