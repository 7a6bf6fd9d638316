/*
 * Turns report values into text: addresses padded to at least six hex digits, CRCs to eight, and
 * counts with a matching singular or plural noun.
 */
#include "quarvell/report.h"

#include <cstdio>

namespace quarvell {

std::string ProgramAddressText(std::uint32_t address) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%06X", address);
  return text;
}

std::string Crc32Text(std::uint32_t crc) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", crc);
  return text;
}

std::string CountedText(std::int64_t count, const char* one, const char* many) {
  return std::to_string(count) + ' ' + (count == 1 ? one : many);
}

}  // namespace quarvell
