#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "cli.h"
#include "dll_search.h"
#include "names.h"

namespace {

// A console shows the names only as UTF-16; a file or a pipe gets the UTF-8
// bytes, as on every other system.
bool WriteText(DWORD whichHandle, const std::string& utf8) {
  if (utf8.empty()) return true;
  const HANDLE handle = ::GetStdHandle(whichHandle);
  const int size = static_cast<int>(utf8.size());
  DWORD mode = 0;
  DWORD written = 0;
  if (::GetConsoleMode(handle, &mode)) {
    std::wstring text(
        static_cast<std::size_t>(::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0)),
        L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, text.data(),
                          static_cast<int>(text.size()));
    return ::WriteConsoleW(handle, text.data(), static_cast<DWORD>(text.size()), &written,
                           nullptr) &&
           written == text.size();
  }
  return ::WriteFile(handle, utf8.data(), static_cast<DWORD>(size), &written, nullptr) &&
         written == utf8.size();
}

int Main(int argc, wchar_t** argv) {
  const std::vector<std::filesystem::path> args(argv + 1, argv + argc);
  std::ostringstream out;
  std::ostringstream err;
  int code = quarvell::RunCli(args, out, err, quarvell::StandardOutputIsTerminal());
  if (!WriteText(STD_OUTPUT_HANDLE, out.str())) {
    err << quarvell::StandardOutputFailure();
    code = quarvell::kExitIoError;
  }
  WriteText(STD_ERROR_HANDLE, err.str());
  return code;
}

// Written without allocating: what reaches the entry point may be a lack of
// memory. A console gets UTF-16 as WriteText gives it, a piece at a time,
// each piece ending between two UTF-8 sequences.
void WriteError(const char* text) {
  const HANDLE handle = ::GetStdHandle(STD_ERROR_HANDLE);
  std::size_t size = std::strlen(text);
  DWORD mode = 0;
  DWORD written = 0;
  if (!::GetConsoleMode(handle, &mode)) {
    ::WriteFile(handle, text, static_cast<DWORD>(size), &written, nullptr);
    return;
  }
  wchar_t wide[256];
  while (size > 0) {
    std::size_t piece = std::min(size, std::size(wide));
    while (piece < size && piece > 1 && (static_cast<unsigned char>(text[piece]) & 0xC0) == 0x80)
      --piece;
    const int units = ::MultiByteToWideChar(CP_UTF8, 0, text, static_cast<int>(piece), wide,
                                            static_cast<int>(std::size(wide)));
    ::WriteConsoleW(handle, wide, static_cast<DWORD>(units), &written, nullptr);
    text += piece;
    size -= piece;
  }
}

}  // namespace

// The wide command line: main's narrow arguments come in the ANSI code page,
// which cannot hold every file name. RunCli lets nothing escape; what could
// still come (the arguments' copies, the messages' conversion) is a message
// too, never an abort.
int wmain(int argc, wchar_t** argv) {
  // First, before anything can load a DLL. Where the system refuses, the
  // program stops: it would take DLLs from its own folder, where a planted
  // one waits.
  if (!quarvell::RestrictDllSearch()) {
    char text[128];
    std::snprintf(text, sizeof text,
                  "quarvell-cli: the DLL search cannot be restricted to the system folder "
                  "(error %lu).\n",
                  ::GetLastError());
    WriteError(text);
    return quarvell::kExitIoError;
  }
  try {
    return Main(argc, argv);
  } catch (...) {
    const quarvell::Failure failure = quarvell::HandledFailure();
    WriteError(quarvell::kProgram);
    WriteError(": ");
    WriteError(failure.text);
    WriteError(".\n");
    return failure.status;
  }
}
