#include "page_glue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "quarvell/convert.h"
#include "quarvell/image.h"
#include "quarvell/info.h"
#include "quarvell/report.h"
#include "real_hex_files.h"
#include "temp_dir.h"
#include "test_files.h"
#include "window_rules.h"

namespace {

using quarvell::testing::ConvertText;
using quarvell::testing::ExtendedAddress;
using quarvell::testing::kEndOfFile;
using quarvell::testing::ReadFile;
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

const char* Boolean(bool value) { return value ? "true" : "false"; }

// A range of the summary, from program address first to last.
std::string Range(std::uint32_t first, std::uint32_t last, std::int64_t words, bool erased,
                  const std::string& region, bool leftOut) {
  return R"({"first":)" + std::to_string(first) + R"(,"last":)" + std::to_string(last) +
         R"(,"words":)" + std::to_string(words) + R"(,"erased":)" + Boolean(erased) +
         R"(,"region":")" + region + R"(","leftOut":)" + Boolean(leftOut) + "}";
}

std::string RegionWords(const std::string& region, std::int64_t words, std::int64_t erased,
                        std::int64_t inImage) {
  return R"({"region":")" + region + R"(","words":)" + std::to_string(words) + R"(,"erased":)" +
         std::to_string(erased) + R"(,"inImage":)" + std::to_string(inImage) + "}";
}

std::string Use(std::int64_t words, std::int64_t placed, const std::string& lastAddress) {
  return R"({"words":)" + std::to_string(words) + R"(,"imageWords":32682,"wordsPlaced":)" +
         std::to_string(placed) + R"(,"lastAddress":)" + lastAddress + "}";
}

// Joined with commas.
std::string List(const std::vector<std::string>& items) {
  std::string list;
  for (const std::string& item : items) list += (list.empty() ? "" : ",") + item;
  return list;
}

TEST(PageGlue, SummaryHasTheImagesSumsAndWhatTheInputHolds) {
  const std::vector<std::uint8_t> data = {0x00, 0x01, 0x02, 0x00, 0x03, 0x04, 0x05, 0x00,
                                          0x06, 0x07, 0x08, 0x00, 0x09, 0x0A, 0x0B, 0x00};
  const std::vector<std::uint8_t> oneErased = {0x00, 0x01, 0x02, 0x00, 0x03, 0x04, 0x05, 0x00,
                                               0xFF, 0xFF, 0xFF, 0x00, 0x06, 0x07, 0x08, 0x00};
  const struct {
    std::string hex;
    std::string length;  // and program words
    std::string use;
    std::vector<std::string> regions;
    std::vector<std::string> ranges;
  } cases[] = {
      // An erased word among the image's; data EEPROM, a device ID and a word
      // past program memory, none of them in the image.
      {Record(0x0000, 0, oneErased) + ExtendedAddress(0x00FF) +
           Record(0xE000, 0, {0xAB, 0x00, 0x00, 0x00, 0xCD, 0xEF, 0x00, 0x00}) +
           ExtendedAddress(0x01FE) + Record(0x0000, 0, {0x12, 0x34, 0x00, 0x00}) +
           ExtendedAddress(0x0200) + Record(0x0000, 0, {0x01, 0x02, 0x03, 0x00}) + kEndOfFile,
       R"("length":12,"programWords":4)",
       Use(4, 4, "6"),
       {RegionWords("main flash", 4, 1, 4), RegionWords("data EEPROM", 2, 0, 0),
        RegionWords("device or user ID", 1, 0, 0), RegionWords("outside program memory", 1, 0, 0)},
       {Range(0x000000, 0x000002, 2, false, "main flash", false),
        Range(0x000004, 0x000004, 1, true, "main flash", false),
        Range(0x000006, 0x000006, 1, false, "main flash", false),
        Range(0x7FF000, 0x7FF002, 2, false, "data EEPROM", true),
        Range(0xFF0000, 0xFF0000, 1, false, "device or user ID", true),
        Range(0x1000000, 0x1000000, 1, false, "outside program memory", true)}},
      // Words at 0x00FF00, in the image; from 0x010000, past its end; in
      // auxiliary flash; and configuration words, one erased.
      {ExtendedAddress(0x0001) + Record(0xFE00, 0, data) + ExtendedAddress(0x0002) +
           Record(0x0000, 0, data) + ExtendedAddress(0x00FE) + Record(0x0000, 0, data) +
           ExtendedAddress(0x01F0) +
           Record(0x0000, 0, {0xCF, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00}) + kEndOfFile,
       R"("length":97932,"programWords":32644)",
       Use(32644, 4, "65286"),
       {RegionWords("main flash", 8, 0, 4), RegionWords("configuration", 2, 1, 0),
        RegionWords("auxiliary flash", 4, 0, 0)},
       {Range(0x00FF00, 0x00FF06, 4, false, "main flash", false),
        Range(0x010000, 0x010006, 4, false, "main flash", true),
        Range(0x7F0000, 0x7F0006, 4, false, "auxiliary flash", true),
        Range(0xF80000, 0xF80000, 1, false, "configuration", true),
        Range(0xF80002, 0xF80002, 1, true, "configuration", true)}},
      {"not a hex file\n", R"("length":0,"programWords":0)", Use(0, 0, "null"), {}, {}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.hex);
    for (const bool encode : {false, true}) {
      EXPECT_EQ(Utf8(ConvertAsThePage(test.hex, encode).summary),
                "{" + test.length + "," + EngineSums(test.hex, encode) + R"(,"use":)" + test.use +
                    R"(,"regions":[)" + List(test.regions) + R"(],"ranges":[)" + List(test.ranges) +
                    "]}");
    }
  }
}

// What info tells of a file, in the summary's terms.
std::string InfoJson(const quarvell::HexFileInfo& info) {
  const char* const names[] = {"main flash",  "configuration",     "auxiliary flash",
                               "data EEPROM", "device or user ID", "outside program memory"};
  std::vector<std::string> regions;
  for (std::size_t index = 0; index < quarvell::kRegionCount; ++index) {
    const quarvell::RegionWords& words = info.regions[index];
    if (words.words > 0)
      regions.push_back(RegionWords(names[index], words.words, words.erased, words.inImage));
  }
  std::vector<std::string> ranges;
  for (const quarvell::WordRun& run : info.runs)
    ranges.push_back(Range(run.first, run.last(), run.words, run.erased,
                           names[static_cast<std::size_t>(run.region)], !run.inImage));
  const quarvell::ImageUse& use = info.image;
  return R"("use":)" +
         Use(use.words, use.wordsPlaced, use.words > 0 ? std::to_string(use.lastAddress) : "null") +
         R"(,"regions":[)" + List(regions) + R"(],"ranges":[)" + List(ranges) + "]}";
}

// The example and, when QUARVELL_HEX_FILES names them, real files: the image
// the file's conversion, and the map's ranges, the regions' words and the
// image's use what info reads in the file.
TEST(PageGlue, SummaryIsWhatInfoTellsOfTheExampleAndRealFiles) {
  std::vector<std::filesystem::path> files = quarvell::testing::RealHexFiles();
  files.insert(files.begin(), std::filesystem::path(QUARVELL_EXAMPLES_DIR) / "blink.hex");
  for (const std::filesystem::path& file : files) {
    SCOPED_TRACE(file.string());
    const std::string hex = ReadFile(file);
    const Conversion conversion = ConvertAsThePage(hex, false);
    EXPECT_EQ(conversion.imageFile, ConvertText(hex));
    const std::string summary = Utf8(conversion.summary);
    const std::size_t info = summary.find(R"("use":)");
    ASSERT_NE(info, std::string::npos);
    EXPECT_EQ(summary.substr(info), InfoJson(quarvell::InfoOfHexFile(file)));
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
