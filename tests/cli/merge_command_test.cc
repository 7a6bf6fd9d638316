/*
 * Runs the convert command with its OUTPUT named by an option, so that one or more inputs go into
 * one image, and checks the exit code, both output streams and the file written. The fixture puts
 * two hex files that share no word into a temporary folder, and a test that needs clashing words
 * rewrites the second. A merged image is compared with what ConvertText makes of the same records
 * joined in one text. The exit codes told apart are 0 for an image written, 1 for a file error, 2
 * for wrong usage and 3 for a refusal by --strict.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli_run.h"
#include "test_files.h"

namespace quarvell {
namespace {

using json = nlohmann::ordered_json;
using testing::Cli;
using testing::ConvertText;
using testing::ExtendedAddress;
using testing::kEndOfFile;
using testing::ReadBytes;
using testing::Record;
using testing::Result;
using testing::TempDir;
using testing::WriteFile;

// A bootloader at the start of the flash and its reset vector, and an
// application above it, each with its own end-of-file record.
const std::string kBootRecords = ExtendedAddress(0) + Record(0x0000, 0, {0x00, 0x02, 0x04, 0}) +
                                 Record(0x0010, 0, {1, 2, 3, 0, 4, 5, 6, 0});
// Byte addresses are twice the program addresses, so 0x0400 is program address 0x000200, and the
// last word, moved up by the second extended address, is at 0x008000. Both lie above the
// bootloader's last word at 0x00000A.
const std::string kAppRecords = ExtendedAddress(0) +
                                Record(0x0400, 0, {7, 8, 9, 0, 10, 11, 12, 0}) +
                                ExtendedAddress(1) + Record(0x0000, 0, {13, 14, 15, 0});
// The application's record at line 2 writes program address 0x000008 and
// 0x00000A, which the bootloader's line 3 wrote.
const std::string kOverlappingApp = ExtendedAddress(0) + Record(0x0010, 0, {9, 9, 9, 0}) +
                                    Record(0x0400, 0, {7, 8, 9, 0}) + kEndOfFile;

class CliMergeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The end-of-file record is added here and left out of the constants, so that a test can join
    // both sets of records in front of a single one.
    WriteFile(boot, kBootRecords + kEndOfFile);
    WriteFile(app, kAppRecords + kEndOfFile);
  }
  // Declared before the paths, which are built from it as the members are initialised in order.
  TempDir dir;
  const std::string boot = (dir / "boot.hex").string();
  const std::string app = (dir / "app.hex").string();
  const std::string out = (dir / "out.bin").string();
};

TEST_F(CliMergeTest, TwoInputsGiveTheImageOfBothJoinedByHandInEveryFormOfTheOption) {
  const std::vector<std::vector<std::filesystem::path>> cases = {
      {"convert", "-o", out, boot, app},
      {"convert", "-o" + out, boot, app},
      {"convert", "--output", out, boot, app},
      {"convert", boot, "--output=" + out, app},
      {"convert", "--encode", "-o", out, boot, app},
  };
  // Each file ends with its own end-of-file record, but this text has just one, after the last
  // record. Equal images thus show that the first input's record ends that input and not the
  // merge.
  const std::string joined = kBootRecords + kAppRecords + kEndOfFile;
  for (const auto& args : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const Result result = Cli(args);
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    // The one case with --encode has it right after the command, so this argument alone tells
    // which form to expect.
    const bool encode = args[1] == "--encode";
    EXPECT_EQ(ReadBytes(out), ConvertText(joined, encode));
  }
}

TEST_F(CliMergeTest, OneInputWithTheOptionIsTheTwoFileForm) {
  ASSERT_EQ(Cli({"convert", boot, (dir / "plain.bin").string()}).code, 0);
  const Result result = Cli({"convert", "--verbose", "-o", out, boot});
  // Both verbose runs name the same OUTPUT, so the texts they print can be compared whole.
  const Result plain = Cli({"convert", "--verbose", boot, out});
  EXPECT_EQ(result.code, 0);
  EXPECT_EQ(result.out, plain.out);
  EXPECT_EQ(ReadBytes(out), ReadBytes(dir / "plain.bin"));
}

TEST_F(CliMergeTest, WordsOfTwoInputsAreWarnedOfWithBothNamesOrRefused) {
  WriteFile(app, kOverlappingApp);
  const Result warned = Cli({"convert", "-o", out, boot, app});
  EXPECT_EQ(warned.code, 0);
  EXPECT_EQ(warned.err, "quarvell-cli: " + app + ": warning: 1 program word written by " + boot +
                            " at line 3 and again by " + app +
                            " at line 2, the first at program address 0x000008: the image "
                            "holds the later words\n");
  // The records are joined in the order of the command line, so the application's word is the
  // later one here too.
  EXPECT_EQ(ReadBytes(out), ConvertText(kBootRecords + kOverlappingApp));

  // The first run wrote this file; left in place, it would fail the check that the refused run
  // wrote nothing.
  std::filesystem::remove(out);
  const Result refused = Cli({"convert", "--strict", "-o", out, boot, app});
  EXPECT_EQ(refused.code, 3);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, app + ":2: data record overwrites program address 0x000008, written by " +
                             boot + " at line 3\nquarvell-cli: " + app +
                             ": refused by --strict, nothing written.\n");
  EXPECT_FALSE(std::filesystem::exists(out));
}

// Each input's part is its own summary as convert --verbose gives it alone,
// under its name; the image's lines are the one image's.
TEST_F(CliMergeTest, VerboseSummarisesEachInputAndTheOneImage) {
  // Gives the lines from first up to but not including last, counted from 0, each with its
  // newline. The text must end with a newline, because end is taken as one past the newline found.
  const auto linesOf = [](const std::string& text, std::size_t first, std::size_t last) {
    std::string lines;
    std::size_t at = 0;
    for (std::size_t line = 0; at < text.size(); ++line) {
      const std::size_t end = text.find('\n', at) + 1;
      if (line >= first && line < last) lines += text.substr(at, end - at);
      at = end;
    }
    return lines;
  };
  const std::string alone = (dir / "alone.bin").string();
  const std::string bootAlone = Cli({"convert", "--verbose", boot, alone}).out;
  const std::string appAlone = Cli({"convert", "--verbose", app, alone}).out;
  WriteFile(dir / "both.hex", kBootRecords + kAppRecords + kEndOfFile);
  // The image's two lines depend on both inputs, so they are taken from a conversion of the joined
  // file and not from either input alone.
  const std::string both = Cli({"convert", "--verbose", (dir / "both.hex").string(), alone}).out;
  // A summary: the header line, 18 lines of the input, 2 of the image.
  ASSERT_EQ(std::count(bootAlone.begin(), bootAlone.end(), '\n'), 21);
  const Result result = Cli({"convert", "--verbose", "-o", out, boot, app});
  EXPECT_EQ(result.code, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, boot + " + " + app + " -> " + out + "\n" + boot + ":\n" +
                            linesOf(bootAlone, 1, 19) + app + ":\n" + linesOf(appAlone, 1, 19) +
                            linesOf(both, 19, 21));
}

// With --json the overlap is reported in the object and standard error stays empty, though the run
// still succeeds.
TEST_F(CliMergeTest, JsonListsEachInputsSummaryAndNamesTheInputsOfEachEntry) {
  WriteFile(app, kOverlappingApp);
  const Result result = Cli({"convert", "--json", "-o", out, boot, app});
  EXPECT_EQ(result.code, 0);
  EXPECT_EQ(result.err, "");
  const json object = json::parse(result.out);
  // The single input field holds the first of the inputs; the full list is under inputs.
  EXPECT_EQ(object["input"], boot);
  EXPECT_EQ(object["result"], "written");
  // With two inputs there is no one summary, so this is null and each entry of inputs has its own.
  // The image runs from 0 to the word at index 0x0400 / 4 = 0x100, which makes 0x101 words of 3
  // bytes, 771 in all.
  EXPECT_EQ(object["summary"], nullptr);
  // To the word at byte address 0x0400, program address 0x000200.
  EXPECT_EQ(object["image"]["length"], 3 * 0x101);
  // An ordered_json object compares its keys in order, so they are listed here as the program
  // writes them. The line and input fields are those of the later writer, the earlier_ ones those
  // of the writer it replaced.
  EXPECT_EQ(object["warnings"],
            json::array({{{"kind", "inputs_overlap"},
                          {"count", 1},
                          {"total", nullptr},
                          {"first_line", 2},
                          {"first_address", 8},
                          {"earlier_line", 3},
                          {"first_address_hex", "0x000008"},
                          {"message", "1 program word written by " + boot +
                                          " at line 3 and again by " + app +
                                          " at line 2, the first at program address 0x000008: "
                                          "the image holds the later words"},
                          {"input", app},
                          {"earlier_input", boot}}}));
  // The text has no position; the message is the same text with the file and line put before it.
  const std::string problem =
      "data record overwrites program address 0x000008, written by " + boot + " at line 3";
  EXPECT_EQ(
      object["problems"],
      json::array(
          {{{"line", 2}, {"text", problem}, {"message", app + ":2: " + problem}, {"input", app}}}));
  EXPECT_EQ(object["problem_count"], 1);
  ASSERT_EQ(object["inputs"].size(), 2U);
  // The bootloader's records hold 1 + 2 words and the overlapping application's 1 + 1. The
  // replaced word counts for both inputs.
  const int placed[] = {3, 2};
  for (std::size_t index = 0; index < 2; ++index) {
    const json& input = object["inputs"][index];
    EXPECT_EQ(input["input"], index == 0 ? boot : app);
    EXPECT_EQ(input["summary"]["program_words_placed"], placed[index]);
    // The overlap is a problem of the later input alone: 0 for the bootloader at index 0, 1 for
    // the application at index 1.
    EXPECT_EQ(input["problem_count"], static_cast<int>(index));
  }
}

// A missing file is named whether it comes first or last. In the third case the output is also an
// input, which must be refused before it is opened for writing, or its records would be lost.
TEST_F(CliMergeTest, AFileErrorOfAnyInputNamesItAndWritesNothing) {
  const std::string missing = (dir / "missing.hex").string();
  const std::vector<std::pair<std::vector<std::filesystem::path>, std::string>> cases = {
      {{"convert", "-o", out, boot, missing}, missing + ": File not found"},
      {{"convert", "-o", out, missing, app}, missing + ": File not found"},
      {{"convert", "-o", app, boot, app}, app + ": I/O error 32 (the output is the input file)"},
  };
  const std::string program = "quarvell-cli: ";
  // Taken by value, since append below changes text.
  for (auto [args, text] : cases) {
    const Result result = Cli(args);
    EXPECT_EQ(result.code, 1) << text;
    EXPECT_EQ(result.err, program + text.append(".\n"));
    EXPECT_FALSE(std::filesystem::exists(out));
  }
  // Still the fixture's content, so the case that named it as the output left it alone.
  EXPECT_EQ(testing::ReadFile(app), kAppRecords + kEndOfFile);
}

// Wrong usage ends with code 2, one line on the cause and the hint at --help, all on standard
// error. A longer word such as --outputs is not taken for --output, and decode does not know the
// option.
TEST_F(CliMergeTest, WrongUsageOfTheOptionSaysWhat) {
  const std::string usage = "\nTry 'quarvell-cli --help'.\n";
  const std::string program = "quarvell-cli: ";
  const std::vector<std::pair<std::vector<std::filesystem::path>, std::string>> cases = {
      {{"convert", boot, "-o"}, "convert: -o needs the OUTPUT"},
      {{"convert", boot, "--output"}, "convert: --output needs the OUTPUT"},
      {{"convert", "-o", out, "--output=x.bin", boot}, "convert: the OUTPUT is named twice"},
      {{"convert", "-o", out}, "convert needs an INPUT file"},
      {{"convert", "--output=", boot}, "convert: the output name is empty"},
      {{"convert", "-o", out, boot, ""}, "convert: an input name is empty"},
      {{"convert", "-o", out, "-", app, "-"}, "convert: standard input can be one INPUT only"},
      {{"convert", "-o", out, "--json", "--verbose", boot},
       "convert: --json and --verbose exclude each other"},
      {{"decode", "-o", out, boot}, "unknown option '-o' for decode"},
      {{"convert", "--outputs", out, boot}, "unknown option '--outputs' for convert"},
  };
  for (auto [args, text] : cases) {
    const Result result = Cli(args);
    EXPECT_EQ(result.code, 2) << text;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, program + text.append(usage));
  }
  // After "--" it is a file name.
  EXPECT_EQ(Cli({"convert", "--output", out, "--", boot, "-o"}).err,
            "quarvell-cli: -o: File not found.\n");
}

}  // namespace
}  // namespace quarvell
