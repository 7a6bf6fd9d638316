#include <windows.h>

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

// The library takes no root name from \\.\ names; the system does.
bool IsDeviceName(const std::filesystem::path& path) {
  const std::wstring& name = path.native();
  return name.starts_with(L"\\\\.\\") || name.starts_with(L"//./");
}

}  // namespace quarvell
