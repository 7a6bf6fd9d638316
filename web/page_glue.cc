#include "page_glue.h"

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "quarvell/convert.h"
#include "quarvell/image.h"
#include "quarvell/io_error.h"
#include "window_rules.h"

struct PageConversion {
  std::vector<std::uint8_t> imageFile;
  std::u16string warnings;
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

}  // namespace

char* quarvell_input_buffer(double size) {
  // No block of memory is half the address space; below that a size
  // converts exactly, and one byte more (an empty input's buffer) fits.
  constexpr std::size_t kHalf = std::numeric_limits<std::size_t>::max() / 2;
  if (!(size >= 0 && size < static_cast<double>(kHalf))) return nullptr;
  // Taken and given back: the heap keeps the room for the conversion.
  void* room = std::malloc(kConversionMemory);
  if (room == nullptr) return nullptr;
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

void quarvell_free_conversion(PageConversion* conversion) { delete conversion; }

const char16_t* quarvell_proposed_name(const char16_t* inputName, std::size_t length) {
  return Held(quarvell::window::ProposedOutputName({inputName, length}));
}

const char16_t* quarvell_out_of_memory_text() {
  return Held(Utf16(quarvell::window::ErrorBoxText(std::bad_alloc())));
}

const char16_t* quarvell_file_error_text(int code) {
  return Held(Utf16(quarvell::window::ErrorBoxText(quarvell::IoError(code, {}))));
}
