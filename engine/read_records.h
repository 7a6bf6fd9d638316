#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "line_reader.h"
#include "quarvell/convert.h"
#include "quarvell/file.h"
#include "quarvell/image.h"

namespace quarvell {

// The image is filled in whole program words of three bytes.
inline constexpr std::size_t kImageWords = ImageCapacity / 3;

// An image with a mark on each program word placed in it, so that a part of
// the input read on its own can be laid over the image of the parts before it.
struct MarkedImage {
  ProgramImage image;
  std::array<bool, kImageWords> placed{};
};

// How reading a part of the input ended, and what it took from the lines
// before the part.
struct PartEnd {
  bool endOfInput = false;  // an end-of-file record, 0x1A or the file's end
  bool sawAddressRecord = false;  // its last UpperAddress is its own
  // A data record came before the part's first address record, so it was
  // placed by the UpperAddress that the part started with.
  bool usedStartingUpperAddress = false;
  // An address record decoded a column of LineBuffer that no line of the part
  // had written.
  bool readEarlierColumns = false;
  // The columns of LineBuffer, from 0, that the part's lines wrote.
  std::size_t columnsWritten = 0;
};

// Reads the lines from reader's position up to the first one that starts at
// or after limit, into image. UpperAddress is the one in force at the start
// and is left as the last address record set it. Counts into report when
// given, without finishing it.
PartEnd ReadPart(LineReader& reader, std::uint64_t limit, MarkedImage& image,
                 std::int32_t& UpperAddress, ConversionReport* report);

// The offset of the first line, from reader's position up to the first one
// that starts at or after limit, that is an address record; none if no such
// line comes before the input ends. Places nothing.
std::optional<std::uint64_t> FindAddressRecord(LineReader& reader, std::uint64_t limit);

// Where to divide an input of size bytes so that its parts are read on
// several threads: a large file only, in as many parts as the machine runs
// threads at once, up to a few. The first part starts at 0.
std::vector<std::uint64_t> PartStarts(std::uint64_t size);

// Reads the input's records into image, exactly as reading it line by line
// from the start would, in parts that start at partStarts: the first at 0,
// the rest ascending, and more than one only for an input that can be read
// at offsets. Each part but the first is read on a thread of its own.
// Finishes report when given.
void ReadHexRecords(InputFile& input, MarkedImage& image, ConversionReport* report,
                    std::span<const std::uint64_t> partStarts);

}  // namespace quarvell
