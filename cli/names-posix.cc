#include <unistd.h>

#include <string_view>
#include <system_error>

#include "names.h"

namespace quarvell {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The length of the UTF-8 sequence at the start of bytes, or 0 when it is
// not one; taken tells how many of its bytes belong to it so far, the part
// that one U+FFFD replaces, as Unicode recommends.
std::size_t SequenceAt(std::string_view bytes, std::size_t& taken) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  taken = 1;
  if (lead < 0x80) return 1;
  // The length and the range of the second byte, which rules out overlong
  // forms, surrogates and codes past U+10FFFF.
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  }
  while (taken < length && taken < bytes.size()) {
    const auto next = static_cast<unsigned char>(bytes[taken]);
    if (next < (taken == 1 ? low : 0x80) || next > (taken == 1 ? high : 0xBF)) break;
    ++taken;
  }
  return taken == length ? length : 0;
}

}  // namespace

std::string ShownName(const std::filesystem::path& path) {
  std::string_view bytes = path.native();
  std::string text;
  text.reserve(bytes.size());
  while (!bytes.empty()) {
    std::size_t taken = 0;
    const std::size_t length = SequenceAt(bytes, taken);
    text.append(length > 0 ? bytes.substr(0, length) : kReplacement);
    bytes.remove_prefix(taken);
  }
  return text;
}

bool IsDeviceName(const std::filesystem::path& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) return false;
  const std::filesystem::path normal = absolute.lexically_normal();
  for (const char* tree : {"/dev", "/proc"}) {
    const std::filesystem::path relative = normal.lexically_relative(tree);
    if (!relative.empty() && *relative.begin() != "..") return true;
  }
  return false;
}

std::string RefusedOutputDevice(const std::filesystem::path&) { return {}; }

std::filesystem::path NameAsTheSystemTakesIt(const std::filesystem::path& path) { return path; }

bool StandardOutputIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

}  // namespace quarvell
