#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>

#include "quarvell/file.h"

namespace quarvell {

// Reads an input file line by line, in large blocks. A line ends at CR, LF or
// CR LF; 0x1A ends the whole input, and so does the end of the file. At most
// 100 characters of a line are kept; the rest of it is skipped.
//
// The usual line, whole in the block, short enough to keep and without a NUL,
// is read inline: files of millions of lines spend most of their time here.
class LineReader {
 public:
  static constexpr std::size_t kMaxLineLength = 100;
  // Large enough that reading costs little per line, small enough that the
  // block stays in the processor's cache next to the system's copy of the
  // file: blocks of 256 KiB made reading large files over twice as slow.
  static constexpr std::size_t kBlockSize = std::size_t{1} << 16;

  explicit LineReader(InputFile& file);

  bool AtEnd() { return pos_ == end_ && !Refill(); }

  // Stores the next line and a NUL into buffer, leaving whatever follows the
  // NUL as it was. Returns the line's length: the characters before the first
  // NUL. Call only when AtEnd() is false. cut is set when the line was longer
  // than kept.
  std::size_t ReadLine(char* buffer, bool& cut) {
    const std::size_t stop = NextLineEndOrNul(pos_);
    const std::size_t length = stop - pos_;
    if (stop == end_ || length > kMaxLineLength || block_[stop] == '\0') {
      return ReadLineAcrossBlocks(buffer, cut);
    }
    std::memcpy(buffer, block_.get() + pos_, length);
    buffer[length] = '\0';
    pos_ = stop + 1;
    if (block_[stop] == kCr) SkipLineFeedAfterCr();
    cut = false;
    return length;
  }

 private:
  static constexpr char kCr = 0x0D;
  static constexpr char kLf = 0x0A;
  // Characters NextLineEndOrNul looks at in one step; the block has this much
  // room behind it, for the step that starts just before its end.
  static constexpr std::size_t kScanWidth = 32;

  bool Refill();

  // The position of the first CR, LF or NUL at or after from, or end_.
  std::size_t NextLineEndOrNul(std::size_t from) const;

  // The position of the next c at or after pos_ in the block, or end_.
  std::size_t NextInBlock(std::size_t& cachedPlusOne, char c) {
    if (cachedPlusOne <= pos_) cachedPlusOne = SearchBlock(c) + 1;
    return cachedPlusOne - 1;
  }
  std::size_t SearchBlock(char c) const {
    const void* hit = std::memchr(block_.get() + pos_, c, end_ - pos_);
    return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - block_.get()) : end_;
  }
  std::size_t NextLineEnd() {
    return std::min(NextInBlock(nextCr_, kCr), NextInBlock(nextLf_, kLf));
  }

  void SkipLineFeedAfterCr() {
    if (pos_ < end_ ? block_[pos_] == kLf : Refill() && block_[pos_] == kLf) ++pos_;
  }
  // For a line that is longer than kept, runs past the block's end or holds a
  // NUL.
  std::size_t ReadLineAcrossBlocks(char* buffer, bool& cut);
  // Returns whether any characters came before the line end.
  bool SkipPastLineEnd();

  InputFile& file_;
  std::unique_ptr<char[]> block_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool exhausted_ = false;  // the file's end or 0x1A was reached
  // Positions, plus one, of the next CR and LF at or after pos_, or 0 when not
  // known, so that finding line ends stays linear however long the lines are.
  std::size_t nextCr_ = 0;
  std::size_t nextLf_ = 0;
};

}  // namespace quarvell
