#include "hex_info.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>

#include "file_layer.h"
#include "file_seams.h"
#include "hex_input.h"
#include "quarvell/info.h"
#include "word_map.h"

namespace quarvell {
namespace {

// Program memory as the regions divide it, in program addresses: where
// ProgramFit divides it, as it does.
constexpr std::uint64_t kMainFlashEnd = ProgramFit::kMainFlashEnd;
constexpr std::uint64_t kEepromStart = ProgramFit::kEepromStart;
constexpr std::uint64_t kUserIdStart = ProgramFit::kAuxiliaryEnd;
constexpr std::uint64_t kConfigurationStart = ProgramFit::kConfigurationStart;
constexpr std::uint64_t kDeviceIdStart = 0xFF0000;
constexpr std::uint64_t kProgramMemoryEnd = ProgramFit::kProgramMemoryEnd;
constexpr int kBlockShift = ProgramFit::kBlockShift;
constexpr std::uint64_t kBlockSize = std::uint64_t{1} << kBlockShift;

// Program addresses [first, end).
struct Range {
  std::uint64_t first;
  std::uint64_t end;
};

bool Overlaps(const HeldRun& run, std::uint64_t first, std::uint64_t end) {
  return run.first < end && run.end() > first;
}

// Whether the word at address holds data: held, and not erased.
bool HoldsData(const std::vector<HeldRun>& runs, std::uint64_t address) {
  const auto after =
      std::upper_bound(runs.begin(), runs.end(), address,
                       [](std::uint64_t at, const HeldRun& run) { return at < run.first; });
  if (after == runs.begin()) return false;
  const HeldRun& run = *std::prev(after);
  return address < run.end() && !run.erased;
}

// The lowest data word, placed or dropped as inImage says, in [first, end).
std::optional<std::uint64_t> LowestData(const std::vector<HeldRun>& runs, bool inImage,
                                        std::uint64_t first, std::uint64_t end) {
  for (const HeldRun& run : runs)
    if (run.inImage == inImage && !run.erased && Overlaps(run, first, end))
      return std::max(run.first, first);
  return std::nullopt;
}

// The configuration words at the top of the flash that a build uses, as the
// fit rule tells them (ProgramFit::Finish), in the same terms: the block T of
// 0x100 program addresses that holds the input's highest main-flash word,
// dropped or the image's last, erased words included; the lowest data word
// L in it of the dropped words; configuration when the word below L holds
// no data and the input has no word from 0xF80000. A device whose flash the
// image holds has them in the image: when no word of T is dropped, the same
// of its placed words, once the program lies below T (else a program of a
// few words would be taken for them). Then the words of T from L up are
// configuration, and so are those below L in T that lie apart from every
// other word: the erased configuration words of a device that has a dozen,
// apart.
std::vector<Range> ConfigurationInFlash(const std::vector<HeldRun>& runs,
                                        std::int32_t imageLength) {
  std::optional<std::uint64_t> top;
  if (imageLength >= 3) top = 2 * (static_cast<std::uint64_t>(imageLength) / 3 - 1);
  for (const HeldRun& run : runs) {
    if (Overlaps(run, kConfigurationStart, kProgramMemoryEnd)) return {};
    if (!run.inImage && run.first < kMainFlashEnd)
      top = std::max(top.value_or(0), std::min(run.end(), kMainFlashEnd) - 2);
  }
  if (!top) return {};
  const std::uint64_t blockFirst = *top >> kBlockShift << kBlockShift;
  const std::uint64_t blockEnd = blockFirst + kBlockSize;
  std::optional<std::uint64_t> lowest = LowestData(runs, false, blockFirst, blockEnd);
  const bool programBelow =
      LowestData(runs, true, 0, blockFirst) || LowestData(runs, false, 0, blockFirst);
  if (!lowest && programBelow) lowest = LowestData(runs, true, blockFirst, blockEnd);
  if (!lowest || (*lowest != 0 && HoldsData(runs, *lowest - 2))) return {};

  std::vector<Range> ranges;
  // The stretches of adjacent words, whatever they hold, that lie in T below L.
  for (std::size_t at = 0; at < runs.size();) {
    const std::uint64_t first = runs[at].first;
    std::uint64_t end = runs[at].end();
    for (++at; at < runs.size() && runs[at].first == end; ++at) end = runs[at].end();
    if (first >= blockFirst && end <= *lowest) ranges.push_back({first, end});
  }
  ranges.push_back({*lowest, blockEnd});
  return ranges;
}

// Tells the region of each address.
class RegionMap {
 public:
  RegionMap(std::vector<Range> configuration, bool auxiliaryCode)
      : configuration_(std::move(configuration)), auxiliaryCode_(auxiliaryCode) {}

  // The region at address, and where the addresses of that region that
  // follow it end.
  std::pair<Region, std::uint64_t> At(std::uint64_t address) const {
    if (address < kMainFlashEnd) {
      std::uint64_t end = kMainFlashEnd;
      for (const Range& range : configuration_) {
        if (address >= range.first && address < range.end)
          return {Region::kConfiguration, range.end};
        if (range.first > address) end = std::min(end, range.first);
      }
      return {Region::kMainFlash, end};
    }
    if (address < kEepromStart) return {Region::kAuxiliaryFlash, kEepromStart};
    if (address < kUserIdStart)
      return {auxiliaryCode_ ? Region::kAuxiliaryFlash : Region::kDataEeprom, kUserIdStart};
    if (address < kConfigurationStart) return {Region::kDeviceOrUserId, kConfigurationStart};
    if (address < kDeviceIdStart) return {Region::kConfiguration, kDeviceIdStart};
    if (address < kProgramMemoryEnd) return {Region::kDeviceOrUserId, kProgramMemoryEnd};
    return {Region::kOutsideProgramMemory, std::numeric_limits<std::uint64_t>::max()};
  }

 private:
  std::vector<Range> configuration_;
  bool auxiliaryCode_;
};

HexFileInfo InfoOfReading(const ProgramImage& image, const ReadWords& words,
                          ConversionReport report) {
  const std::vector<HeldRun> held = WordsHeld(image, words);
  // The fit rule counts words from 0x7F0000 as code where one cannot be
  // EEPROM data; it then warns of them all.
  const RegionMap regions(ConfigurationInFlash(held, image.ImageLength),
                          report.auxiliaryWordsLeftOut > 0);
  HexFileInfo info;
  for (const HeldRun& run : held) {
    for (std::uint64_t first = run.first; first < run.end();) {
      const auto [region, regionEnd] = regions.At(first);
      const std::uint64_t end = std::min(run.end(), regionEnd);
      const auto words = static_cast<std::int64_t>((end - first) / 2);
      info.runs.push_back(
          {static_cast<std::uint32_t>(first), words, run.erased, run.inImage, region});
      RegionWords& counts = info.regions[static_cast<std::size_t>(region)];
      counts.words += words;
      if (run.erased) counts.erased += words;
      if (run.inImage) {
        counts.inImage += words;
        info.image.wordsPlaced += words;
      }
      first = end;
    }
  }
  info.image.words = image.ImageLength / 3;
  if (info.image.words > 0)
    info.image.lastAddress = static_cast<std::uint32_t>(2 * (info.image.words - 1));
  info.report = std::move(report);
  return info;
}

}  // namespace

HexFileInfo InfoOfHexInput(InputFile& input, std::string_view readAlready, Checking checking) {
  const auto image = std::make_unique<ProgramImage>();
  ReadWords words;
  ConversionReport report = ReadHexInput(input, *image, checking, &words, readAlready);
  input.Close();
  return InfoOfReading(*image, words, std::move(report));
}

HexFileInfo InfoOfHexFile(const FileOrStream& inputName, Checking checking) {
  const std::unique_ptr<InputFile> input = OpenInput(inputName, kNoSeams);
  return InfoOfHexInput(*input, {}, checking);
}

HexFileInfo InfoOfHexText(std::string_view text, Checking checking) {
  const auto image = std::make_unique<ProgramImage>();
  return InfoOfHexText(text, *image, checking);
}

HexFileInfo InfoOfHexText(std::string_view text, ProgramImage& image, Checking checking) {
  ReadWords words;
  ConversionReport report = ReadHexInMemory(text, image, checking, &words);
  return InfoOfReading(image, words, std::move(report));
}

}  // namespace quarvell
