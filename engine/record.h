#pragma once

#include <cstdint>

// A record line: ':', then the count, the address (two bytes) and the type,
// then count data bytes and the checksum, each byte two hex digits. Data
// records hold program words in groups of four bytes: low, middle, high,
// filler.
namespace quarvell::record {
inline constexpr int kCountColumn = 1;
inline constexpr int kAddressColumn = 3;  // the high byte; the low one follows
inline constexpr int kTypeColumn = 7;
inline constexpr int kDataColumn = 9;  // also the header's length
inline constexpr int kMinLength = kDataColumn + 2;  // the header and a checksum
inline constexpr int kGroupBytes = 4;
inline constexpr int kGroupColumns = 2 * kGroupBytes;

inline constexpr std::int32_t kData = 0;
inline constexpr std::int32_t kEndOfFile = 1;
inline constexpr std::int32_t kExtendedSegmentAddress = 2;
inline constexpr std::int32_t kExtendedLinearAddress = 4;
inline constexpr std::int32_t kLastKnownType = 5;  // the start linear address

// Whether the group of four bytes whose characters start at group is all
// 0xFF, of either case: erased flash, which a padded file holds, its filler
// too.
inline bool IsErasedGroup(const char* group) {
  for (int column = 0; column < kGroupColumns; ++column)
    if (group[column] != 'F' && group[column] != 'f') return false;
  return true;
}
}  // namespace quarvell::record
