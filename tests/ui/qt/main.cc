#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>
#include <cstdio>

#include "application.h"

// The tests need the program's own application object, for its top-level
// handler; listing them needs no display at all. They run with a home folder
// of their own, where the configuration, data and cache folders default to,
// so that nothing they do can reach the user's, and a runtime folder in it,
// where Qt would otherwise make /tmp/runtime-USER for a session without one.
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  const QTemporaryDir home;
  if (!home.isValid()) {
    std::fprintf(stderr, "no home folder for the tests: %s\n", qPrintable(home.errorString()));
    return 1;
  }
  qputenv("HOME", QFile::encodeName(home.path()));
  for (const char* folder :
       {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
    qunsetenv(folder);
  // Only its owner may use it, as Qt requires.
  const QString runtime = QDir(home.path()).filePath(QStringLiteral("runtime"));
  if (!QDir().mkdir(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
    std::fprintf(stderr, "no runtime folder for the tests: %s\n", qPrintable(runtime));
    return 1;
  }
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
  Application application(argc, argv);
  return RUN_ALL_TESTS();
}
