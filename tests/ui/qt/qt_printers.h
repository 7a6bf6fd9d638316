#pragma once

#include <QString>
#include <ostream>

// Lets the test framework print Qt's strings, and lists of them, as text.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}
