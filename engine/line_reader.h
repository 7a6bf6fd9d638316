#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "quarvell/file.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
  // Large enough that reading costs little per line.
  static constexpr std::size_t kBlockSize = std::size_t{1} << 16;

  // Reads the file from where it stands on; Position() counts from there.
  explicit LineReader(InputFile& file) : LineReader(file, false, 0) {}
  // Reads the file from offset on, with InputFile::ReadAt.
  LineReader(InputFile& file, std::uint64_t offset) : LineReader(file, true, offset) {}

  bool AtEnd() { return pos_ == end_ && !Refill(); }

  // The offset in the file of the next character to read.
  std::uint64_t Position() const { return blockOffset_ + pos_; }

  // The most columns of the buffer that one ReadLine has stored so far, its
  // NUL included: the columns that the lines read so far have written.
  std::size_t ColumnsWritten() const { return columnsWritten_; }

  // Skips the rest of the current line and its line end. Returns whether any
  // characters came before the line end.
  bool SkipPastLineEnd();

  // Stores the next line and a NUL into buffer, leaving whatever follows the
  // NUL as it was. Returns the line's length: the characters before the first
  // NUL. Call only when AtEnd() is false. cut is set when the line was longer
  // than kept.
  std::size_t ReadLine(char* buffer, bool& cut) {
    const std::size_t stop = NextStop();
    const std::size_t length = stop - pos_;
    if (stop == end_ || length > kMaxLineLength || block_[stop] == '\0') {
      return ReadLineAcrossBlocks(buffer, cut);
    }
    CopyShortLine(buffer, block_.get() + pos_, length);
    buffer[length] = '\0';
    columnsWritten_ = std::max(columnsWritten_, length + 1);
    pos_ = stop + 1;
    if (block_[stop] == kCr) SkipLineFeedAfterCr();
    cut = false;
    return length;
  }

 private:
  static constexpr char kCr = 0x0D;
  static constexpr char kLf = 0x0A;
  // Characters NextStop looks at in one step; the block has this much room
  // behind it, for the step that starts just before its end.
  static constexpr std::size_t kScanWidth = 64;

  LineReader(InputFile& file, bool positional, std::uint64_t offset);

  bool Refill();

  // Copies exactly length characters, in pieces of fixed size, the last one
  // overlapping the one before: a memcpy of variable size costs a call and a
  // choice by size, more than copying a record line itself.
  static void CopyShortLine(char* to, const char* from, std::size_t length) {
    constexpr std::size_t kPiece = 16;
    if (length < kPiece / 2) {
      std::memcpy(to, from, length);
    } else if (length < kPiece) {
      std::memcpy(to, from, kPiece / 2);
      std::memcpy(to + length - kPiece / 2, from + length - kPiece / 2, kPiece / 2);
    } else {
      for (std::size_t at = 0; at + kPiece < length; at += kPiece) {
        std::memcpy(to + at, from + at, kPiece);
      }
      std::memcpy(to + length - kPiece, from + length - kPiece, kPiece);
    }
  }

#if defined(__SSE2__)
  // A bit for each of the sixteen characters at chars whose code, taken as
  // signed, is above 0x0D. SSE2 compares bytes only as signed, in one
  // instruction where an unsigned test takes two.
  static unsigned AboveControlMask(const char* chars) {
    const __m128i loaded = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars));
    const __m128i above = _mm_cmpgt_epi8(loaded, _mm_set1_epi8(kCr));
    return static_cast<unsigned>(_mm_movemask_epi8(above));
  }

  // A bit for each of the kScanWidth characters at chars that is not above
  // 0x0D: CR, LF and NUL among them, and in hex files rarely anything else
  // (codes from 0x80 on, taken as signed, are below).
  static std::uint64_t LowControlMask(const char* chars) {
    static_assert(kScanWidth == 64, "a bit of the mask for each character");
    std::uint64_t above = 0;
    for (std::size_t at = 0; at < kScanWidth; at += 16) {
      above |= std::uint64_t{AboveControlMask(chars + at)} << at;
    }
    return ~above;
  }

  // The position of the first CR, LF or NUL among the kMaxLineLength + 1
  // characters at pos_, or the end of those characters, at most end_. Looks at
  // 64 characters a step, a whole record line, for all three at once: a
  // memchr call for each costs more than all the rest of a line's reading.
  std::size_t NextStop() const {
    const std::size_t limit = std::min(end_, pos_ + kMaxLineLength + 1);
    for (std::size_t at = pos_; at < limit; at += kScanWidth) {
      for (std::uint64_t mask = LowControlMask(block_.get() + at); mask != 0; mask &= mask - 1) {
        const std::size_t stop = at + static_cast<std::size_t>(std::countr_zero(mask));
        if (stop >= limit) return limit;
        const char c = block_[stop];
        if (c == kCr || c == kLf || c == '\0') return stop;
      }
    }
    return limit;
  }
#else
  std::size_t NextStop() const {
    std::size_t stop = std::min(end_, pos_ + kMaxLineLength + 1);
    for (const char c : {kCr, kLf, '\0'}) {
      if (const void* hit = std::memchr(block_.get() + pos_, c, stop - pos_)) {
        stop = static_cast<std::size_t>(static_cast<const char*>(hit) - block_.get());
      }
    }
    return stop;
  }
#endif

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

  // The block starts a page: the system copied a file five times slower into
  // a block 16 bytes past a page boundary, where a large new[] puts it.
  static constexpr std::align_val_t kBlockAlignment{4096};
  struct BlockDelete {
    void operator()(char* block) const { ::operator delete[](block, kBlockAlignment); }
  };

  InputFile& file_;
  bool positional_;  // reads with ReadAt
  std::unique_ptr<char[], BlockDelete> block_;
  std::uint64_t blockOffset_;  // the file offset of the block's first character
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  std::size_t columnsWritten_ = 0;
  bool exhausted_ = false;  // the file's end or 0x1A was reached
  // Positions, plus one, of the next CR and LF at or after pos_, or 0 when not
  // known, so that finding line ends stays linear however long the lines are.
  std::size_t nextCr_ = 0;
  std::size_t nextLf_ = 0;
};

}  // namespace quarvell
