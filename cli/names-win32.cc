#include <windows.h>

#include <algorithm>
#include <array>
#include <cwctype>
#include <string_view>

#include "names.h"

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

// The library takes no root name from \\.\ names; the system does. In any
// folder, the reserved names (NUL, CON, COM1...) are devices too, whatever
// extension follows them.
bool IsDeviceName(const std::filesystem::path& path) {
  const std::wstring& name = path.native();
  if (name.starts_with(L"\\\\.\\") || name.starts_with(L"//./")) return true;
  const std::wstring filename = path.filename().native();
  std::wstring file = filename.substr(0, filename.find_first_of(L".:"));
  for (wchar_t& unit : file) unit = static_cast<wchar_t>(std::towupper(unit));
  constexpr std::array<std::wstring_view, 6> kReserved{L"CON", L"PRN",    L"AUX",
                                                       L"NUL", L"CONIN$", L"CONOUT$"};
  if (std::find(kReserved.begin(), kReserved.end(), file) != kReserved.end()) return true;
  // COM1 to COM9 and LPT1 to LPT9.
  return file.size() == 4 && (file.starts_with(L"COM") || file.starts_with(L"LPT")) &&
         file[3] >= L'1' && file[3] <= L'9';
}

}  // namespace quarvell
