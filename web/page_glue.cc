#include "page_glue.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "quarvell/convert.h"
#include "quarvell/image.h"
#include "quarvell/info.h"
#include "quarvell/io_error.h"
#include "quarvell/report.h"
#include "window_rules.h"

struct PageConversion {
  std::vector<std::uint8_t> imageFile;
  std::u16string warnings;
  std::u16string summary;
};

namespace {

// What a conversion allocates besides the input: the image, the image file,
// the reader's block and its account of the dropped words, and what info
// keeps of the words, with a margin (an input of very many words apart past
// the image takes more). The web build cannot catch std::bad_alloc, so this
// is made sure of before the input is taken.
constexpr std::size_t kConversionMemory = std::size_t{4} << 20;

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

// The regions as the page names them, indexed by quarvell::Region.
constexpr std::array<const char*, quarvell::kRegionCount> kRegionNames = {
    "main flash",  "configuration",     "auxiliary flash",
    "data EEPROM", "device or user ID", "outside program memory",
};

const char* RegionName(quarvell::Region region) {
  return kRegionNames[static_cast<std::size_t>(region)];
}

std::string Quoted(const std::string& text) { return '"' + text + '"'; }
const char* Boolean(bool value) { return value ? "true" : "false"; }

// The map's ranges: the runs of words that info gives, each once, in the
// image or left out of it.
std::string RangesJson(const std::vector<quarvell::WordRun>& runs) {
  std::string json = "[";
  for (const quarvell::WordRun& run : runs) {
    if (&run != runs.data()) json += ',';
    json += "{\"first\":" + std::to_string(run.first) + ",\"last\":" + std::to_string(run.last()) +
            ",\"words\":" + std::to_string(run.words) + ",\"erased\":" + Boolean(run.erased) +
            ",\"region\":" + Quoted(RegionName(run.region)) +
            ",\"leftOut\":" + Boolean(!run.inImage) + '}';
  }
  return json + ']';
}

// The regions that hold words, in the order of quarvell::Region.
std::string RegionsJson(const quarvell::HexFileInfo& info) {
  std::string json = "[";
  for (std::size_t index = 0; index < quarvell::kRegionCount; ++index) {
    const quarvell::RegionWords& words = info.regions[index];
    if (words.words == 0) continue;
    if (json.size() > 1) json += ',';
    json += "{\"region\":" + Quoted(kRegionNames[index]) +
            ",\"words\":" + std::to_string(words.words) +
            ",\"erased\":" + std::to_string(words.erased) +
            ",\"inImage\":" + std::to_string(words.inImage) + '}';
  }
  return json + ']';
}

std::string UseJson(const quarvell::ImageUse& use) {
  return "{\"words\":" + std::to_string(use.words) +
         ",\"imageWords\":" + std::to_string(quarvell::kImageWords) +
         ",\"wordsPlaced\":" + std::to_string(use.wordsPlaced) +
         ",\"lastAddress\":" + (use.words > 0 ? std::to_string(use.lastAddress) : "null") + '}';
}

std::string SummaryJson(const quarvell::ImageFileInfo& imageFile,
                        const quarvell::HexFileInfo& info) {
  return "{\"length\":" + std::to_string(imageFile.imageBytes) +
         ",\"programWords\":" + std::to_string(imageFile.programWords) +
         ",\"fileCrc32\":" + Quoted(quarvell::Crc32Text(imageFile.fileCrc32)) +
         ",\"imageCrc32\":" + Quoted(quarvell::Crc32Text(imageFile.imageCrc32)) +
         ",\"use\":" + UseJson(info.image) + ",\"regions\":" + RegionsJson(info) +
         ",\"ranges\":" + RangesJson(info.runs) + '}';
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
  // One reading gives the image and what the input holds.
  const quarvell::HexFileInfo info = quarvell::InfoOfHexText({text, size}, *image);
  auto conversion = std::make_unique<PageConversion>();
  conversion->imageFile = quarvell::ImageFileOf(
      *image, encode != 0 ? quarvell::Encoding::kEncoded : quarvell::Encoding::kPlain);
  conversion->warnings = quarvell::window::ConversionWarnings(info.report.outcome);
  conversion->summary = Utf16(SummaryJson(quarvell::InfoOfImageBytes(conversion->imageFile), info));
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
