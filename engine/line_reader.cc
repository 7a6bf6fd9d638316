#include "line_reader.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quarvell {
namespace {

constexpr char kCr = 0x0D;
constexpr char kLf = 0x0A;
constexpr char kEndOfFileMark = 0x1A;

bool IsStop(char c) { return c == kCr || c == kLf || c == '\0'; }

#if defined(__SSE2__)
// A bit for each of the sixteen characters at chars whose code, taken as
// signed, is above 0x0D. SSE2 compares bytes only as signed, in one
// instruction where an unsigned test takes two.
unsigned AboveControlMask(const char* chars) {
  const __m128i loaded = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars));
  const __m128i above = _mm_cmpgt_epi8(loaded, _mm_set1_epi8(kCr));
  return static_cast<unsigned>(_mm_movemask_epi8(above));
}

// A bit for each of the kScanWidth characters at chars that is not above
// 0x0D: CR, LF and NUL among them, and in hex files rarely anything else
// (codes from 0x80 on, taken as signed, are below).
std::uint64_t LowControlMask(const char* chars) {
  static_assert(LineReader::kScanWidth == 64, "a bit of the mask for each character");
  std::uint64_t above = 0;
  for (std::size_t at = 0; at < LineReader::kScanWidth; at += 16) {
    above |= std::uint64_t{AboveControlMask(chars + at)} << at;
  }
  return ~above;
}
#endif

// Copies exactly length characters, in pieces of fixed size, the last one
// overlapping the one before, for no call and no choice by size.
// Speed: bench's 100 MB file in 75 ms, 91 ms with a memcpy of the line's length.
void CopyShortLine(char* to, const char* from, std::size_t length) {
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

// The first 0x1A among the size characters at chars, or null. Reads up to 15
// characters past them, which must be readable. In WebAssembly a vector
// scan: the C library's memchr there goes a byte at a time, a tenth of the
// page's conversion; elsewhere memchr, faster still.
const char* FindMark(const char* chars, std::size_t size) {
#if defined(__EMSCRIPTEN__) && defined(__SSE2__)
  const __m128i mark = _mm_set1_epi8(kEndOfFileMark);
  for (std::size_t at = 0; at < size; at += 16) {
    const __m128i loaded = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + at));
    if (const auto found = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(loaded, mark)))) {
      const std::size_t stop = at + static_cast<std::size_t>(std::countr_zero(found));
      return stop < size ? chars + stop : nullptr;
    }
  }
  return nullptr;
#else
  return static_cast<const char*>(std::memchr(chars, kEndOfFileMark, size));
#endif
}

}  // namespace

std::size_t FindStopPortable(const char* chars, std::size_t size) {
  return static_cast<std::size_t>(std::find_if(chars, chars + size, IsStop) - chars);
}

#if defined(__SSE2__)
// Looks at 64 characters a step, a whole record line, for all three at once.
// Speed: bench's 100 MB file in 75 ms, 122 ms with FindStopPortable.
std::size_t FindStop(const char* chars, std::size_t size) {
  for (std::size_t at = 0; at < size; at += LineReader::kScanWidth) {
    for (std::uint64_t mask = LowControlMask(chars + at); mask != 0; mask &= mask - 1) {
      const std::size_t stop = at + static_cast<std::size_t>(std::countr_zero(mask));
      if (stop >= size) return size;
      if (IsStop(chars[stop])) return stop;
    }
  }
  return size;
}
#else
std::size_t FindStop(const char* chars, std::size_t size) { return FindStopPortable(chars, size); }
#endif

// Value-initialised, so that the scan's loads behind the data read defined
// bytes.
LineReader::LineReader(ByteSource source)
    : source_(std::move(source)), block_(new (kBlockAlignment) char[kBlockSize + kScanWidth]()) {}

bool LineReader::Refill() {
  // Once exhausted, where reading stopped stays known, for ReadOn.
  for (;;) {
    if (exhausted_) return false;
    pos_ = 0;
    end_ = blockEnd_ = source_(block_.get(), kBlockSize);
    if (end_ == 0) {
      exhausted_ = true;
      return false;
    }
    StopAtMark();
    if (end_ > 0 && std::exchange(lineFeedPending_, false) && block_[0] == kLf) pos_ = 1;
    if (pos_ < end_ || exhausted_) return pos_ < end_;
  }
}

void LineReader::StopAtMark() {
  char* const block = block_.get();
  if (readingOn_) {
    end_ = blockEnd_ = static_cast<std::size_t>(
        std::remove(block + pos_, block + blockEnd_, kEndOfFileMark) - block);
    return;
  }
  static_assert(kScanWidth >= 15, "room for FindMark's loads past the block's end");
  if (const char* mark = FindMark(block + pos_, end_ - pos_)) {
    end_ = static_cast<std::size_t>(mark - block);
    exhausted_ = stoppedAtMark_ = true;
  }
}

void LineReader::ReadOn(ByteSource source) {
  source_ = std::move(source);
  readingOn_ = true;
  exhausted_ = false;
  end_ = blockEnd_;
  StopAtMark();
  if (pos_ < end_ && std::exchange(lineFeedPending_, false) && block_[pos_] == kLf) ++pos_;
}

void LineReader::SkipLineFeedAfterCr() {
  if (pos_ < end_) {
    if (block_[pos_] == kLf) ++pos_;
  } else {
    lineFeedPending_ = true;
  }
}

// The usual line, whole in the block, short enough to keep and without a
// NUL, is copied at once: files of many lines spend most of their time here.
LineRead LineReader::ReadLine(char* buffer) {
  const char* const line = block_.get() + pos_;
  const std::size_t length = FindStop(line, std::min(end_ - pos_, kMaxLineLength + 1));
  const std::size_t stop = pos_ + length;
  if (stop == end_ || length > kMaxLineLength || block_[stop] == '\0') {
    return ReadLineSlowly(buffer);
  }
  CopyShortLine(buffer, line, length);
  buffer[length] = '\0';
  pos_ = stop + 1;
  if (block_[stop] == kCr) SkipLineFeedAfterCr();
  return {length, false, false};
}

LineRead LineReader::ReadLineSlowly(char* buffer) {
  std::size_t stored = 0;
  bool cut = false;
  while (pos_ < end_ || Refill()) {
    const char c = block_[pos_++];
    if (c == kCr) {
      SkipLineFeedAfterCr();
      break;
    }
    if (c == kLf) break;
    if (stored < kMaxLineLength) {
      buffer[stored++] = c;
    } else {
      cut = true;
    }
  }
  buffer[stored] = '\0';
  // A NUL read from the input ends the line too.
  const std::size_t length = std::strlen(buffer);
  return {length, cut, length < stored};
}

}  // namespace quarvell
