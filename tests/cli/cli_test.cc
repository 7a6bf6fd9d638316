/*
 * Runs the command line through Cli with a list of arguments and checks its exit code, both output
 * streams and the files it leaves. Success is 0 even with warnings, a file error 1, wrong usage 2
 * and a refusal by --strict 3. The fixture gives a folder, dir, and in it a good input, in, which
 * many tests overwrite with their own hex text before they run. Messages are mostly compared in
 * full, so a change to the wording of a warning or an error has to be made here as well.
 */
#include "cli.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cli_run.h"
#include "names.h"
#include "quarvell/convert.h"
#include "test_files.h"

namespace quarvell {
namespace {

using testing::Cli;
using testing::CliTest;
using testing::kGoodHex;
using testing::kGoodImage;
using testing::kTwoReplacements;
using testing::ReadBytes;
using testing::ReadFile;
using testing::Record;
using testing::Result;
using testing::WithUnshowable;
using testing::WriteFile;

// With no output named, the image lands beside the input. Silence on both streams matters to
// scripts: warnings would show on the one, and the summary on the other is for --verbose alone.
TEST_F(CliTest, ConvertWritesBesideTheInputAndSaysNothing) {
  const Result result = Cli({"convert", in});
  EXPECT_EQ(result.code, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(ReadBytes(dir / "fw.bin"), kGoodImage);
}

// Only the last extension is replaced: fw.v2.hex becomes fw.v2.bin and not fw.bin, while a name
// without one gets .bin added.
TEST_F(CliTest, DefaultOutputReplacesOrAddsTheExtension) {
  WriteFile(dir / "fw", kGoodHex);
  WriteFile(dir / "fw.v2.hex", kGoodHex);
  EXPECT_EQ(Cli({"convert", (dir / "fw").string()}).code, 0);
  EXPECT_EQ(Cli({"convert", (dir / "fw.v2.hex").string()}).code, 0);
  EXPECT_TRUE(std::filesystem::exists(dir / "fw.bin"));
  EXPECT_TRUE(std::filesystem::exists(dir / "fw.v2.bin"));
}

// Calls DefaultOutput directly and touches no file, so it does not depend on which names the file
// system can hold.
TEST(CliDefaultOutput, IsFormedOnThePath) {
  const std::pair<const char8_t*, const char8_t*> cases[] = {
      {u8"fw.hex", u8"fw.bin"},
      {u8"fw", u8"fw.bin"},
      {u8"fw.v2.hex", u8"fw.v2.bin"},
      {u8"prüfung/fw-ü.hex", u8"prüfung/fw-ü.bin"},
      {u8"固件/прошивка.hex", u8"固件/прошивка.bin"},
  };
  // The native strings are compared because comparing paths goes by their elements and would let a
  // difference in separators pass.
  for (const auto& [input, output] : cases)
    EXPECT_EQ(DefaultOutput(input).native(), std::filesystem::path(output).native());
}

// The path's UTF-8 bytes in a plain string, to set against what the program prints. On Windows,
// string() could turn the name into another code page instead.
std::string Utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

// The arguments are passed as paths and not as narrow strings, so the names reach the program
// whole on each platform. The cases cover a default and a named output, in folders whose names are
// outside ASCII too.
TEST_F(CliTest, NamesOutsideAsciiReachTheFilesAndTheMessages) {
  struct Case {
    const char8_t* input;
    const char8_t* output;  // nullptr: the default
    const char8_t* written;
  };
  const Case cases[] = {
      {u8"prüfung/fw-ü.hex", nullptr, u8"prüfung/fw-ü.bin"},
      {u8"prüfung/fw-ü.hex", u8"prüfung/äöü.bin", u8"prüfung/äöü.bin"},
      {u8"固件/прошивка.hex", nullptr, u8"固件/прошивка.bin"},
      {u8"固件/прошивка.hex", u8"固件/输出.bin", u8"固件/输出.bin"},
  };
  const std::filesystem::path root = dir.path();
  for (const auto& [input, output, written] : cases) {
    // The conversion is given a folder that exists. Two cases share each folder, and creating it
    // again is no error.
    std::filesystem::create_directories((root / input).parent_path());
    WriteFile(root / input, kGoodHex);
    std::vector<std::filesystem::path> args = {"convert", root / input};
    // A null output leaves the argument out altogether, which is not the same as passing an empty
    // name.
    if (output) args.push_back(root / output);
    const Result result = Cli(args);
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(ReadBytes(root / written), kGoodImage);
  }
  // The folder is there from the cases above, so it is the file alone that is missing.
  const std::filesystem::path missing = root / u8"固件/fehlt-ü.hex";
  EXPECT_EQ(Cli({"convert", missing}).err,
            "quarvell-cli: " + Utf8(missing) + ": File not found.\n");
}

// Such a name has to open the right file although it cannot be printed exactly. The message shows
// replacement characters, while the file is reached under the unchanged name.
TEST_F(CliTest, NamesThatNoUtf8HoldsAreConvertedAndShownWithReplacements) {
  const std::filesystem::path input = WithUnshowable(dir.path() / "fw-", ".hex");
  const std::filesystem::path output = WithUnshowable(dir.path() / "out-", ".bin");
  const std::string shownInput = Utf8(dir.path() / "fw-") + kTwoReplacements + ".hex";
  const std::string shownOutput = Utf8(dir.path() / "out-") + kTwoReplacements + ".bin";
  // Windows and POSIX hold such names; wine keeps its files under Unix names
  // and takes one for a missing file. Either way, no exception and the name
  // shown.
  const bool held = (std::ofstream(input, std::ios::binary) << kGoodHex).good();
  // One run reads a file of such a name and derives its output from it; the other reads the
  // ordinary input and writes to such a name. Both ways through the file layer are covered.
  const Result byDefault = Cli({"convert", input});
  const Result named = Cli({"convert", "--verbose", in, output});
  if (held) {
    EXPECT_EQ(byDefault.code, 0) << byDefault.err;
    EXPECT_EQ(ReadBytes(WithUnshowable(dir.path() / "fw-", ".bin")), kGoodImage);
    EXPECT_EQ(named.code, 0) << named.err;
    EXPECT_EQ(ReadBytes(output), kGoodImage);
    // The summary's first line is the only place where a successful run shows the output's name,
    // hence --verbose above.
    EXPECT_EQ(named.out.substr(0, named.out.find('\n')), in + " -> " + shownOutput);
  } else {
    // The file could not be created, so the same commands must end as plain file errors, with the
    // name shown in the same way.
    EXPECT_EQ(byDefault.code, 1);
    EXPECT_EQ(byDefault.err, "quarvell-cli: " + shownInput + ": File not found.\n");
    EXPECT_EQ(named.code, 1);
    EXPECT_EQ(named.err, "quarvell-cli: " + shownOutput + ": File not found.\n");
  }

  // This file is never created, so the result is the same whether or not the system can hold the
  // name.
  const Result missing = Cli({"convert", WithUnshowable(dir.path() / "missing-", ".hex")});
  EXPECT_EQ(missing.code, 1);
  EXPECT_EQ(missing.err, "quarvell-cli: " + Utf8(dir.path() / "missing-") + kTwoReplacements +
                             ".hex: File not found.\n");

  const std::string usage = "\nTry 'quarvell-cli --help'.\n";
  // Options and commands are echoed in usage errors, so they need the same replacements as file
  // names do. Both are refused as wrong usage, with 2, although the input itself is good.
  const Result option = Cli({"convert", WithUnshowable("--f", ""), in});
  EXPECT_EQ(option.code, 2);
  EXPECT_EQ(option.err,
            "quarvell-cli: unknown option '--f" + kTwoReplacements + "' for convert" + usage);
  const Result command = Cli({WithUnshowable("", ""), in});
  EXPECT_EQ(command.code, 2);
  EXPECT_EQ(command.err, "quarvell-cli: unknown command '" + kTwoReplacements + "'" + usage);
}

// Decoding takes its input from the file that --encode wrote, so the two commands are checked
// against each other through real files.
TEST_F(CliTest, EncodeThenDecodeGivesThePlainImage) {
  const std::string plain = (dir / "plain.bin").string();
  const std::string encoded = (dir / "encoded.bin").string();
  const std::string decoded = (dir / "decoded.bin").string();
  // Asserted, because the comparisons below would say nothing without both files.
  ASSERT_EQ(Cli({"convert", in, plain}).code, 0);
  ASSERT_EQ(Cli({"convert", "--encode", in, encoded}).code, 0);
  // Without this, an --encode that changed nothing would pass the round trip as well.
  EXPECT_NE(ReadBytes(encoded), ReadBytes(plain));
  EXPECT_EQ(Cli({"decode", encoded, decoded}).code, 0);
  EXPECT_EQ(ReadBytes(decoded), ReadBytes(plain));
}

// Each failure names the path at fault, the input's or the output's, so that a user with two names
// on the command line can tell which to mend.
TEST_F(CliTest, FileErrorNamesThePath) {
  const std::string missing = (dir / "missing.hex").string();
  EXPECT_EQ(Cli({"convert", missing}).err, "quarvell-cli: " + missing + ": File not found.\n");
  EXPECT_EQ(Cli({"convert", missing}).code, 1);
  // An OUTPUT that names a folder, whether it exists or not.
  const std::string folder = (dir / "build/").string();
  // The same command runs twice, before and after the folder is created: the slash at the end says
  // folder either way, but the reason given differs.
  const Result missingFolder = Cli({"convert", in, folder});
  EXPECT_EQ(missingFolder.code, 1);
  EXPECT_EQ(missingFolder.err,
            "quarvell-cli: " + folder + ": Invalid filename (no such folder).\n");
  std::filesystem::create_directory(dir / "build");
  EXPECT_EQ(Cli({"convert", in, folder}).err,
            "quarvell-cli: " + folder + ": File access denied (a folder, not a file).\n");
  // 32 is the sharing-violation code, used on every platform here, with the true reason in
  // brackets.
  const Result self = Cli({"convert", in, in});
  EXPECT_EQ(self.code, 1);
  EXPECT_EQ(self.err, "quarvell-cli: " + in + ": I/O error 32 (the output is the input file).\n");
  // Two bytes cannot hold the 4-byte header, so decoding stops before there is any length to read.
  WriteFile(dir / "short.bin", "12");
  const Result decode = Cli({"decode", (dir / "short.bin").string(), (dir / "x.bin").string()});
  EXPECT_EQ(decode.code, 1);
  EXPECT_EQ(decode.err, "quarvell-cli: " + (dir / "short.bin").string() +
                            ": not an image file: 2 bytes, shorter than the 4-byte header.\n");
}

// The cases in order: no command, no input, an unknown option, decode without its output, an
// option that only convert has, one name too many and an unknown command. Unlike convert, decode
// has no default output.
TEST_F(CliTest, WrongUsageExitsWithTwo) {
  const std::vector<std::vector<std::filesystem::path>> cases = {
      {},
      {"convert"},
      {"convert", "--fast", in},
      {"decode", in},
      {"decode", "--encode", in, "x"},
      {"convert", in, "a", "b"},
      {"flash", in},
  };
  for (const auto& args : cases) {
    const Result result = Cli(args);
    // The arguments are printed with a failure, since the loop alone would not tell which case it
    // was.
    EXPECT_EQ(result.code, 2) << ::testing::PrintToString(args);
    EXPECT_NE(result.err, "");
    // Errors stay off standard output, so that whatever reads it never takes a message for a
    // result.
    EXPECT_EQ(result.out, "");
  }
  // One case is compared in full; the loop only asks that something was said.
  EXPECT_EQ(Cli({"convert", "--fast", in}).err,
            "quarvell-cli: unknown option '--fast' for convert\nTry 'quarvell-cli --help'.\n");
}

TEST_F(CliTest, HelpAndVersionGoToStdout) {
  const Result help = Cli({"--help"});
  EXPECT_EQ(help.code, 0);
  // Only the usage line is looked for, so the rest of the help can change freely. The version's
  // text is compared whole.
  EXPECT_NE(help.out.find("Usage: quarvell-cli convert"), std::string::npos);
  EXPECT_EQ(Cli({"-h"}).out, help.out);
  EXPECT_EQ(Cli({"-h"}).code, 0);
  const Result version = Cli({"--version"});
  EXPECT_EQ(version.code, 0);
  // QUARVELL_VERSION has to be a string literal, as it is joined to its neighbours when compiled.
  EXPECT_EQ(version.out, "quarvell-cli " QUARVELL_VERSION
                         "\nCopyright (c) 2026 the Quarvell developers\n"
                         "MIT License: see the LICENSE file that came with the program.\n");
}

// A request for help wins over whatever else is wrong with the line: a missing name, the unknown
// option --fast or the unknown command flash, each of which alone would exit with 2.
TEST_F(CliTest, HelpAfterACommandIsTheHelp) {
  const std::string help = Cli({"--help"}).out;
  const std::vector<std::vector<std::filesystem::path>> cases = {
      {"-h"},
      {"convert", "--help"},
      {"decode", "--help"},
      {"convert", in, "--help"},
      {"convert", "--strict", "-h", in},
      {"decode", in, "x.bin", "--help"},
      {"convert", "--fast", "--help"},
      {"flash", "--help"},
  };
  for (const auto& args : cases) {
    const Result result = Cli(args);
    EXPECT_EQ(result.code, 0) << ::testing::PrintToString(args);
    EXPECT_EQ(result.out, help) << ::testing::PrintToString(args);
    EXPECT_EQ(result.err, "") << ::testing::PrintToString(args);
  }
  // After "--", a file of that name.
  const Result file = Cli({"convert", "--", "--help"});
  // The name is relative, so this counts on no file called --help in the folder where the test
  // runs.
  EXPECT_EQ(file.code, 1);
  EXPECT_EQ(file.err, "quarvell-cli: --help: File not found.\n");
}

// The other order from the test above: once --help or --version comes first, anything after it is
// an error, even an empty argument or a second such option. The message repeats the form that was
// typed, -h or --help.
TEST_F(CliTest, HelpOrVersionFollowedByMoreSaysSo) {
  const std::pair<std::vector<std::filesystem::path>, std::string> cases[] = {
      {{"--help", "convert"}, "--help takes no arguments, but 'convert' follows it"},
      {{"-h", "convert", in}, "-h takes no arguments, but 'convert' follows it"},
      {{"--version", "--help"}, "--version takes no arguments, but '--help' follows it"},
      {{"--version", ""}, "--version takes no arguments, but '' follows it"},
  };
  for (const auto& [args, text] : cases) {
    const Result result = Cli(args);
    EXPECT_EQ(result.code, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "quarvell-cli: " + text + "\nTry 'quarvell-cli --help'.\n");
  }
}

// An empty argument, as an unset shell variable in quotes leaves, is refused as wrong usage and
// not as a missing file. The message says which of the two names it was, and -- before it makes no
// difference.
TEST_F(CliTest, AnEmptyNameIsWrongUsage) {
  const std::pair<std::vector<std::filesystem::path>, std::string> cases[] = {
      {{"convert", ""}, "convert: the input name is empty"},
      {{"convert", "--strict", "--", ""}, "convert: the input name is empty"},
      {{"convert", in, ""}, "convert: the output name is empty"},
      {{"decode", "", in}, "decode: the input name is empty"},
      {{"decode", in, ""}, "decode: the output name is empty"},
  };
  for (const auto& [args, text] : cases) {
    const Result result = Cli(args);
    EXPECT_EQ(result.code, 2) << ::testing::PrintToString(args);
    EXPECT_EQ(result.err, "quarvell-cli: " + text + "\nTry 'quarvell-cli --help'.\n");
  }
  // An empty name with the extension added would be .bin, so no such file may appear.
  EXPECT_FALSE(std::filesystem::exists(dir / ".bin"));
}

// The default output is still formed for a name given after the double dash: --odd.hex becomes
// --odd.bin beside it.
TEST_F(CliTest, DashDashEndsOptions) {
  WriteFile(dir / "--odd.hex", kGoodHex);
  EXPECT_EQ(Cli({"convert", "--", (dir / "--odd.hex").string()}).code, 0);
  EXPECT_TRUE(std::filesystem::exists(dir / "--odd.bin"));
}

TEST_F(CliTest, VerboseSummarisesTheInput) {
  const std::string hex =
      ":020000040000FA\r\n"
      ":08000000010203000405060AD9\r\n"  // filler 0x0A
      ":0400100001020300E6\r\n"
      ":04001000010203000\r\n"  // short: no checksum
      ":04001000010G0300E6\r\n"  // 0G decodes as 0x10
      "junk\r\n"
      ":020000040002F8\r\n"
      ":040000000102030000\r\n"  // bad checksum, dropped
      ":020000021200EA\r\n"
      ":00000001FF\r\n";
  WriteFile(in, hex);
  const std::string out = (dir / "out.bin").string();
  const Result result = Cli({"convert", "--verbose", in, out});
  EXPECT_EQ(result.code, 0);
  const std::string warning = "quarvell-cli: " + in + ": warning: ";
  EXPECT_EQ(result.err,
            warning +
                "3 corrupt records, the first at line 4: a wrong checksum, a character that is "
                "not a hex digit, or fewer characters than their count; the image may lack "
                "their data or hold it wrongly\n" +
                warning +
                "1 program word of 5 placed with a filler byte that is not 0, the first at line "
                "2, which no dsPIC/PIC24 build writes\n" +
                warning +
                "2 program words written twice, the first at program address 0x000008 by line 3 "
                "and again by line 4: two files merged? The image holds the later words\n");
  EXPECT_EQ(result.out,
            in + " -> " + out + "\n" +
                "lines read              10\n"
                "data records placed     4\n"
                "data records dropped    1 (outside the image, at program address "
                "0x010000 [byte 0x00020000])\n"
                "program words placed    5\n"
                "program words left out  0\n"
                "auxiliary flash words   0\n"
                "records of other types  1\n"
                "type-02 records         1 (the first at line 9)\n"
                "lines skipped           1\n"
                "corrupt records         3 (the first at line 4)\n"
                "records cut short       1\n"
                "records with non-hex    1\n"
                "checksum mismatches     1\n"
                "records joined          0\n"
                "records too long        0\n"
                "fillers that are not 0  1 (of 5 program words placed)\n"
                "end-of-file record      yes\n"
                "records after it        0\n"
                "image length            15 bytes, 5 program words\n"
                // As crc32(1) gives it for 00 00 00 0F 03 02 01 06 05 04, six
                // bytes FF, 03 10 01.
                "image file CRC-32       dcf2c66e (CRC-32/ISO-HDLC, header included)\n");
}

// The word is chosen for its CRC, which starts with three zeros: printed without padding it would
// read 33e0e.
TEST_F(CliTest, VerboseGivesTheCrcWithItsLeadingZeros) {
  // One word, 0x0033CA: the image file 00 00 00 03 00 33 CA, whose CRC-32
  // (crc32(1), zlib) is 00033e0e.
  WriteFile(in, Record(0, 0, {0xCA, 0x33, 0x00, 0x00}) + testing::kEndOfFile);
  const Result result = Cli({"convert", "--verbose", in});
  EXPECT_EQ(result.code, 0);
  // Searched for with the line breaks on both sides, so that neither a longer number nor a changed
  // label can match.
  EXPECT_NE(result.out.find("\nimage file CRC-32       00033e0e (CRC-32/ISO-HDLC, header "
                            "included)\n"),
            std::string::npos)
      << result.out;
}

// Only the header line is compared. The suffix in brackets is what tells the two runs apart there,
// and the plain run must not have it.
TEST_F(CliTest, VerboseHeaderSaysWhenTheImageIsEncoded) {
  const std::string out = (dir / "out.bin").string();
  const std::string header = in + " -> " + out;
  const Result plain = Cli({"convert", "--verbose", in, out});
  EXPECT_EQ(plain.out.substr(0, plain.out.find('\n')), header);
  const Result encoded = Cli({"convert", "--verbose", "--encode", in, out});
  EXPECT_EQ(encoded.out.substr(0, encoded.out.find('\n')), header + " (encoded)");
}

// A program address is half the byte address: segment 0x01F0 with offset 0x0004 is byte 0x01F00004
// and so 0xF80002. Six records are dropped and five listed, and the dots stand for the sixth.
TEST_F(CliTest, VerboseNamesDroppedRecordsByProgramAddress) {
  using testing::ExtendedAddress;
  // One program word with its filler 0, so that no filler warning comes into play.
  const std::vector<std::uint8_t> word = {1, 2, 3, 0};
  // Configuration words, dsPIC30F EEPROM data, then more than are listed.
  WriteFile(in, ExtendedAddress(0x01F0) + Record(0x0000, 0, word) + Record(0x0004, 0, word) +
                    ExtendedAddress(0x00FF) + Record(0xE000, 0, word) + Record(0xFFFC, 0, word) +
                    ExtendedAddress(0x7FFF) + Record(0xFFFC, 0, word) + Record(0x0000, 0, word) +
                    testing::kEndOfFile);
  const Result result = Cli({"convert", "--verbose", in});
  EXPECT_EQ(result.code, 0);
  // The addresses keep the input's order. The record left off the list is the last one read,
  // although its address is lower than the fifth's.
  const std::string line =
      "data records dropped    6 (outside the image, at program address "
      "0xF80000 [byte 0x01F00000], 0xF80002 [byte 0x01F00004], "
      "0x7FF000 [byte 0x00FFE000], 0x7FFFFE [byte 0x00FFFFFC], "
      "0x3FFFFFFE [byte 0x7FFFFFFC] ...)\n";
  EXPECT_NE(result.out.find(line), std::string::npos) << result.out;
}

TEST_F(CliTest, StrictRefusesEachProblemBeforeWriting) {
  const std::string hex =
      ":08000000010203000405060AD9\r\n"
      ":04001000010203000\r\n"
      ":040020000102030001\r\n"
      ":04003000010G030000\r\n"
      ":0400\r\n";
  WriteFile(in, hex);
  // Stands where the default output would go, so the last check shows that a refusal leaves an
  // earlier image as it was.
  WriteFile(dir / "fw.bin", "keep");
  const Result result = Cli({"convert", "--strict", in});
  EXPECT_EQ(result.code, 3);
  EXPECT_EQ(result.out, "");
  // clang-format off
  EXPECT_EQ(result.err,
            in + ":1: filler byte of the program word at offset 0x0004 is 0x0A, not 0\n" +
            in + ":2: record holds 3 data bytes, its count says 4\n" +
            in + ":3: checksum is 0x01, should be 0xD6\n" +
            in + ":4: non-hex character 'G' at column 13\n" +
            in + ":5: record too short: 5 characters\n" +
            in + ":6: no end-of-file record\n" +
            "quarvell-cli: " + in + ": refused by --strict, nothing written.\n");
  // clang-format on
  EXPECT_EQ(ReadFile(dir / "fw.bin"), "keep");
}

// Two program words past the image's last word, at program address 0xFF54,
// while the program runs up to that word: the first two lines.
const std::string kPastTheEnd = testing::ExtendedAddress(1) + Record(0xFEA4, 0, {1, 2, 3, 0}) +
                                Record(0xFEA8, 0, {1, 2, 3, 0, 4, 5, 6, 0});

// Byte address 0x1FEA4 is program address 0x00FF52, the image's last word, and the next record
// starts at 0x00FF54. The second case swaps that record of two words for one of a single word, to
// get the warning in the singular.
TEST_F(CliTest, ProgramPastTheEndOfTheImageIsWarnedOfOrRefused) {
  const std::pair<std::string, std::string> cases[] = {
      {kPastTheEnd,
       "2 program words were left out, the first at program address 0x00FF54: the image ends at "
       "program address 0x00FF52, and records that cross or pass it are left out whole"},
      {kPastTheEnd.substr(0, kPastTheEnd.rfind(':')) + Record(0xFEA8, 0, {1, 2, 3, 0}),
       "1 program word was left out, the first at program address 0x00FF54: the image ends at "
       "program address 0x00FF52, and records that cross or pass it are left out whole"},
  };
  for (const auto& [hex, warning] : cases) {
    WriteFile(in, hex + testing::kEndOfFile);
    // Neither option may change the warning or the exit code.
    for (const char* option : {"--encode", "--verbose"}) {
      const Result result = Cli({"convert", option, in});
      EXPECT_EQ(result.code, 0);
      EXPECT_EQ(result.err, "quarvell-cli: " + in + ": warning: " + warning + "\n");
      // The last word has number 0xFF52 / 2 = 0x7FA9, and the image ends three bytes after its
      // start, at 98046. The header gives that length in either encoding.
      EXPECT_EQ(testing::HeaderOf(dir / "fw.bin"), 0x7FA9 * 3 + 3);
    }
  }
  // The input is still that of the last case, with one word left out.
  const Result verbose = Cli({"convert", "--verbose", in});
  EXPECT_NE(verbose.out.find("\nprogram words left out  1 (past the end of the image, the first "
                             "at program address 0x00FF54)\n"),
            std::string::npos)
      << verbose.out;
  WriteFile(in, kPastTheEnd + testing::kEndOfFile);
  WriteFile(dir / "fw.bin", "keep");
  const Result result = Cli({"convert", "--strict", in});
  EXPECT_EQ(result.code, 3);
  EXPECT_EQ(result.err, in +
                            ":3: 2 program words past the end of the image, the first at program "
                            "address 0x00FF54\nquarvell-cli: " +
                            in + ": refused by --strict, nothing written.\n");
  EXPECT_EQ(ReadFile(dir / "fw.bin"), "keep");
}

// Each warning that no other case here shows, as an input gives it: one
// line on standard error, every number with its noun as it needs.
TEST_F(CliTest, EveryWarningIsOneLineInWords) {
  using testing::ExtendedAddress;
  using testing::kEndOfFile;
  // The three records do not clash when joined: word and words start at byte 0, while more starts
  // at byte 8, behind both. Cases whose first records are skipped add more so that a word is
  // placed, which keeps the warning about an empty image away.
  const std::string word = Record(0, 0, {1, 2, 3, 0});
  const std::string words = Record(0, 0, {1, 2, 3, 0, 4, 5, 6, 0});
  const std::string more = Record(8, 0, {7, 8, 9, 0});
  std::string utf16 = "\xFF\xFE";
  // Little-endian UTF-16: after the mark FF FE, each ASCII character is followed by a zero byte.
  for (const char c : kGoodHex) utf16 += std::string{c, '\0'};
  // For the long records, a colon and 8 header digits leave 91 of 100 characters, so 45 bytes or
  // 11 whole words. 48 bytes are 12 words, so one is lost, at address 2 * 11 = 0x16. 52 bytes are
  // 13 words, so two such records lose four, the first at 0x80 + 0x16 = 0x96.
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {utf16,
       {"the input is UTF-16 text, not the plain text of a hex file: save it as ANSI, ASCII or "
        "UTF-8 text (in PowerShell: Out-File -Encoding ascii) and convert that"}},
      {" " + word + more + kEndOfFile,
       {"1 record behind a byte-order mark or blanks, the first at line 1, skipped: a record "
        "must start its line, and the image lacks what it holds"}},
      {"\xEF\xBB\xBF" + word + "\t" + Record(4, 0, {1, 2, 3, 0}) + more + kEndOfFile,
       {"2 records behind a byte-order mark or blanks, the first at line 1, skipped: a record "
        "must start its line, and the image lacks what they hold"}},
      {Record(0, 0, {1, 2, 3, 4, 5, 6, 7, 8}) + kEndOfFile,
       {"2 program words of 2 placed with a filler byte that is not 0, the first at line 1: the "
        "input does not look like the hex file of a dsPIC/PIC24 build"}},
      // 48 and 52 data bytes: a line of 100 characters holds 11 words.
      {Record(0, 0, std::vector<std::uint8_t>(48, 0)) + kEndOfFile,
       {"1 record longer than a line holds (100 characters), the first at line 1: 1 program "
        "word was left out, the first at program address 0x000016"}},
      {word + Record(0x100, 0, std::vector<std::uint8_t>(52, 0)) +
           Record(0x200, 0, std::vector<std::uint8_t>(52, 0)) + kEndOfFile,
       {"2 records longer than a line holds (100 characters), the first at line 2: 4 program "
        "words were left out, the first at program address 0x000096"}},
      {Record(0, 0, {1, 2, 3, 0, 4, 5}) + Record(6, 0, {6, 0}) + more + kEndOfFile,
       {"1 program word split between records, the first at program address 0x000002 at line "
        "1: the image lacks them or holds them wrongly"}},
      {Record(0, 4, {0, 1, 0, 0}) + word + kEndOfFile,
       {"1 extended linear address record (type 04) whose count is not 2, the first at line 1: "
        "the data after them may be at other addresses"}},
      {Record(0, 2, {0x10, 0x00}) + words + kEndOfFile,
       {"2 program words placed after an extended segment address record (type 02) of a "
        "segment other than 0, from line 1, are at wrong addresses: type 02 is not applied; "
        "convert the linker's own hex file"}},
      {words + kEndOfFile + more + kEndOfFile,
       {"2 records after the end-of-file record, from line 3, not read: two files joined into "
        "one?"}},
      {words + "\x1A" + more + kEndOfFile,
       {"no end-of-file record: the file may be cut short",
        "2 records after a 0x1A, which ends the input, from line 2, not read: two files joined "
        "into one?"}},
      // Byte address 0xFF8000.
      {word + ExtendedAddress(0x00FF) + Record(0x8000, 0, {1, 2, 3, 0}) + kEndOfFile,
       {"1 program word in auxiliary flash was left out, the first at program address 0x7FC000: "
        "the image holds main flash only, up to program address 0x00FF52"}},
  };
  for (const auto& [hex, warnings] : cases) {
    SCOPED_TRACE(::testing::PrintToString(hex));
    WriteFile(in, hex);
    const Result result = Cli({"convert", in});
    EXPECT_EQ(result.code, 0);
    std::string err;
    for (const std::string& warning : warnings)
      err += "quarvell-cli: " + in + ": warning: " + warning + "\n";
    // The whole stream is compared, so a warning too many fails the case just as a missing one
    // does, and so does a changed order.
    EXPECT_EQ(result.err, err);
  }
}

// An input that is no hex file at all still converts, with exit code 0 and an image file; the
// warnings alone tell the user.
TEST_F(CliTest, InputThatPlacesNoProgramWordIsWarnedOf) {
  const std::string noWord = "no program word placed in the image\n";
  const std::string noEnd = "no end-of-file record: the file may be cut short\n";
  const struct {
    std::string hex;
    std::vector<std::string> warnings;
    std::size_t imageLength;
  } cases[] = {
      {"root:x:0:0:root:/root:/bin/bash\n", {noEnd, noWord}, 0},
      {testing::kEndOfFile, {noWord}, 0},
      // Records of no data still set the image's length.
      {":0000000000\n:00001000F0\n" + testing::kEndOfFile, {noWord}, 12},
  };
  // The record of no data at byte 0x10 stands behind four words, which makes the length 4 * 3 = 12
  // although nothing was placed.
  for (const auto& [hex, warnings, imageLength] : cases) {
    SCOPED_TRACE(hex);
    WriteFile(in, hex);
    const Result result = Cli({"convert", in});
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.out, "");
    std::string err;
    for (const std::string& warning : warnings)
      err += "quarvell-cli: " + in + ": warning: " + warning;
    EXPECT_EQ(result.err, err);
    // The file expected is a 4-byte header and then FF for each byte that no record wrote.
    std::vector<std::uint8_t> image(4 + imageLength, 0xFF);
    std::fill_n(image.begin(), 4, 0);
    // The header has its highest byte first, so a length below 256 fills only the last of the
    // four.
    image[3] = static_cast<std::uint8_t>(imageLength);
    EXPECT_EQ(ReadBytes(dir / "fw.bin"), image);
  }
}

// 60 bad checksums and the problem at the end make 61, of which 50 are shown and 11 counted. With
// 50 records the end's problem alone is left over, which also checks the singular.
TEST_F(CliTest, StrictShowsTheFirst50ProblemsAndCountsTheRest) {
  // Type-03 records, which write no image words that a later one could
  // write again; with no data record, the end adds a problem of its own.
  const std::pair<int, const char*> cases[] = {{60, "11 more problems"}, {50, "1 more problem"}};
  for (const auto& [records, more] : cases) {
    SCOPED_TRACE(records);
    std::string hex;
    // The checksum should be F3, as 04 + 03 + 01 + 02 + 03 = 0D. Giving F5 makes each record
    // exactly one problem.
    for (int i = 0; i < records; ++i) hex += ":0400000301020300F5\r\n";
    WriteFile(in, hex + testing::kEndOfFile);
    std::string problems;
    for (int line = 1; line <= 50; ++line)
      problems += in + ":" + std::to_string(line) + ": checksum is 0xF5, should be 0xF3\n";
    const Result result = Cli({"convert", "--strict", in});
    EXPECT_EQ(result.code, 3);
    EXPECT_EQ(result.err, problems + in + ": " + more + "\nquarvell-cli: " + in +
                              ": refused by --strict, nothing written.\n");
  }
}

// When nothing is wrong, --strict must not change a character of the summary; when it refuses,
// there is no summary at all.
TEST_F(CliTest, StrictVerboseSummarisesOnlyAnInputItAccepts) {
  const std::string out = (dir / "out.bin").string();
  const Result verbose = Cli({"convert", "--verbose", in, out});
  const Result strict = Cli({"convert", "--strict", "--verbose", in, out});
  EXPECT_EQ(strict.code, 0);
  EXPECT_EQ(strict.err, "");
  EXPECT_EQ(strict.out, verbose.out);
  // Guards the comparison above, which two empty outputs would pass as well.
  EXPECT_NE(strict.out.find("\nlines read              5\n"), std::string::npos) << strict.out;

  WriteFile(in, testing::kEndOfFile);
  const Result refused = Cli({"convert", "--strict", "--verbose", in, out});
  EXPECT_EQ(refused.code, 3);
  EXPECT_EQ(refused.out, "");
  // With no data record to point to, the problem is put at the line of the end-of-file record.
  EXPECT_EQ(refused.err, in + ":1: no program word placed in the image\nquarvell-cli: " + in +
                             ": refused by --strict, nothing written.\n");
}

// What --strict lets pass: blank lines made by a lone line feed or carriage return, even behind
// the end-of-file record, and a record outside the image. Program words that run past the image's
// end are refused, as an earlier test shows.
TEST_F(CliTest, StrictAcceptsEmptyLinesAndRecordsOutsideTheImage) {
  const std::pair<const char*, std::string> cases[] = {
      {"empty lines", Record(0, 0, {1, 2, 3, 0}) + "\n\r" + testing::kEndOfFile + "\r"},
      {"a record outside the image", kGoodHex},
  };
  for (const auto& [name, hex] : cases) {
    SCOPED_TRACE(name);
    WriteFile(in, hex);
    const Result result = Cli({"convert", "--strict", in});
    EXPECT_EQ(result.code, 0);
    // Accepted without a warning either, so neither case is a mere matter of being let through
    // with a remark.
    EXPECT_EQ(result.err, "");
  }
}

}  // namespace
}  // namespace quarvell
