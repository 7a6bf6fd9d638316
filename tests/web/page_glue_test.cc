/*
 * Runs hex texts through the page's C-style glue and compares the image bytes with those of the
 * file conversion and the warnings with those the window would show. A conversion takes a fixed
 * path: get an input buffer, fill it, convert, free the input, copy the results out, free the
 * conversion. The remaining tests cover the sizes for which no buffer is given and the texts that
 * the glue shares with the window.
 */
#include "page_glue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "quarvell/convert.h"
#include "quarvell/image.h"
#include "test_files.h"
#include "window_rules.h"

namespace {

using quarvell::testing::ConvertText;
using quarvell::testing::ExtendedAddress;
using quarvell::testing::kEndOfFile;
using quarvell::testing::Record;

struct Conversion {
  std::vector<std::uint8_t> imageFile;
  std::u16string warnings;
};

// What the page's script reads of a conversion, through the glue as it does.
Conversion ConvertAsThePage(const std::string& hex, bool encode) {
  // The size crosses the glue as a double, so the conversion from size_t is spelled out.
  char* text = quarvell_input_buffer(static_cast<double>(hex.size()));
  EXPECT_NE(text, nullptr);
  std::copy(hex.begin(), hex.end(), text);
  PageConversion* conversion = quarvell_convert(text, hex.size(), encode ? 1 : 0);
  // The input is freed before any result is read, so this also requires that a conversion does not
  // lean on the text it came from.
  quarvell_free_input(text);
  const std::uint8_t* image = quarvell_image_file(conversion);
  // Both results are copied into owning containers here, because the pointers are not used once
  // the conversion is freed below.
  Conversion result{{image, image + quarvell_image_file_size(conversion)},
                    quarvell_warnings(conversion)};
  quarvell_free_conversion(conversion);
  return result;
}

std::u16string WindowWarnings(const std::string& hex) {
  auto image = std::make_unique<quarvell::ProgramImage>();
  return quarvell::window::ConversionWarnings(quarvell::ReadHexText(hex, *image).outcome);
}

TEST(PageGlue, ConvertsAsTheFileConversionAndWarnsAsTheWindow) {
  // Two program words of four bytes each, both ending in 0, so the first case raises no filler
  // warning.
  const std::vector<std::uint8_t> words = {0x00, 0x01, 0x02, 0x00, 0x03, 0x04, 0x05, 0x00};
  const std::string cases[] = {
      Record(0x0000, 0, words) + kEndOfFile,
      // Past the image's end, in two blocks: program left out, nothing placed.
      ExtendedAddress(0x0002) + Record(0x0000, 0, words) + Record(0x0200, 0, words) + kEndOfFile,
      Record(0x0000, 0, words) + ExtendedAddress(0x0002) + Record(0x0000, 0, words) +
          Record(0x0200, 0, words) + kEndOfFile,
      "not a hex file\n",
  };
  for (const std::string& hex : cases) {
    SCOPED_TRACE(hex);
    for (const bool encode : {false, true}) {
      const Conversion conversion = ConvertAsThePage(hex, encode);
      EXPECT_EQ(conversion.imageFile, ConvertText(hex, encode));
      EXPECT_EQ(conversion.warnings, WindowWarnings(hex));
    }
  }
  // A blank line stands only between two warnings, so finding one proves that this case gives at
  // least two and that the comparison above covers their joining.
  EXPECT_NE(WindowWarnings(cases[1]).find(u"\n\n"), std::u16string::npos);
  EXPECT_EQ(WindowWarnings(cases[0]), u"");
}

TEST(PageGlue, InputBufferIsNullForWhatCannotBeACountOfBytesHere) {
  const auto largest = static_cast<double>(std::numeric_limits<std::size_t>::max());
  // Half the largest size is refused too: with a 64-bit size_t, largest rounds to 2^64 as a double
  // and its half is 2^63, one more than the largest ptrdiff_t.
  for (const double size : {-1.0, std::nan(""), largest / 2, largest, HUGE_VAL})
    EXPECT_EQ(quarvell_input_buffer(size), nullptr) << size;
  // Zero is a valid count: an empty input still gets a buffer that is not null and has to be
  // freed.
  for (const double size : {0.0, 100.0}) {
    char* buffer = quarvell_input_buffer(size);
    ASSERT_NE(buffer, nullptr) << size;
    quarvell_free_input(buffer);
  }
}

TEST(PageGlue, TextsAreTheWindows) {
  const std::u16string input = u"\u043f\u0440\u043e\u0448\u0438\u0432\u043a\u0430.hex";
  EXPECT_EQ(std::u16string(quarvell_proposed_name(input.data(), input.size())),
            quarvell::window::ProposedOutputName(input));
  EXPECT_EQ(std::u16string(quarvell_out_of_memory_text()), u"Out of memory.");
  EXPECT_EQ(std::u16string(quarvell_file_error_text(2)), u"File not found.");
  EXPECT_EQ(std::u16string(quarvell_file_error_text(5)), u"File access denied.");
}

}  // namespace
