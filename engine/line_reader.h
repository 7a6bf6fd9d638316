#pragma once

#include <cstddef>
#include <memory>

#include "quarvell/file.h"

namespace quarvell {

// Reads an input file line by line, in large blocks. A line ends at CR, LF or
// CR LF; 0x1A ends the whole input, and so does the end of the file. At most
// 100 characters of a line are kept; the rest of it is skipped.
class LineReader {
 public:
  static constexpr std::size_t kMaxLineLength = 100;
  static constexpr std::size_t kBlockSize = std::size_t{1} << 18;

  explicit LineReader(InputFile& file);

  bool AtEnd();
  // Stores the next line and a NUL into buffer, leaving whatever follows the
  // NUL as it was. Returns the line's length: the characters before the first
  // NUL. Call only when AtEnd() is false. cut is set when the line was longer
  // than kept.
  std::size_t ReadLine(char* buffer, bool& cut);

 private:
  static constexpr std::size_t kUnknown = static_cast<std::size_t>(-1);

  bool Refill();
  std::size_t NextLineEnd();
  // Returns whether any characters came before the line end.
  bool SkipPastLineEnd();

  InputFile& file_;
  std::unique_ptr<char[]> block_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool exhausted_ = false;  // the file's end or 0x1A was reached
  // Cached positions of the next CR and LF at or after pos_, so that finding
  // line ends stays linear however the lines end.
  std::size_t nextCr_ = kUnknown;
  std::size_t nextLf_ = kUnknown;
};

}  // namespace quarvell
