#pragma once

#include <cstdint>
#include <span>

namespace quarvell {

// CRC-32/ISO-HDLC, as crc32, 7-Zip and zlib print it, of bytes following
// those that gave crc (0 to start).
std::uint32_t Crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0);

}  // namespace quarvell
