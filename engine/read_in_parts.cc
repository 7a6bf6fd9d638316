#include <algorithm>
#include <limits>
#include <memory>
#include <system_error>
#include <thread>

#include "read_records.h"
#include "record_check.h"

namespace quarvell {
namespace {

// Below this a part saves less than a thread costs to start.
constexpr std::uint64_t kMinPartSize = std::uint64_t{4} << 20;
// Each part holds an image of its own; more parts than this save little.
constexpr unsigned kMaxParts = 8;

constexpr std::uint64_t kNoLimit = std::numeric_limits<std::uint64_t>::max();

// What a part without an address record takes the UpperAddress before it to
// be: the one at the start of a file.
constexpr std::int32_t kAssumedUpperAddress = 0;

// A part read on a thread of its own, ahead of its turn, and what it found.
// The thread reads from the part's first address record, which sets the
// UpperAddress afresh; the lines before it are read in turn.
struct PartAhead {
  std::uint64_t from = 0;  // where the thread's reading starts, a line start
  std::unique_ptr<MarkedImage> image;
  PartEnd end;
  std::int32_t UpperAddress = kAssumedUpperAddress;
  std::array<char, LineBufferSize> lineBuffer{};
  ConversionReport report;
  bool read = false;  // false when no thread ran it or reading it failed
  // Last, so that it is joined before the rest is destroyed.
  std::jthread thread;
};

// A reader at the first line that starts at or after start: the character
// before start tells whether a line starts there.
LineReader ReaderFrom(InputFile& input, std::uint64_t start) {
  LineReader reader(input, start == 0 ? 0 : start - 1);
  if (start != 0) reader.SkipPastLineEnd();
  return reader;
}

PartEnd ReadPartFrom(InputFile& input, std::uint64_t start, std::uint64_t limit, MarkedImage& image,
                     std::int32_t& UpperAddress, ConversionReport* report) {
  LineReader reader = ReaderFrom(input, start);
  return ReadPart(reader, limit, image, UpperAddress, report);
}

std::optional<std::uint64_t> FirstAddressRecord(InputFile& input, std::uint64_t start,
                                                std::uint64_t limit) {
  LineReader reader = ReaderFrom(input, start);
  return FindAddressRecord(reader, limit);
}

// A failure is left to reading the part in its turn, which raises it only if
// reading line by line would reach it.
void ReadAhead(InputFile& input, std::uint64_t start, std::uint64_t limit, bool counting,
               PartAhead& part) {
  try {
    part.from = FirstAddressRecord(input, start, limit).value_or(start);
    part.image = std::make_unique<MarkedImage>();
    part.end = ReadPartFrom(input, part.from, limit, *part.image, part.UpperAddress,
                            counting ? &part.report : nullptr);
    std::copy_n(LineBuffer, LineBufferSize, part.lineBuffer.begin());
    part.read = true;
  } catch (...) {
    // Not read: the part is read in its turn.
  }
}

// Whether the thread's reading came out as reading in turn would have.
bool ReadAsInTurn(const PartAhead& part, std::int32_t UpperAddress) {
  return part.read && !part.end.readEarlierColumns &&
         (!part.end.usedStartingUpperAddress || UpperAddress == kAssumedUpperAddress);
}

// Lays what the part read over what the parts before it left.
void TakeOver(const PartAhead& part, MarkedImage& image, std::int32_t& UpperAddress,
              ConversionReport* report) {
  // No word placed ends past the part's ImageLength.
  const auto words = static_cast<std::size_t>(part.image->image.ImageLength / 3);
  for (std::size_t word = 0; word < words; ++word) {
    if (!part.image->placed[word]) continue;
    std::copy_n(part.image->image.bytes.begin() + 3 * word, 3,
                image.image.bytes.begin() + 3 * word);
  }
  image.image.ImageLength = std::max(image.image.ImageLength, part.image->image.ImageLength);
  if (part.end.sawAddressRecord) UpperAddress = part.UpperAddress;
  std::copy_n(part.lineBuffer.begin(), part.end.columnsWritten, LineBuffer);
  if (report) AppendReport(*report, part.report);
}

void ReadInParts(InputFile& input, MarkedImage& image, ConversionReport* report,
                 std::span<const std::uint64_t> starts) {
  const auto limit = [&](std::size_t part) {
    return part + 1 < starts.size() ? starts[part + 1] : kNoLimit;
  };
  std::vector<PartAhead> ahead(starts.size() - 1);
  for (std::size_t part = 1; part < starts.size(); ++part) {
    ahead[part - 1].from = starts[part];
    try {
      ahead[part - 1].thread = std::jthread(ReadAhead, std::ref(input), starts[part], limit(part),
                                            report != nullptr, std::ref(ahead[part - 1]));
    } catch (const std::system_error&) {
      // The part is read in its turn instead.
    }
  }
  std::int32_t UpperAddress = 0;
  PartEnd end = ReadPartFrom(input, 0, limit(0), image, UpperAddress, report);
  for (std::size_t part = 1; part < starts.size() && !end.endOfInput; ++part) {
    PartAhead& read = ahead[part - 1];
    if (read.thread.joinable()) read.thread.join();
    end = ReadPartFrom(input, starts[part], read.from, image, UpperAddress, report);
    if (end.endOfInput) break;
    if (ReadAsInTurn(read, UpperAddress)) {
      TakeOver(read, image, UpperAddress, report);
      end = read.end;
    } else {
      end = ReadPartFrom(input, read.from, limit(part), image, UpperAddress, report);
    }
  }
}

}  // namespace

std::vector<std::uint64_t> PartStarts(std::uint64_t size) {
  const unsigned threads = std::max(1U, std::thread::hardware_concurrency());
  const std::uint64_t parts =
      std::clamp<std::uint64_t>(size / kMinPartSize, 1, std::min(threads, kMaxParts));
  std::vector<std::uint64_t> starts;
  for (std::uint64_t part = 0; part < parts; ++part) starts.push_back(size / parts * part);
  return starts;
}

void ReadHexRecords(InputFile& input, MarkedImage& image, ConversionReport* report,
                    std::span<const std::uint64_t> partStarts) {
  if (partStarts.size() > 1) {
    ReadInParts(input, image, report, partStarts);
  } else {
    LineReader reader(input);
    std::int32_t UpperAddress = 0;
    ReadPart(reader, kNoLimit, image, UpperAddress, report);
  }
  if (report) FinishReport(image.image.ImageLength, *report);
}

}  // namespace quarvell
