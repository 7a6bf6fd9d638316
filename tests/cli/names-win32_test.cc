#include <windows.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "cli_run.h"
#include "names.h"

namespace quarvell {

// Two unpaired surrogates, which Windows allows in a name and UTF-8 cannot
// hold.
const std::filesystem::path::string_type testing::kUnshowable = L"\xDC00\xD800";

namespace {

namespace fs = std::filesystem;
using testing::Cli;
using testing::CliTest;
using testing::kTwoReplacements;
using testing::Result;

TEST(CliShownName, ReplacesEachUnpairedSurrogate) {
  const std::pair<std::wstring, std::string> cases[] = {
      {L"fw-\xE4.hex", "fw-\xC3\xA4.hex"},
      {L"\xD83D\xDE00", "\xF0\x9F\x98\x80"},  // a pair
      {L"fw-\xD800.hex", "fw-\xEF\xBF\xBD.hex"},
      {std::wstring(L"\xD83D") + L"x", "\xEF\xBF\xBDx"},
      {L"\xDE00\xD83D", kTwoReplacements},  // the wrong way round
      {L"a\xDFFF\xDBFF\xDFFF", "a\xEF\xBF\xBD\xF4\x8F\xBF\xBF"},
  };
  for (const auto& [name, shown] : cases)
    EXPECT_EQ(ShownName(fs::path(name)), shown) << ::testing::PrintToString(shown);
}

TEST_F(CliTest, AnInputThatIsADeviceNeedsAnOutput) {
  // As wine and Windows 10 resolve the names; Windows 11 takes the reserved
  // names with an extension (nul.hex, Aux.x.y) for files.
  for (const char* device : {R"(\\.\pipe\fw.hex)", "//./COM1", "NUL", "nul", "folder\\Con", "COM9",
                             "lpt1", "CONIN$", "nul.hex", "Aux.x.y"}) {
    const Result result = Cli({"convert", device});
    EXPECT_EQ(result.code, 2) << device;
    EXPECT_EQ(result.err, "quarvell-cli: convert: " + std::string(device) +
                              " is not a regular file: name the OUTPUT\n"
                              "Try 'quarvell-cli --help'.\n");
  }
  // Names that only look like them are files.
  for (const char* file : {"COM10", "console", "LPT0", "nully.hex"}) {
    EXPECT_EQ(Cli({"convert", dir.path() / file}).err,
              "quarvell-cli: " + (dir.path() / file).string() + ": File not found.\n");
  }
}

TEST_F(CliTest, AnOutputThatIsADeviceOtherThanTheNullDeviceIsRefused) {
  // What the system resolves to a device: under wine, as on Windows 10, the
  // reserved names whatever extension follows them.
  const std::pair<const char*, const char*> refused[] = {{"COM1", R"(\\.\COM1)"},
                                                         {"CON", R"(\\.\CON)"},
                                                         {R"(\\.\COM3)", R"(\\.\COM3)"},
                                                         {"prn.bin", R"(\\.\prn)"},
                                                         {"folder\\aux.bin", R"(\\.\aux)"}};
  for (const auto& [output, device] : refused) {
    for (const char* command : {"convert", "decode"}) {
      const Result result = Cli({command, in, output});
      EXPECT_EQ(result.code, 2) << output;
      EXPECT_EQ(result.err, "quarvell-cli: " + std::string(command) + ": the OUTPUT " + output +
                                " is the device " + device +
                                ", not a file: name a file, or '-' for standard output\n"
                                "Try 'quarvell-cli --help'.\n");
    }
  }
  for (const char* discarded : {"NUL", "nul.bin"}) {
    const Result result = Cli({"convert", in, discarded});
    EXPECT_EQ(result.code, 0) << discarded;
    EXPECT_EQ(result.err, "");
  }
  EXPECT_FALSE(fs::exists(dir / "nul.bin"));
}

TEST_F(CliTest, NamesThatTheSystemTakesForFilesAreFiles) {
  // A drive's path in the device space is a file; a name ending in a dot is
  // the name without it, and the image goes beside it under its own name.
  const std::wstring deviceSpace = LR"(\\.\)" + fs::absolute(dir.path()).make_preferred().wstring();
  const Result inDeviceSpace = Cli({"convert", deviceSpace + L"\\fw.hex"});
  EXPECT_EQ(inDeviceSpace.code, 0) << inDeviceSpace.err;
  EXPECT_TRUE(fs::exists(dir / "fw.bin"));
  fs::remove(dir / "fw.bin");
  const Result dotted = Cli({"convert", in + "."});
  EXPECT_EQ(dotted.code, 0) << dotted.err;
  EXPECT_TRUE(fs::exists(dir / "fw.bin"));
  EXPECT_FALSE(fs::exists(dir / "fw.hex.bin"));
}

}  // namespace
}  // namespace quarvell
