#pragma once

#include <QFileDialog>
#include <QString>
#include <filesystem>

// The path the engine opens for a file name as the user chose it.
std::filesystem::path ToFilesystemPath(const QString& fileName);

// The platform's own file dialogs where the platform has them to offer
// (Windows, macOS); elsewhere Qt's widget dialog, which behaves the same on
// every desktop.
QFileDialog::Options PlatformDialogOptions();
