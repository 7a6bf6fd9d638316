#include <QFile>

#include "platform.h"

std::filesystem::path ToFilesystemPath(const QString& fileName) {
  // The file system's own byte encoding, as QFile would open the name.
  return QFile::encodeName(fileName).toStdString();
}
