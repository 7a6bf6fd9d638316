#include <windows.h>

#include <cstring>
#include <exception>
#include <filesystem>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "cli.h"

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
  int code = quarvell::RunCli(args, out, err);
  if (!WriteText(STD_OUTPUT_HANDLE, out.str())) {
    err << quarvell::StandardOutputFailure();
    code = quarvell::kExitIoError;
  }
  WriteText(STD_ERROR_HANDLE, err.str());
  return code;
}

// Written without allocating: what reaches the entry point may be a lack of
// memory.
void WriteError(const char* text) {
  DWORD written = 0;
  ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), text, static_cast<DWORD>(std::strlen(text)),
              &written, nullptr);
}

}  // namespace

// The wide command line: main's narrow arguments come in the ANSI code page,
// which cannot hold every file name. RunCli lets nothing escape; what could
// still come (the arguments' copies, the messages' conversion) is a message
// too, never an abort.
int wmain(int argc, wchar_t** argv) {
  try {
    return Main(argc, argv);
  } catch (const std::bad_alloc&) {
    WriteError("quarvell-cli: Out of memory.\n");
  } catch (const std::exception& error) {
    WriteError("quarvell-cli: ");
    WriteError(error.what());
    WriteError(".\n");
  } catch (...) {
    WriteError("quarvell-cli: unexpected error.\n");
  }
  return quarvell::kExitIoError;
}
