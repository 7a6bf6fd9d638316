#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "line_reader.h"
#include "program_fit.h"
#include "quarvell/image.h"
#include "quarvell/report.h"

namespace quarvell {

// The current input line: at most 100 characters, then a NUL. Each line
// overwrites it from column 0 and nothing clears it, so a short line leaves an
// earlier line's characters behind its NUL; those are part of how records
// decode. One per thread.
inline constexpr int LineBufferSize = LineReader::kMaxLineLength + 1;
extern thread_local char LineBuffer[LineBufferSize];

// The value of the two characters at LineBuffer[column] (high digit) and
// LineBuffer[column + 1]. Exact for hex digits of either case; other
// characters decode by the same arithmetic, without an error. column: 0..99.
std::int32_t HexByteAt(int column);

// Strict decoding of the byte at line[column] (high digit) and
// line[column + 1]: their value for hex digits of either case, -1 if either
// is not one. One table load, for the reader and the checks alike.
std::int32_t StrictByteAt(const char* line, std::size_t column);

// Whether the line in LineBuffer is a record as the format has it: its
// count's length, hex digits only, the right checksum, nothing after it.
bool IsSoundRecord(LineRead read);

// What a reading keeps, when asked, besides the image and the report: for a
// caller that lists the words an input holds, or that merges inputs.
struct ReadWords {
  // By image word: the line of the record that last wrote it, or 0.
  std::vector<std::int64_t> writers;
  // The words of the dropped data records, in the order read, unless
  // keepDropped says not to.
  std::vector<DroppedRun> dropped;
  bool keepDropped = true;
};

// Reads hex records from source as ConvertHexFile reads a file, into image.
// Once reading has stopped, at the end-of-file record or a 0x1A, looks on
// through afterEnd, which gives only what can be read without waiting.
// Fills words when given. Cannot fail unless a source does.
ConversionReport ReadHex(ByteSource source, ByteSource afterEnd, ProgramImage& image,
                         Checking checking, ReadWords* words = nullptr);

}  // namespace quarvell
