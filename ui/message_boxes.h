#pragma once

#include <QString>

class QWidget;

// The warning that answers a cancelled file dialog: caption "Warning", the
// warning icon, the text and one OK button. Modal; returns when closed.
void ShowWarning(QWidget* parent, const QString& text);

// The box of the top-level handler: the critical icon, the text and one OK
// button, captioned as given, over the active window. Modal; returns when
// closed.
void ShowError(const QString& caption, const QString& text);
