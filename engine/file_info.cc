#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "file_layer.h"
#include "file_seams.h"
#include "hex_info.h"
#include "image_reading.h"
#include "quarvell/info.h"

namespace quarvell {
namespace {

// Appends what input holds to bytes, up to limit bytes in all.
void ReadUpTo(InputFile& input, std::string& bytes, std::size_t limit) {
  constexpr std::size_t kChunk = std::size_t{64} * 1024;
  while (bytes.size() < limit) {
    const std::size_t before = bytes.size();
    const std::size_t wanted = std::min(kChunk, limit - before);
    bytes.resize(before + wanted);
    const std::size_t got = input.Read(bytes.data() + before, wanted);
    bytes.resize(before + got);
    if (got == 0) return;
  }
}

std::span<const std::uint8_t> BytesOf(const std::string& bytes) {
  return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

}  // namespace

bool IsImageFileStart(std::span<const std::uint8_t> start) {
  return !start.empty() && start[0] == 0 && (start.size() < 2 || start[1] != ':');
}

FileInfo InfoOfFile(const FileOrStream& inputName, Checking checking) {
  const std::unique_ptr<InputFile> input = OpenInput(inputName, kNoSeams);
  std::string bytes;
  ReadUpTo(*input, bytes, 2);
  if (IsImageFileStart(BytesOf(bytes))) {
    // One byte past the longest image file tells a longer one.
    ReadUpTo(*input, bytes, kMaxImageFileSize + 1);
    input->Close();
    return InfoOfImageBytes(BytesOf(bytes));
  }
  return InfoOfHexInput(*input, bytes, checking);
}

}  // namespace quarvell
