// info: what a hex file or an image file holds, told apart by its content,
// in words and in --json.

#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cli.h"
#include "cli_run.h"
#include "quarvell/image.h"
#include "test_files.h"

namespace quarvell {
namespace {

using nlohmann::json;
using testing::CliTest;
using testing::kEndOfFile;
using testing::kGoodImage;
using testing::Result;
using testing::WordsAt;

std::string Bytes(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

constexpr std::uint32_t kErased = 0xFFFFFF;

// Two code words, two erased ones after a gap, and a configuration word.
const std::string kSmallHex = WordsAt(0, {0x030201, 0x060504}) +
                              WordsAt(0x000008, {kErased, kErased}) +
                              WordsAt(0xF80000, {0x0FFFFF}) + kEndOfFile;

// Code at the start and in the middle, erased words higher up, code up to
// the image's end in a record and past it in the next, and a configuration
// word.
const std::string kSpreadHex =
    WordsAt(0, {1, 2}) + WordsAt(0x008000, {3, 4, 5, 6}) + WordsAt(0x00C000, {kErased, kErased}) +
    WordsAt(0x00FF48, {7, 8, 9, 10, 11, 12, 13, 14}) + WordsAt(0xF80000, {0x0FFFFF}) + kEndOfFile;

struct InfoCase {
  const char* name;
  std::string file;
  std::string out;
};

void PrintTo(const InfoCase& c, std::ostream* os) { *os << c.name; }

class CliInfo : public CliTest, public ::testing::WithParamInterface<InfoCase> {};

TEST_P(CliInfo, SaysWhatTheFileHolds) {
  const auto file = dir / "file";
  testing::WriteFile(file, GetParam().file);
  const Result result = testing::Cli({"info", file});
  EXPECT_EQ(result.code, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, file.string() + GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(
    Files, CliInfo,
    ::testing::Values(
        InfoCase{"HexFile", kSmallHex,
                 ": hex file\n"
                 "program words, by program address:\n"
                 "  0x000000-0x000002  2 words  main flash, in the image\n"
                 "  0x000008-0x00000A  2 words  main flash, in the image, erased\n"
                 "  0xF80000-0xF80000  1 word   configuration\n"
                 "words by region:\n"
                 "  main flash             4 words, 4 in the image, 2 erased\n"
                 "  configuration          1 word\n"
                 "image: 6 of 32,682 words, 0.0 %, ends at 0x00000A; 4 of them from the input\n"
                 "warnings: none\n"},
        InfoCase{
            "HexPastTheImage", kSpreadHex,
            ": hex file\n"
            "program words, by program address:\n"
            "  0x000000-0x000002  2 words  main flash, in the image\n"
            "  0x008000-0x008006  4 words  main flash, in the image\n"
            "  0x00C000-0x00C002  2 words  main flash, in the image, erased\n"
            "  0x00FF48-0x00FF4E  4 words  main flash, in the image\n"
            "  0x00FF50-0x00FF56  4 words  main flash, left out\n"
            "  0xF80000-0xF80000  1 word   configuration\n"
            "words by region:\n"
            "  main flash             16 words, 12 in the image, 2 erased\n"
            "  configuration           1 word\n"
            "image: 32,680 of 32,682 words, 99.9 %, ends at 0x00FF4E; 12 of them from the input\n"
            "warnings:\n"
            "  4 program words were left out, the first at program address 0x00FF50: the image "
            "ends at program address 0x00FF52, and records that cross or pass it are left out "
            "whole\n"},
        InfoCase{"EmptyFileIsHex", "",
                 ": hex file\n"
                 "program words, by program address: none\n"
                 "words by region: none\n"
                 "image: 0 of 32,682 words, 0.0 %\n"
                 "warnings:\n"
                 "  no end-of-file record: the file may be cut short\n"
                 "  no program word placed in the image\n"},
        InfoCase{
            "Utf16TextIsHex", std::string("\0:\0000\0000", 6),
            ": hex file\n"
            "program words, by program address: none\n"
            "words by region: none\n"
            "image: 0 of 32,682 words, 0.0 %\n"
            "warnings:\n"
            "  the input is UTF-16 text, not the plain text of a hex file: save it as ANSI, ASCII "
            "or UTF-8 text (in PowerShell: Out-File -Encoding ascii) and convert that\n"},
        InfoCase{"ImageFile", Bytes(kGoodImage),
                 ": image file\n"
                 "file length    10 bytes\n"
                 "header         says 6 image bytes, as the file holds\n"
                 "after it       6 bytes, 2 program words\n"
                 "file CRC-32    ba255709 (CRC-32/ISO-HDLC, header included)\n"
                 "image CRC-32   8bbdabe6\n"
                 "decode         would write 6 bytes of image, file CRC-32 5e25f17b, image CRC-32 "
                 "6fbd0d94\n"},
        InfoCase{"ImageWithoutHeader", std::string(1, '\0'),
                 ": image file\n"
                 "file length    1 byte\n"
                 "header         none: the file is shorter than the 4-byte header\n"
                 "file CRC-32    d202ef8d (CRC-32/ISO-HDLC, header included)\n"
                 "decode         refuses it: not an image file: 1 byte, shorter than the 4-byte "
                 "header\n"},
        InfoCase{
            "ImageWhoseHeaderSaysMore", Bytes({0, 0, 0, 9, 1, 2, 3, 4, 5, 6}),
            ": image file\n"
            "file length    10 bytes\n"
            "header         says 9 image bytes, which the file does not hold\n"
            "after it       6 bytes, 2 program words\n"
            "file CRC-32    4626fb22 (CRC-32/ISO-HDLC, header included)\n"
            "image CRC-32   81f67724\n"
            "decode         refuses it: the header says 9 image bytes, but the file holds 6\n"},
        InfoCase{"LongerThanAnImageFile", std::string(ImageCapacity + 5, '\0'),
                 ": image file\n"
                 "file length    more than 98,051 bytes, longer than any image file\n"
                 "header         says 0 image bytes, which the file does not hold\n"
                 "decode         refuses it: the header says 0 image bytes, but the file holds "
                 "more than 98047\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The map's line, where standard output is a terminal: one column for each
// 1/64 of the image's words.
TEST_F(CliTest, InfoDrawsTheMapInATerminal) {
  const std::pair<std::string, std::string> cases[] = {
      {kSmallHex, "map 0x000000 [#" + std::string(63, ' ') + "] 0x00FF52"},
      {kSpreadHex, "map 0x000000 [#" + std::string(31, '.') + '#' + std::string(15, '.') + '-' +
                       std::string(14, '.') + "#] 0x00FF52; 4 words of main flash left out"},
  };
  for (const auto& [hex, map] : cases) {
    testing::WriteFile(in, hex);
    std::ostringstream out, err;
    EXPECT_EQ(RunCli({"info", in}, out, err, true), 0);
    const Result plain = testing::Cli({"info", in});
    const std::size_t warnings = plain.out.find("warnings:");
    ASSERT_NE(warnings, std::string::npos);
    EXPECT_EQ(out.str(), plain.out.substr(0, warnings) + map + '\n' + plain.out.substr(warnings));
  }
}

// Addresses as numbers and as the messages write them; the warnings as
// convert's --json gives them.
TEST_F(CliTest, InfoJsonOfAHexFile) {
  testing::WriteFile(in, kSmallHex);
  const Result result = testing::Cli({"info", "--json", in});
  EXPECT_EQ(result.code, 0);
  EXPECT_EQ(result.err, "");
  const json none = {{"words", 0}, {"erased", 0}, {"in_image", 0}};
  const json expected = {{"command", "info"},
                         {"input", in},
                         {"result", "hex_file"},
                         {"hex_file",
                          {{"runs", json::array({{{"first", 0},
                                                  {"first_hex", "0x000000"},
                                                  {"last", 2},
                                                  {"last_hex", "0x000002"},
                                                  {"words", 2},
                                                  {"erased", false},
                                                  {"in_image", true},
                                                  {"region", "main_flash"}},
                                                 {{"first", 8},
                                                  {"first_hex", "0x000008"},
                                                  {"last", 10},
                                                  {"last_hex", "0x00000A"},
                                                  {"words", 2},
                                                  {"erased", true},
                                                  {"in_image", true},
                                                  {"region", "main_flash"}},
                                                 {{"first", 0xF80000},
                                                  {"first_hex", "0xF80000"},
                                                  {"last", 0xF80000},
                                                  {"last_hex", "0xF80000"},
                                                  {"words", 1},
                                                  {"erased", false},
                                                  {"in_image", false},
                                                  {"region", "configuration"}}})},
                           {"regions",
                            {{"main_flash", {{"words", 4}, {"erased", 2}, {"in_image", 4}}},
                             {"configuration", {{"words", 1}, {"erased", 0}, {"in_image", 0}}},
                             {"auxiliary_flash", none},
                             {"data_eeprom", none},
                             {"device_or_user_id", none},
                             {"outside_program_memory", none}}},
                           {"image",
                            {{"words", 6},
                             {"of", 32682},
                             {"percent", 0.0},
                             {"words_from_input", 4},
                             {"last_address", 10},
                             {"last_address_hex", "0x00000A"}}}}},
                         {"image_file", nullptr},
                         {"warnings", json::array()},
                         {"error", nullptr}};
  EXPECT_EQ(json::parse(result.out), expected);
}

std::vector<std::string> KindsOf(const json& warnings) {
  std::vector<std::string> kinds;
  for (const json& warning : warnings) kinds.push_back(warning["kind"]);
  return kinds;
}

TEST_F(CliTest, InfoJsonOfAHexFileWithWarnings) {
  testing::WriteFile(in, kSpreadHex);
  const json object = json::parse(testing::Cli({"info", "--json", in}).out);
  EXPECT_EQ(KindsOf(object["warnings"]), std::vector<std::string>{"program_left_out"});
  EXPECT_EQ(object["warnings"][0]["first_address"], 0x00FF50);
  EXPECT_EQ(object["hex_file"]["image"]["percent"], 99.9);
  EXPECT_EQ(object["hex_file"]["image"]["last_address_hex"], "0x00FF4E");
}

TEST_F(CliTest, InfoJsonOfAnImageFile) {
  const std::pair<std::string, json> cases[] = {
      {Bytes(kGoodImage),
       {{"file_length", 10},
        {"longer_than_an_image_file", false},
        {"header_length", 6},
        {"consistent", true},
        {"image_bytes", 6},
        {"program_words", 2},
        {"file_crc32", "ba255709"},
        {"image_crc32", "8bbdabe6"},
        {"decode_fault", nullptr},
        {"decoded",
         {{"length", 6},
          {"program_words", 2},
          {"file_crc32", "5e25f17b"},
          {"image_crc32", "6fbd0d94"}}}}},
      {std::string(1, '\0'),
       {{"file_length", 1},
        {"longer_than_an_image_file", false},
        {"header_length", nullptr},
        {"consistent", false},
        {"image_bytes", nullptr},
        {"program_words", nullptr},
        {"file_crc32", "d202ef8d"},
        {"image_crc32", nullptr},
        {"decode_fault", "not an image file: 1 byte, shorter than the 4-byte header"},
        {"decoded", nullptr}}},
  };
  for (const auto& [file, expected] : cases) {
    testing::WriteFile(in, file);
    const json object = json::parse(testing::Cli({"info", "--json", in}).out);
    EXPECT_EQ(object["result"], "image_file");
    EXPECT_EQ(object["hex_file"], nullptr);
    EXPECT_EQ(object["warnings"], json::array());
    EXPECT_EQ(object["image_file"], expected);
  }
}

TEST_F(CliTest, InfoOfAMissingFileFails) {
  const std::string missing = (dir / "missing.hex").string();
  const Result words = testing::Cli({"info", missing});
  EXPECT_EQ(words.code, 1);
  EXPECT_EQ(words.out, "");
  EXPECT_EQ(words.err, "quarvell-cli: " + missing + ": File not found.\n");
  const Result object = testing::Cli({"info", "--json", missing});
  EXPECT_EQ(object.code, 1);
  EXPECT_EQ(json::parse(object.out),
            json({{"command", "info"},
                  {"input", missing},
                  {"result", "failed"},
                  {"hex_file", nullptr},
                  {"image_file", nullptr},
                  {"warnings", json::array()},
                  {"error", {{"path", missing}, {"text", "File not found"}}}}));
}

TEST_F(CliTest, InfoTakesOneFileAndOnlyJson) {
  const std::pair<std::vector<std::filesystem::path>, std::string> cases[] = {
      {{"info"}, "info needs a FILE"},
      {{"info", in, in}, "too many files: " + in},
      {{"info", ""}, "info: the file name is empty"},
      {{"info", "--encode", in}, "unknown option '--encode' for info"},
      {{"info", "--verbose", in}, "unknown option '--verbose' for info"},
  };
  for (const auto& [args, text] : cases) {
    const Result result = testing::Cli(args);
    EXPECT_EQ(result.code, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "quarvell-cli: " + text + "\nTry 'quarvell-cli --help'.\n");
  }
}

}  // namespace
}  // namespace quarvell
