#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace quarvell::testing {

enum class HexDigits { Upper, Lower };

// Appends a record line without its line end: ':', count, address, type,
// data and the checksum that makes the bytes sum to 0.
void AppendHexRecord(std::string& out, unsigned address, unsigned type,
                     std::span<const std::uint8_t> data, HexDigits digits = HexDigits::Upper);

}  // namespace quarvell::testing
