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
#include "quarvell/report.h"
#include "temp_dir.h"
#include "test_files.h"
#include "window_rules.h"

namespace {

using quarvell::testing::ConvertText;
using quarvell::testing::ExtendedAddress;
using quarvell::testing::kEndOfFile;
using quarvell::testing::Record;
using quarvell::testing::TempDir;
using quarvell::testing::WriteFile;

struct Conversion {
  std::vector<std::uint8_t> imageFile;
  std::u16string warnings;
  std::u16string summary;
};

// What the page's script reads of a conversion, through the glue as it does.
Conversion ConvertAsThePage(const std::string& hex, bool encode) {
  char* text = quarvell_input_buffer(static_cast<double>(hex.size()));
  EXPECT_NE(text, nullptr);
  std::copy(hex.begin(), hex.end(), text);
  PageConversion* conversion = quarvell_convert(text, hex.size(), encode ? 1 : 0);
  quarvell_free_input(text);
  const std::uint8_t* image = quarvell_image_file(conversion);
  Conversion result{{image, image + quarvell_image_file_size(conversion)},
                    quarvell_warnings(conversion),
                    quarvell_summary(conversion)};
  quarvell_free_conversion(conversion);
  return result;
}

std::u16string WindowWarnings(const std::string& hex) {
  auto image = std::make_unique<quarvell::ProgramImage>();
  return quarvell::window::ConversionWarnings(quarvell::ReadHexText(hex, *image).outcome);
}

TEST(PageGlue, ConvertsAsTheFileConversionAndWarnsAsTheWindow) {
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
  EXPECT_NE(WindowWarnings(cases[1]).find(u"\n\n"), std::u16string::npos);
  EXPECT_EQ(WindowWarnings(cases[0]), u"");
}

// The CRC-32s of the image file, as quarvell-cli gives them: the engine's,
// of a conversion of the same text from a file.
std::string EngineSums(const std::string& hex, bool encode) {
  const TempDir dir;
  WriteFile(dir / "in.hex", hex);
  const quarvell::ConversionReport report =
      quarvell::ConvertHexFile(dir / "in.hex", dir / "out.bin",
                               encode ? quarvell::Encoding::kEncoded : quarvell::Encoding::kPlain,
                               quarvell::Checking::kForWarnings, {}, quarvell::Sums::kComputed);
  return R"("fileCrc32":")" + quarvell::Crc32Text(report.imageFileCrc32) + R"(","imageCrc32":")" +
         quarvell::Crc32Text(report.imageCrc32) + '"';
}

std::string Utf8(const std::u16string& ascii) { return {ascii.begin(), ascii.end()}; }

TEST(PageGlue, SummaryHasTheImagesSumsAndTheMapsRanges) {
  const std::vector<std::uint8_t> words = {0x00, 0x01, 0x02, 0x00, 0x03, 0x04, 0x05, 0x00,
                                           0xFF, 0xFF, 0xFF, 0x00, 0x06, 0x07, 0x08, 0x00};
  const struct {
    std::string hex;
    std::string length;  // and program words
    std::string ranges;
  } cases[] = {
      // Words with data at 0x000000 (one erased among them) and 0x000020,
      // 12 erased words apart: one range; then 0x000100, 108 words further.
      {Record(0x0000, 0, words) + Record(0x0040, 0, words) + Record(0x0200, 0, words) + kEndOfFile,
       R"("length":396,"programWords":132)",
       R"({"first":0,"last":38,"words":6,"erased":false,"region":"main flash","leftOut":false},)"
       R"({"first":256,"last":262,"words":3,"erased":false,"region":"main flash","leftOut":false})"},
      // Words at 0x00FF00, in the image; from 0x010000, past its end, where
      // those in the top block of the flash are not counted; and in
      // auxiliary flash.
      {ExtendedAddress(0x0001) + Record(0xFE00, 0, words) + ExtendedAddress(0x0002) +
           Record(0x0000, 0, words) + Record(0x0200, 0, words) + ExtendedAddress(0x00FE) +
           Record(0x0000, 0, words) + kEndOfFile,
       R"("length":97932,"programWords":32644)",
       R"({"first":65280,"last":65286,"words":3,"erased":false,"region":"main flash","leftOut":false},)"
       R"({"first":65536,"last":null,"words":3,"erased":false,"region":"main flash","leftOut":true},)"
       R"({"first":8323072,"last":null,"words":3,"erased":false,"region":"auxiliary flash",)"
       R"("leftOut":true})"},
      {"not a hex file\n", R"("length":0,"programWords":0)", ""},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.hex);
    for (const bool encode : {false, true}) {
      EXPECT_EQ(Utf8(ConvertAsThePage(test.hex, encode).summary),
                "{" + test.length + "," + EngineSums(test.hex, encode) + ",\"ranges\":[" +
                    test.ranges + "]}");
    }
  }
}

TEST(PageGlue, InputBufferIsNullForWhatCannotBeACountOfBytesHere) {
  const auto largest = static_cast<double>(std::numeric_limits<std::size_t>::max());
  const auto aboveThePages = static_cast<double>(kLargestPageInput + 1);
  for (const double size : {-1.0, std::nan(""), aboveThePages, largest / 2, largest, HUGE_VAL})
    EXPECT_EQ(quarvell_input_buffer(size), nullptr) << size;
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
  EXPECT_EQ(std::u16string(quarvell_out_of_memory_text()),
            u"Out of memory.\n\nThe page converts hex files of up to 2,000,000,000 bytes; "
            u"quarvell-cli converts larger ones.");
  EXPECT_EQ(std::u16string(quarvell_file_error_text(2)), u"File not found.");
  EXPECT_EQ(std::u16string(quarvell_file_error_text(5)), u"File access denied.");
}

}  // namespace
