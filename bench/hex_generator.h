#pragma once

#include <cstdint>
#include <filesystem>

namespace quarvell::bench {

enum class LineEnding { CrLf, Lf };

struct HexShape {
  std::uintmax_t minimumSize;
  LineEnding lineEnding;
  // The toolchain writes one; without it a tool that fills the gaps between
  // records writes 128 KiB instead of some 32 MB.
  bool configurationBlock = true;
};

// Writes a hex file shaped like the toolchain's output: lower-case digits,
// 16-byte data records at ascending addresses with a zero filler byte in every
// program word, type-04 records before the data and repeated between sections,
// a configuration block at upper address 0x01F0 and the end-of-file record.
// Passes over program memory (upper addresses 0x0000 and 0x0001) repeat until
// the file holds at least shape.minimumSize bytes, so that large files keep
// most of their records inside the image. The same shape gives the same file.
void WriteToolchainHex(const std::filesystem::path& path, const HexShape& shape);

}  // namespace quarvell::bench
