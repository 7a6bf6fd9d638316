#include "line_reader.h"

namespace quarvell {
namespace {

constexpr char kEndOfFileMark = 0x1A;

}  // namespace

// Value-initialised, so that the scan's loads behind the data read defined
// bytes.
LineReader::LineReader(InputFile& file, bool positional, std::uint64_t offset)
    : file_(file),
      positional_(positional),
      block_(new (kBlockAlignment) char[kBlockSize + kScanWidth]()),
      blockOffset_(offset) {}

bool LineReader::Refill() {
  blockOffset_ += end_;
  pos_ = end_ = 0;
  nextCr_ = nextLf_ = 0;
  if (exhausted_) return false;
  end_ = positional_ ? file_.ReadAt(block_.get(), kBlockSize, blockOffset_)
                     : file_.Read(block_.get(), kBlockSize);
  if (const void* mark = std::memchr(block_.get(), kEndOfFileMark, end_)) {
    end_ = static_cast<std::size_t>(static_cast<const char*>(mark) - block_.get());
    exhausted_ = true;
  }
  if (end_ == 0) exhausted_ = true;
  return end_ != 0;
}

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
  columnsWritten_ = std::max(columnsWritten_, stored + 1);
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
