#include "hex_input.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace quarvell {
namespace {

// What was read already, then the rest of the input.
ByteSource FileSource(InputFile& input, std::string_view readAlready) {
  return [&input, readAlready](char* buffer, std::size_t size) mutable {
    if (readAlready.empty()) return input.Read(buffer, size);
    const std::size_t taken = std::min(size, readAlready.size());
    std::memcpy(buffer, readAlready.data(), taken);
    readAlready.remove_prefix(taken);
    return taken;
  };
}

// What a pipe or a device may add after the end is looked at up to this
// much: a bootloader and an application joined behind the file read, at
// several times the size of the largest real hex file, but not an endless
// stream such as /dev/zero. A file on a disk is looked at to its end.
constexpr std::size_t kMostLookedAtAfterEnd = std::size_t{16} << 20;

// After the end, only what has arrived, so that a writer that keeps its end
// open is never waited for.
ByteSource AfterEndSource(InputFile& input) {
  const std::size_t most =
      input.IsDiskFile() ? std::numeric_limits<std::size_t>::max() : kMostLookedAtAfterEnd;
  return [&input, left = most](char* buffer, std::size_t size) mutable {
    const std::size_t got = input.ReadArrived(buffer, std::min(size, left));
    left -= got;
    return got;
  };
}

}  // namespace

ConversionReport ReadHexInput(InputFile& input, ProgramImage& image, Checking checking,
                              ReadWords* words, std::string_view readAlready) {
  return ReadHex(FileSource(input, readAlready), AfterEndSource(input), image, checking, words);
}

ConversionReport ReadHexInMemory(std::string_view text, ProgramImage& image, Checking checking,
                                 ReadWords* words) {
  const ByteSource source = [&text](char* buffer, std::size_t size) {
    const std::size_t taken = std::min(size, text.size());
    std::memcpy(buffer, text.data(), taken);
    text.remove_prefix(taken);
    return taken;
  };
  return ReadHex(source, source, image, checking, words);
}

}  // namespace quarvell
