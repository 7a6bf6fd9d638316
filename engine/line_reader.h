#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <new>

namespace quarvell {

// Where a LineReader's characters come from: fills buffer with up to size
// bytes and returns how many, 0 only at the end. A file or bytes in memory.
using ByteSource = std::function<std::size_t(char* buffer, std::size_t size)>;

// What ReadLine stored: length characters before the first NUL; cut when the
// line was longer than kept, nul when the line holds a NUL. Two words, to
// come back in registers.
struct LineRead {
  std::size_t length;
  bool cut;
  bool nul;
};

// Reads its source line by line, in large blocks. A line ends at CR, LF or
// CR LF; 0x1A ends the whole input, and so does the end of the source. At most
// 100 characters of a line are kept; the rest of it is skipped. Once reading
// has stopped, ReadOn looks at what follows.
class LineReader {
 public:
  static constexpr std::size_t kMaxLineLength = 100;
  // Large enough that reading costs little per line.
  static constexpr std::size_t kBlockSize = std::size_t{1} << 16;
  // FindStop looks at this many characters a step, so it may read up to this
  // many past the end of what it searches.
  static constexpr std::size_t kScanWidth = 64;

  explicit LineReader(ByteSource source);

  bool AtEnd() { return pos_ == end_ && !Refill(); }

  // Stores the next line and a NUL into buffer, leaving whatever follows the
  // NUL as it was. Call only when AtEnd() is false.
  LineRead ReadLine(char* buffer);

  // Whether a 0x1A ended the input.
  bool StoppedAtMark() const { return stoppedAtMark_; }

  // Reads on from where the input ended, or from the line after the one last
  // read, with the rest of the input coming from source. Every 0x1A from
  // there on is left out, the one that ended the input too, which ended its
  // line.
  void ReadOn(ByteSource source);

 private:
  // Out of line, as they are rarely taken: inlined, they gave ReadLine a stack
  // canary in the hardened build, and a conversion 13% more instructions.
  [[gnu::noinline]] bool Refill();
  // Notes a 0x1A in the block just read: it ends the input, or once reading
  // goes on past it, is taken out, wherever a block ends.
  void StopAtMark();
  void SkipLineFeedAfterCr();
  // For a line that is longer than kept, runs past the block's end or holds a
  // NUL.
  [[gnu::noinline]] LineRead ReadLineSlowly(char* buffer);

  // The block starts a page: the system copied a file five times slower into
  // a block 16 bytes past a page boundary, where a large new[] puts it.
  static constexpr std::align_val_t kBlockAlignment{4096};
  struct BlockDelete {
    void operator()(char* block) const { ::operator delete[](block, kBlockAlignment); }
  };

  ByteSource source_;
  std::unique_ptr<char[], BlockDelete> block_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool exhausted_ = false;  // the source's end or 0x1A was reached
  bool stoppedAtMark_ = false;
  bool readingOn_ = false;
  std::size_t blockEnd_ = 0;  // the end of what the block holds, a 0x1A or not
  // A CR ended the block: an LF that starts the next one belongs to it. Not
  // looked for at once, as that read may wait for a writer that keeps its
  // end open.
  bool lineFeedPending_ = false;
};

// The offset of the first CR, LF or NUL among the size characters at chars,
// or size. Reads up to LineReader::kScanWidth characters past them, which
// must be readable. With SSE2 where the machine has it.
std::size_t FindStop(const char* chars, std::size_t size);
// The same, one character at a time, for machines without SSE2.
std::size_t FindStopPortable(const char* chars, std::size_t size);

}  // namespace quarvell
