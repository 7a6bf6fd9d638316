/*
 * Checks how names are shown when they are not valid UTF-8, and which inputs convert takes without
 * a named OUTPUT on a POSIX system. An image named by default goes beside its input, so inputs
 * such as pipes and system files are refused as wrong usage until an OUTPUT is given.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <utility>

#include "cli_run.h"
#include "names.h"

namespace quarvell {

// Two bytes that are not UTF-8, which POSIX allows in a name.
const std::filesystem::path::string_type testing::kUnshowable = "\xFF\xFE";

namespace {

using testing::Cli;
using testing::CliTest;
using testing::kTwoReplacements;
using testing::ReadBytes;
using testing::Result;

// A sequence that starts well but breaks off gives one U+FFFD for all its bytes, so E2 82 before x
// gives one. Where the second byte can't follow the first, each byte gets its own: ED A0 80 gives
// three and F4 90 80 80 four.
TEST(CliShownName, ReplacesEachPartThatIsNotUtf8) {
  const std::pair<std::string, std::string> cases[] = {
      {"fw-\xC3\xA4.hex", "fw-\xC3\xA4.hex"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},  // the last code point
      {"fw-\xFF\xFE.hex", "fw-" + kTwoReplacements + ".hex"},
      {"\xC0\xAF", kTwoReplacements},  // overlong
      {std::string("\xE2\x82") + "x", "\xEF\xBF\xBDx"},  // cut short
      {"\xF0\x9F\x98", "\xEF\xBF\xBD"},  // cut at the end
      {"\xED\xA0\x80", "\xEF\xBF\xBD" + kTwoReplacements},  // a surrogate
      {"\xF4\x90\x80\x80", kTwoReplacements + kTwoReplacements},  // past U+10FFFF
  };
  for (const auto& [name, shown] : cases)
    EXPECT_EQ(ShownName(std::filesystem::path(name)), shown) << ::testing::PrintToString(name);
}

TEST_F(CliTest, AnInputThatIsNoFileNeedsAnOutput) {
  const std::filesystem::path fifo = dir / "fifo.hex";
  // Nothing ever writes to this pipe, so an open that waits for a writer would hang the test.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The file type alone does not decide: /proc/self/status reports itself as a regular file, and
  // /dev/stdin may lead to one.
  for (const std::filesystem::path& input :
       {fifo, std::filesystem::path("/dev/null"), std::filesystem::path("/dev/stdin"),
        std::filesystem::path("/dev/fd/0"), std::filesystem::path("/proc/self/status"),
        std::filesystem::path("/dev/../dev/./zero")}) {
    const Result result = Cli({"convert", input});
    EXPECT_EQ(result.code, 2) << input;
    EXPECT_EQ(result.err, "quarvell-cli: convert: " + input.string() +
                              " is not a regular file: name the OUTPUT\n"
                              "Try 'quarvell-cli --help'.\n");
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "fifo.bin"));
  const Result named = Cli({"convert", "/dev/null", (dir / "out.bin").string()});
  EXPECT_EQ(named.code, 0) << named.err;
  // An empty input gives the four header bytes, all 0, and no image bytes.
  EXPECT_EQ(ReadBytes(dir / "out.bin"), std::vector<std::uint8_t>(4, 0));
  // A folder is the engine's to refuse, as with an OUTPUT; a file named like
  // one of the system's is a file.
  std::filesystem::create_directories(dir / "folder" / "dev");
  // Code 1, a file error, and not the 2 of the inputs above.
  const Result folder = Cli({"convert", (dir / "folder").string()});
  EXPECT_EQ(folder.code, 1);
  EXPECT_EQ(folder.err, "quarvell-cli: " + (dir / "folder").string() +
                            ": File access denied (a folder, not a file).\n");
  const std::filesystem::path lookalike = dir / "folder" / "dev" / "fw.hex";
  testing::WriteFile(lookalike, testing::kGoodHex);
  EXPECT_EQ(Cli({"convert", lookalike}).code, 0);
  EXPECT_EQ(ReadBytes(dir / "folder" / "dev" / "fw.bin"), testing::kGoodImage);
}

}  // namespace
}  // namespace quarvell
