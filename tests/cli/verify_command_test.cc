/*
 * Checks the verify command, which converts a hex file and compares the result with an image file.
 * The fixture makes a plain and an encoded image with convert; the tests alter copies of them and
 * check the verdict as text and as JSON. The verdict goes to standard output with code 0 if the
 * images are equal and 1 if not, while warnings in the text form and errors go to standard error.
 * Wrong usage ends with code 2.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli_run.h"
#include "test_files.h"

namespace quarvell {
namespace {

using json = nlohmann::ordered_json;
using testing::Cli;
using testing::CliTest;
using testing::ReadBytes;
using testing::Result;

// The string is built from the whole range of bytes, so zeros in an image do not cut it short.
void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  testing::WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

// fw.hex's image: the header, then program addresses 0x000000 and 0x000002.
class CliVerifyTest : public CliTest {
 protected:
  // The base class is set up first, as both conversions read its input. If either fails, the
  // ASSERT ends the set-up and googletest skips the test's body.
  void SetUp() override {
    CliTest::SetUp();
    ASSERT_EQ(Cli({"convert", in, plain}).code, 0);
    ASSERT_EQ(Cli({"convert", "--encode", in, encoded}).code, 0);
  }
  const std::string plain = (dir / "plain.bin").string();
  const std::string encoded = (dir / "encoded.bin").string();
  const std::string changed = (dir / "changed.bin").string();
};

// An image file made from the plain or the encoded one, with a change.
struct Made {
  bool fromEncoded;
  std::size_t flipped;  // the byte changed, or npos
  std::size_t length;  // the bytes kept, or npos
};
// No valid index or length equals npos, so it can stand for no change; 0 could not, being a real
// position.
constexpr std::size_t kNone = std::string::npos;

// An image in the other form is recognised as such and not reported as a difference at some
// address. Otherwise the first differing byte is turned into a program address: after 4 header
// bytes each word takes 3, so byte 6 is in word 0, address 0x000000, and byte 7 in word 1, address
// 0x000002. Kept to 7 bytes, the file still has its header and first word, so the difference
// starts at 0x000002.
TEST_F(CliVerifyTest, SaysWhetherTheImageIsTheHexFilesAndWhereItFirstDiffers) {
  struct Case {
    Made made;
    bool encode;
    int code;
    std::string says;  // after the image's name
  };
  // The end shared by all four sentences, for the encoded form as well.
  const std::string plainOf = " image of " + in;
  const std::string isPlain = " is the plain" + plainOf + "\n";
  const std::string isEncoded = " is the encoded" + plainOf + "\n";
  const std::string notPlain = " is not the plain" + plainOf + ": ";
  const std::string notEncoded = " is not the encoded" + plainOf + ": ";
  const Case cases[] = {
      {{false, kNone, kNone}, false, 0, isPlain},
      {{true, kNone, kNone}, true, 0, isEncoded},
      {{true, kNone, kNone}, false, 1, notPlain + "it is the encoded one\n"},
      {{false, kNone, kNone}, true, 1, notEncoded + "it is the plain one\n"},
      // Byte 7 is the high byte of the second word.
      {{false, 7, kNone}, false, 1, notPlain + "they differ first at program address 0x000002\n"},
      {{false, 6, kNone}, false, 1, notPlain + "they differ first at program address 0x000000\n"},
      {{true, 8, kNone}, true, 1, notEncoded + "they differ first at program address 0x000002\n"},
      {{false, 3, kNone}, false, 1, notPlain + "its header differs\n"},
      {{false, kNone, 7},
       false,
       1,
       notPlain + "they differ first at program address 0x000002; it holds 3 image bytes where "
                  "the image holds 6\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bytes = ReadBytes(c.made.fromEncoded ? encoded : plain);
    // Flipping a bit changes the byte whatever its value, which storing a fixed value would not
    // ensure.
    if (c.made.flipped != kNone) bytes[c.made.flipped] ^= 0x40;
    if (c.made.length != kNone) bytes.resize(c.made.length);
    WriteBytes(changed, bytes);
    std::vector<std::filesystem::path> args = {"verify", in, changed};
    // The option goes after the command word, which must stay first.
    if (c.encode) args.insert(args.begin() + 1, "--encode");
    const Result result = Cli(args);
    SCOPED_TRACE(c.says);
    EXPECT_EQ(result.code, c.code);
    EXPECT_EQ(result.out, changed + c.says);
    EXPECT_EQ(result.err, "");
  }
}

TEST_F(CliVerifyTest, TheHexFilesWarningsComeAsConvertGivesThem) {
  // One word and no end-of-file record, which brings a warning but leaves the exit code at 0.
  testing::WriteFile(dir / "open.hex", testing::Record(0, 0, {1, 2, 3, 0}));
  const std::string open = (dir / "open.hex").string();
  ASSERT_EQ(Cli({"convert", open, changed}).code, 0);
  const Result result = Cli({"verify", open, changed});
  EXPECT_EQ(result.code, 0);
  EXPECT_EQ(result.out, changed + " is the plain image of " + open + "\n");
  EXPECT_EQ(result.err, "quarvell-cli: " + open +
                            ": warning: no end-of-file record: the file may be cut short\n");
}

TEST_F(CliVerifyTest, JsonGivesTheComparisonAndTheConversionsSummary) {
  std::vector<std::uint8_t> bytes = ReadBytes(plain);
  // The last of the file's 10 bytes, in the second word: (9 - 4) / 3 = 1, so the first difference
  // is at program address 2.
  bytes[9] ^= 1;
  WriteBytes(changed, bytes);
  const Result result = Cli({"verify", "--json", in, changed});
  EXPECT_EQ(result.code, 1);
  EXPECT_EQ(result.err, "");
  const json object = json::parse(result.out);
  EXPECT_EQ(object["command"], "verify");
  EXPECT_EQ(object["input"], in);
  EXPECT_EQ(object["output"], changed);
  EXPECT_EQ(object["result"], "different");
  EXPECT_EQ(object["summary"]["program_words_placed"], 2);
  EXPECT_EQ(object["image"], nullptr);
  // The lengths leave out the 4 header bytes: 10 - 4 = 6. The keys must be in the program's order,
  // since ordered_json compares them so.
  EXPECT_EQ(object["verification"], json({{"equal", false},
                                          {"other_form", false},
                                          {"header_matches", true},
                                          {"image_length", 6},
                                          {"file_image_length", 6},
                                          {"first_difference", 2},
                                          {"first_difference_hex", "0x000002"}}));
  const json same = json::parse(Cli({"verify", "--json", "--encode", in, encoded}).out);
  EXPECT_EQ(same["result"], "equal");
  EXPECT_EQ(same["encoded"], true);
  // Equal images have no first difference, so the field is there but null.
  EXPECT_EQ(same["verification"]["first_difference_hex"], nullptr);
}

TEST_F(CliVerifyTest, WrongUsageOrAMissingFileSaysWhat) {
  const std::string usage = "\nTry 'quarvell-cli --help'.\n";
  const std::string program = "quarvell-cli: ";
  const std::vector<std::pair<std::vector<std::filesystem::path>, std::string>> cases = {
      {{"verify", in}, "verify needs HEX and IMAGE"},
      {{"verify", in, plain, encoded}, "too many files: " + encoded},
      {{"verify", "-", "-"}, "verify: HEX and IMAGE cannot both be standard input"},
      {{"verify", "", plain}, "verify: the HEX name is empty"},
      {{"verify", "--strict", in, plain}, "unknown option '--strict' for verify"},
      {{"verify", "-o", plain, in}, "unknown option '-o' for verify"},
  };
  // Copied, because append changes text.
  for (auto [args, text] : cases) {
    const Result result = Cli(args);
    EXPECT_EQ(result.code, 2) << text;
    EXPECT_EQ(result.err, program + text.append(usage));
  }
  const std::string missing = (dir / "missing.bin").string();
  // Code 1 is also that of an image that differs; the empty standard output and the message on
  // standard error tell a file error from it.
  const Result result = Cli({"verify", in, missing});
  EXPECT_EQ(result.code, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "quarvell-cli: " + missing + ": File not found.\n");
}

}  // namespace
}  // namespace quarvell
