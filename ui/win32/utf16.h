#pragma once

#include <string>
#include <string_view>

// The system's wide strings and the shared rules' strings hold the same UTF-16
// code units under two types.
static_assert(sizeof(wchar_t) == sizeof(char16_t));

inline std::u16string ToUtf16(std::wstring_view text) { return {text.begin(), text.end()}; }
inline std::wstring ToWide(std::u16string_view text) { return {text.begin(), text.end()}; }
