/*
 * Builds one hex record as text, without a line end, keeping a running sum for its checksum.
 */
#include "hex_record.h"

namespace quarvell::testing {

void AppendHexRecord(std::string& out, unsigned address, unsigned type,
                     std::span<const std::uint8_t> data, HexDigits digits) {
  const char* const symbols = digits == HexDigits::Upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::uint8_t sum = 0;
  const auto append = [&](unsigned value) {
    const auto byte = static_cast<std::uint8_t>(value);
    out += symbols[byte >> 4];
    out += symbols[byte & 0x0F];
    sum = static_cast<std::uint8_t>(sum + byte);
  };
  out += ':';
  append(static_cast<unsigned>(data.size()));
  append(address >> 8);
  append(address);
  append(type);
  for (const std::uint8_t byte : data) append(byte);
  // Makes all bytes add up to 0 modulo 256: data 1, 2, 3, 0 at address 0, type 0, sums to 0x0A and
  // gives F6.
  append(static_cast<std::uint8_t>(-sum));
}

}  // namespace quarvell::testing
