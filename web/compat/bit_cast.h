#pragma once

// libc++ 13, the web build's standard library, lacks std::bit_cast; the
// compiler's built-in does the same. Included before every source of that
// build only.
#include <bit>

#if !defined(__cpp_lib_bit_cast)
namespace std {
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
  static_assert(sizeof(To) == sizeof(From));
  return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
