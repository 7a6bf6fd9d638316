#include "page_glue.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "quarvell/convert.h"
#include "quarvell/image.h"
#include "quarvell/io_error.h"
#include "quarvell/report.h"
#include "window_rules.h"

struct PageConversion {
  std::vector<std::uint8_t> imageFile;
  std::u16string warnings;
  std::u16string summary;
};

namespace {

// What a conversion allocates besides the input: the image, the image file
// and the reader's block, with a margin. The web build cannot catch
// std::bad_alloc, so this is made sure of before the input is taken.
constexpr std::size_t kConversionMemory = std::size_t{1} << 20;

std::u16string heldText;

const char16_t* Held(std::u16string text) {
  heldText = std::move(text);
  return heldText.c_str();
}

std::u16string Utf16(const std::string& ascii) { return {ascii.begin(), ascii.end()}; }

// 2000000000 as "2,000,000,000".
std::string Grouped(std::uint64_t number) {
  std::string digits = std::to_string(number);
  for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3)
    digits.insert(static_cast<std::size_t>(at), 1, ',');
  return digits;
}

// CRC-32/ISO-HDLC, the sum quarvell-cli gives: the engine keeps its own to
// itself.
std::uint32_t Crc32(std::span<const std::uint8_t> bytes) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> entries{};
    for (std::uint32_t i = 0; i < entries.size(); ++i) {
      std::uint32_t value = i;
      for (int bit = 0; bit < 8; ++bit)
        value = (value >> 1) ^ ((value & 1U) != 0 ? 0xEDB88320U : 0U);
      entries[i] = value;
    }
    return entries;
  }();
  std::uint32_t crc = 0xFFFFFFFFU;
  for (const std::uint8_t byte : bytes) crc = table[(crc ^ byte) & 0xFFU] ^ (crc >> 8);
  return ~crc;
}

// A stretch of program addresses for the map.
struct MapRange {
  std::uint32_t first = 0;
  std::optional<std::uint32_t> last;  // none: not known
  std::int64_t words = 0;  // with data
  bool erased = false;
  const char* region = "";
  bool leftOut = false;
};

constexpr const char* kMainFlash = "main flash";
constexpr const char* kAuxiliaryFlash = "auxiliary flash";

// Fewer erased words than this between two with data do not part their
// ranges: the map, a pixel some tens of words wide, could not show the gap.
constexpr std::int64_t kJoinedGap = 32;

// The image's words with data, in runs; erased words (0xFFFFFF, as all that
// no record wrote) between them.
void AddPlacedRanges(const quarvell::ProgramImage& image, std::vector<MapRange>& ranges) {
  const auto length = static_cast<std::size_t>(image.ImageLength);
  const auto byteAt = [&](std::size_t index) { return index < length ? image.bytes[index] : 0xFF; };
  std::int64_t erasedRun = kJoinedGap;
  for (std::size_t word = 0; 3 * word < length; ++word) {
    if ((byteAt(3 * word) & byteAt(3 * word + 1) & byteAt(3 * word + 2)) == 0xFF) {
      ++erasedRun;
      continue;
    }
    const auto address = static_cast<std::uint32_t>(2 * word);
    if (erasedRun >= kJoinedGap) ranges.push_back({address, address, 0, false, kMainFlash, false});
    ranges.back().last = address;
    ++ranges.back().words;
    erasedRun = 0;
  }
}

// What the report tells of words left out: the first one's address and the
// count, not where the last one is.
void AddLeftOut(std::uint32_t first, std::int64_t words, const char* region,
                std::vector<MapRange>& ranges) {
  if (words > 0) ranges.push_back({first, std::nullopt, words, false, region, true});
}

std::vector<MapRange> MapRanges(const quarvell::ProgramImage& image,
                                const quarvell::ConversionReport& report) {
  std::vector<MapRange> ranges;
  AddPlacedRanges(image, ranges);
  AddLeftOut(report.outcome.firstWordLeftOut, report.outcome.programWordsLeftOut, kMainFlash,
             ranges);
  AddLeftOut(report.firstAuxiliaryWordLeftOut, report.auxiliaryWordsLeftOut, kAuxiliaryFlash,
             ranges);
  return ranges;
}

std::string Quoted(const std::string& text) { return '"' + text + '"'; }
const char* Boolean(bool value) { return value ? "true" : "false"; }

std::string SummaryJson(const std::vector<std::uint8_t>& imageFile,
                        const std::vector<MapRange>& ranges) {
  const std::span<const std::uint8_t> image =
      std::span(imageFile).subspan(std::min<std::size_t>(imageFile.size(), 4));
  std::string json = "{\"length\":" + std::to_string(image.size()) +
                     ",\"programWords\":" + std::to_string(image.size() / 3) +
                     ",\"fileCrc32\":" + Quoted(quarvell::Crc32Text(Crc32(imageFile))) +
                     ",\"imageCrc32\":" + Quoted(quarvell::Crc32Text(Crc32(image))) +
                     ",\"ranges\":[";
  for (const MapRange& range : ranges) {
    if (&range != ranges.data()) json += ',';
    json += "{\"first\":" + std::to_string(range.first) +
            ",\"last\":" + (range.last ? std::to_string(*range.last) : "null") +
            ",\"words\":" + std::to_string(range.words) + ",\"erased\":" + Boolean(range.erased) +
            ",\"region\":" + Quoted(range.region) + ",\"leftOut\":" + Boolean(range.leftOut) + '}';
  }
  return json + "]}";
}

}  // namespace

char* quarvell_input_buffer(double size) {
  if (!(size >= 0 && size <= static_cast<double>(kLargestPageInput))) return nullptr;
  // Taken and given back: the heap keeps the room for the conversion.
  void* room = std::malloc(kConversionMemory);
  if (room == nullptr) return nullptr;
  // One byte more, so that an empty input has a buffer too.
  auto* buffer = static_cast<char*>(std::malloc(static_cast<std::size_t>(size) + 1));
  std::free(room);
  return buffer;
}

void quarvell_free_input(char* buffer) { std::free(buffer); }

PageConversion* quarvell_convert(const char* text, std::size_t size, int encode) {
  auto image = std::make_unique<quarvell::ProgramImage>();
  const quarvell::ConversionReport report = quarvell::ReadHexText({text, size}, *image);
  auto conversion = std::make_unique<PageConversion>();
  conversion->imageFile = quarvell::ImageFileOf(
      *image, encode != 0 ? quarvell::Encoding::kEncoded : quarvell::Encoding::kPlain);
  conversion->warnings = quarvell::window::ConversionWarnings(report.outcome);
  conversion->summary = Utf16(SummaryJson(conversion->imageFile, MapRanges(*image, report)));
  return conversion.release();
}

const std::uint8_t* quarvell_image_file(const PageConversion* conversion) {
  return conversion->imageFile.data();
}

std::size_t quarvell_image_file_size(const PageConversion* conversion) {
  return conversion->imageFile.size();
}

const char16_t* quarvell_warnings(const PageConversion* conversion) {
  return conversion->warnings.c_str();
}

const char16_t* quarvell_summary(const PageConversion* conversion) {
  return conversion->summary.c_str();
}

void quarvell_free_conversion(PageConversion* conversion) { delete conversion; }

const char16_t* quarvell_proposed_name(const char16_t* inputName, std::size_t length) {
  return Held(quarvell::window::ProposedOutputName({inputName, length}));
}

const char16_t* quarvell_out_of_memory_text() {
  return Held(Utf16(quarvell::window::ErrorBoxText(std::bad_alloc()) +
                    "\n\nThe page converts hex files of up to " + Grouped(kLargestPageInput) +
                    " bytes; quarvell-cli converts larger ones."));
}

const char16_t* quarvell_file_error_text(int code) {
  return Held(Utf16(quarvell::window::ErrorBoxText(quarvell::IoError(code, {}))));
}
