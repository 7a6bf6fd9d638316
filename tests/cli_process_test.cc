#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "quarvell/convert.h"
#include "test_files.h"

// quarvell-cli run as a build script runs it: through the shell, with pipes
// and redirections that an in-process call cannot show.

namespace quarvell {
namespace {

using testing::ReadBytes;
using testing::ReadFile;
using testing::Record;
using testing::TempDir;
using testing::WriteFile;

struct ProcessResult {
  int code;
  std::string err;
};

class CliProcessTest : public ::testing::Test {
 protected:
  static std::string Quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

  // Runs quarvell-cli with args: its arguments and redirections, as shell words.
  ProcessResult Shell(const std::string& args) const {
    const std::string line = Quoted(QUARVELL_CLI_PATH) + args + " 2>" + Quoted(dir / "err.txt");
    const int status = std::system(line.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(dir / "err.txt")};
  }

  TempDir dir;
  const std::string good = Record(0, 0, {1, 2, 3, 0, 4, 5, 6, 0}) + testing::kEndOfFile;
};

TEST_F(CliProcessTest, FailedStandardOutputIsAnError) {
  WriteFile(dir / "fw.hex", good);
  const std::string convert =
      " convert --verbose " + Quoted(dir / "fw.hex") + " " + Quoted(dir / "fw.bin");
  for (const std::string& args : {std::string(" --help"), std::string(" --version"), convert}) {
    SCOPED_TRACE(args);
    const ProcessResult full = Shell(args + " >/dev/full");
    EXPECT_EQ(full.code, 1);
    EXPECT_EQ(full.err, "quarvell-cli: standard output: Disk full.\n");
    const ProcessResult null = Shell(args + " >/dev/null");
    EXPECT_EQ(null.code, 0);
    EXPECT_EQ(null.err, "");
  }
}

TEST_F(CliProcessTest, StrictReadsAPipeOnce) {
  WriteFile(dir / "fw.hex", good);
  ConvertHexFile(dir / "fw.hex", dir / "expected.bin", false);
  const ProcessResult run = Shell(" convert --strict /dev/stdin " + Quoted(dir / "fw.bin") + " <" +
                                  Quoted(dir / "fw.hex"));
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(ReadBytes(dir / "fw.bin"), ReadBytes(dir / "expected.bin"));

  const std::string piped = "cat " + Quoted(dir / "fw.hex") + " | ";
  const std::string line = piped + Quoted(QUARVELL_CLI_PATH) + " convert --strict /dev/stdin " +
                           Quoted(dir / "piped.bin");
  EXPECT_EQ(std::system(line.c_str()), 0);
  EXPECT_EQ(ReadBytes(dir / "piped.bin"), ReadBytes(dir / "expected.bin"));
}

TEST_F(CliProcessTest, StandardInputByItsDeviceNameNeedsAnOutput) {
  WriteFile(dir / "fw.hex", good);
  const std::string refusal =
      "quarvell-cli: convert: /dev/stdin is not a regular file: name the OUTPUT\n"
      "Try 'quarvell-cli --help'.\n";
  // Through a pipe, and redirected from a regular file, which /dev/stdin then
  // leads to: neither puts an image into /dev.
  const std::string piped = "cat " + Quoted(dir / "fw.hex") + " | ";
  const std::string line = piped + Quoted(QUARVELL_CLI_PATH) + " convert --strict /dev/stdin 2>" +
                           Quoted(dir / "err.txt");
  EXPECT_EQ(WEXITSTATUS(std::system(line.c_str())), 2);
  EXPECT_EQ(ReadFile(dir / "err.txt"), refusal);
  const ProcessResult redirected = Shell(" convert /dev/stdin <" + Quoted(dir / "fw.hex"));
  EXPECT_EQ(redirected.code, 2);
  EXPECT_EQ(redirected.err, refusal);
  EXPECT_FALSE(std::filesystem::exists("/dev/stdin.bin"));
}

TEST_F(CliProcessTest, StrictRefusalOfAPipeLeavesTheEarlierOutput) {
  WriteFile(dir / "fw.hex", Record(0, 0, {1, 2, 3, 9}) + testing::kEndOfFile);
  WriteFile(dir / "fw.bin", "earlier image");
  const ProcessResult run = Shell(" convert --strict /dev/stdin " + Quoted(dir / "fw.bin") + " <" +
                                  Quoted(dir / "fw.hex"));
  EXPECT_EQ(run.code, 3);
  EXPECT_EQ(run.err,
            "/dev/stdin:1: filler byte of the program word at offset 0x0000 is 0x09, not 0\n"
            "quarvell-cli: /dev/stdin: refused by --strict, nothing written.\n");
  EXPECT_EQ(ReadFile(dir / "fw.bin"), "earlier image");
}

}  // namespace
}  // namespace quarvell
