/*
 * Hands the name over as wide characters, the native form of Windows paths, so no narrow code page
 * can lose letters.
 */
#include "platform.h"

std::filesystem::path ToFilesystemPath(const QString& fileName) { return fileName.toStdWString(); }
