#include "quarvell/report.h"

#include <cstdio>
#include <utility>
#include <vector>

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

std::string CorruptCausesText(unsigned causes) {
  using Warning = ConversionWarning;
  constexpr std::pair<unsigned, const char*> kCauses[] = {
      {Warning::kWrongChecksum, "a wrong checksum"},
      {Warning::kNonHexCharacter, "a character that is not a hex digit"},
      {Warning::kNulCharacter, "a NUL character"},
      {Warning::kFewerCharacters, "fewer characters than their count"},
      {Warning::kLostLineBreak, "a lost line break"},
  };
  std::vector<const char*> named;
  for (const auto& [cause, text] : kCauses)
    if ((causes & cause) != 0) named.push_back(text);
  std::string text;
  for (std::size_t i = 0; i < named.size(); ++i) {
    if (i > 0) text += i + 1 < named.size() ? ", " : named.size() > 2 ? ", or " : " or ";
    text += named[i];
  }
  return text;
}

std::string LineText(std::int64_t line) { return "line " + std::to_string(line); }

std::string CountedText(std::int64_t count, const char* one, const char* many) {
  return std::to_string(count) + ' ' + (count == 1 ? one : many);
}

}  // namespace quarvell
