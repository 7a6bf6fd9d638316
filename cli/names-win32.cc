#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <string_view>

#include "names.h"
#include "quarvell/file.h"

namespace quarvell {

// The system's conversion puts U+FFFD in place of an unpaired surrogate.
std::string ShownName(const std::filesystem::path& path) {
  const std::wstring& name = path.native();
  if (name.empty()) return {};
  const int size = static_cast<int>(name.size());
  std::string text(static_cast<std::size_t>(::WideCharToMultiByte(CP_UTF8, 0, name.data(), size,
                                                                  nullptr, 0, nullptr, nullptr)),
                   '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, name.data(), size, text.data(), static_cast<int>(text.size()),
                        nullptr, nullptr);
  return text;
}

namespace {

bool StartsWithIgnoringCase(std::wstring_view text, std::wstring_view start) {
  if (text.size() < start.size()) return false;
  return std::equal(start.begin(), start.end(), text.begin(),
                    [](wchar_t a, wchar_t b) { return std::towupper(a) == std::towupper(b); });
}

constexpr std::wstring_view kDeviceSpace = LR"(\\.\)";

// The device that the system resolves name to (\\.\COM1 for COM1, and on
// Windows 10 for COM1.bin too), or empty for a file. A drive's path in the
// device space (\\.\C:\fw.hex) is a file.
std::wstring DeviceOf(const std::filesystem::path& path) {
  const std::wstring full = FullPath(path).native();
  if (!full.starts_with(kDeviceSpace)) return {};
  const std::wstring_view rest = std::wstring_view(full).substr(kDeviceSpace.size());
  const bool driveFile = rest.size() > 3 && std::iswalpha(rest[0]) && rest[1] == L':' &&
                         (rest[2] == L'\\' || rest[2] == L'/');
  return driveFile ? std::wstring() : full;
}

}  // namespace

// The system decides: Windows 11 takes AUX.hex for a file, Windows 10 for
// the device AUX.
bool IsDeviceName(const std::filesystem::path& path) { return !DeviceOf(path).empty(); }

// The null device takes an image to throw away, and a pipe's reader may
// want one; a port, a printer or the console would get a binary image with
// exit code 0 and no file written.
std::string RefusedOutputDevice(const std::filesystem::path& path) {
  const std::wstring device = DeviceOf(path);
  const bool nullDevice = device.size() == 7 && StartsWithIgnoringCase(device, LR"(\\.\NUL)");
  if (device.empty() || nullDevice || StartsWithIgnoringCase(device, LR"(\\.\pipe\)")) return {};
  return ShownName(device);
}

// The system drops the dots and spaces that end a name: fw.hex. is fw.hex.
std::filesystem::path NameAsTheSystemTakesIt(const std::filesystem::path& path) {
  std::wstring name = path.native();
  const std::size_t kept = name.find_last_not_of(L". ");
  const std::size_t start = name.find_last_of(L"\\/:");
  if (kept != std::wstring::npos && (start == std::wstring::npos || kept > start))
    name.erase(kept + 1);
  return name;
}

// A console takes a mode; a file, a pipe or the null device does not.
bool StandardOutputIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

}  // namespace quarvell
