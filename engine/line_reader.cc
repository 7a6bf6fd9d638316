#include "line_reader.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace quarvell {
namespace {

constexpr char kEndOfFileMark = 0x1A;

}  // namespace

// Value-initialised, so that the scan's loads behind the data read defined
// bytes.
LineReader::LineReader(InputFile& file)
    : file_(file), block_(new char[kBlockSize + kScanWidth]()) {}

bool LineReader::Refill() {
  pos_ = end_ = 0;
  nextCr_ = nextLf_ = 0;
  if (exhausted_) return false;
  end_ = file_.Read(block_.get(), kBlockSize);
  if (const void* mark = std::memchr(block_.get(), kEndOfFileMark, end_)) {
    end_ = static_cast<std::size_t>(static_cast<const char*>(mark) - block_.get());
    exhausted_ = true;
  }
  if (end_ == 0) exhausted_ = true;
  return end_ != 0;
}

#if defined(__SSE2__) || defined(_M_X64)

namespace {

// A bit for each of the sixteen characters at chars that is CR, LF or NUL.
unsigned LineEndOrNulMask(const char* chars) {
  const __m128i loaded = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars));
  const __m128i lineEnds = _mm_or_si128(_mm_cmpeq_epi8(loaded, _mm_set1_epi8(0x0D)),
                                        _mm_cmpeq_epi8(loaded, _mm_set1_epi8(0x0A)));
  const __m128i hits = _mm_or_si128(lineEnds, _mm_cmpeq_epi8(loaded, _mm_setzero_si128()));
  return static_cast<unsigned>(_mm_movemask_epi8(hits));
}

}  // namespace

// Thirty-two characters at a time, for the three of them at once: one memchr
// call per character sought costs more than all the rest of a line's reading.
std::size_t LineReader::NextLineEndOrNul(std::size_t from) const {
  for (std::size_t at = from; at < end_; at += kScanWidth) {
    const char* chars = block_.get() + at;
    const unsigned mask = LineEndOrNulMask(chars) | LineEndOrNulMask(chars + 16) << 16;
    if (mask != 0) return std::min(end_, at + static_cast<std::size_t>(__builtin_ctz(mask)));
  }
  return end_;
}

#else

std::size_t LineReader::NextLineEndOrNul(std::size_t from) const {
  const char* start = block_.get() + from;
  const std::size_t size = end_ - from;
  std::size_t stop = end_;
  for (const char c : {kCr, kLf, '\0'}) {
    if (const void* hit = std::memchr(start, c, size)) {
      stop = std::min(stop, static_cast<std::size_t>(static_cast<const char*>(hit) - block_.get()));
    }
  }
  return stop;
}

#endif

std::size_t LineReader::ReadLineAcrossBlocks(char* buffer, bool& cut) {
  std::size_t stored = 0;
  while (stored < kMaxLineLength && (pos_ < end_ || Refill())) {
    const std::size_t lineEnd = NextLineEnd();
    const std::size_t take = std::min(lineEnd - pos_, kMaxLineLength - stored);
    std::memcpy(buffer + stored, block_.get() + pos_, take);
    stored += take;
    pos_ += take;
    if (pos_ < end_) break;  // at the line end, or the line is full
  }
  buffer[stored] = '\0';
  cut = SkipPastLineEnd();
  return std::strlen(buffer);  // a NUL read from the input ends the line too
}

bool LineReader::SkipPastLineEnd() {
  bool skipped = false;
  while (pos_ < end_ || Refill()) {
    const std::size_t lineEnd = NextLineEnd();
    skipped = skipped || lineEnd > pos_;
    if (lineEnd == end_) {
      pos_ = end_;
      continue;
    }
    pos_ = lineEnd + 1;
    if (block_[lineEnd] == kCr) SkipLineFeedAfterCr();
    break;
  }
  return skipped;
}

}  // namespace quarvell
