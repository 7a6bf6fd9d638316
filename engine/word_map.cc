#include "word_map.h"

#include <algorithm>
#include <iterator>
#include <map>

namespace quarvell {
namespace {

// Word numbers (program address / 2) of dropped words, later ones over
// earlier ones: by first word, the end and whether erased.
class WordSpans {
 public:
  struct Span {
    std::uint64_t end;
    bool erased;
  };

  // Makes [first, end) what erased says, over whatever was there.
  void Paint(std::uint64_t first, std::uint64_t end, bool erased) {
    Clear(first, end);
    spans_.emplace(first, Span{end, erased});
  }

  // Takes [first, end) out.
  void Clear(std::uint64_t first, std::uint64_t end) {
    auto at = spans_.lower_bound(first);
    if (at != spans_.begin()) {
      const auto before = std::prev(at);
      if (before->second.end > first) {
        const Span tail = before->second;
        before->second.end = first;
        if (tail.end > end) spans_.emplace(end, tail);
      }
    }
    at = spans_.lower_bound(first);
    while (at != spans_.end() && at->first < end) {
      if (at->second.end > end) {
        const Span tail = at->second;
        spans_.erase(at);
        spans_.emplace(end, tail);
        break;
      }
      at = spans_.erase(at);
    }
  }

  const std::map<std::uint64_t, Span>& spans() const { return spans_; }

 private:
  std::map<std::uint64_t, Span> spans_;
};

// Appends a run, joined to the last one when it continues it.
void Append(std::vector<HeldRun>& runs, HeldRun run) {
  if (!runs.empty() && runs.back().end() == run.first && runs.back().erased == run.erased &&
      runs.back().inImage == run.inImage) {
    runs.back().words += run.words;
    return;
  }
  runs.push_back(run);
}

std::vector<HeldRun> PlacedRuns(const ProgramImage& image,
                                const std::vector<std::int64_t>& writers) {
  std::vector<HeldRun> runs;
  const auto words = std::min(writers.size(), static_cast<std::size_t>(image.ImageLength / 3));
  for (std::size_t word = 0; word < words; ++word) {
    if (writers[word] == 0) continue;
    const auto* const bytes = image.bytes.data() + 3 * word;
    const bool erased = bytes[0] == 0xFF && bytes[1] == 0xFF && bytes[2] == 0xFF;
    Append(runs, {2 * word, 1, erased, true});
  }
  return runs;
}

}  // namespace

std::vector<HeldRun> WordsHeld(const ProgramImage& image, const ReadWords& words) {
  const std::vector<HeldRun> placed = PlacedRuns(image, words.writers);
  WordSpans dropped;
  for (const DroppedRun& run : words.dropped) {
    const std::uint64_t first = run.first / 2;
    // Words two addresses apart from an odd address fall in the words
    // after their rounded-down first one.
    dropped.Paint(first, first + run.words, run.erased);
  }
  // A word that the image holds is the image's.
  for (const HeldRun& run : placed) dropped.Clear(run.first / 2, run.end() / 2);

  std::vector<HeldRun> all = placed;
  for (const auto& [first, span] : dropped.spans())
    all.push_back({2 * first, span.end - first, span.erased, false});
  std::sort(all.begin(), all.end(),
            [](const HeldRun& a, const HeldRun& b) { return a.first < b.first; });
  std::vector<HeldRun> runs;
  for (const HeldRun& run : all) Append(runs, run);
  return runs;
}

}  // namespace quarvell
