#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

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

  // Runs quarvell-cli with args: its arguments and redirections, as shell
  // words, after the words before.
  ProcessResult Shell(const std::string& args, const std::string& before = "") const {
    const std::string line =
        before + Quoted(QUARVELL_CLI_PATH) + args + " 2>" + Quoted(dir / "err.txt");
    const int status = std::system(line.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(dir / "err.txt")};
  }

  // The shell's words that hand fw.hex to standard input, as a build script
  // does: redirected, or piped from another program.
  std::vector<std::pair<const char*, std::string>> StandardInputs() const {
    const std::string hex = Quoted(dir / "fw.hex");
    return {{"redirected", "<" + hex + " "}, {"piped", "cat " + hex + " | "}};
  }

  // Converts standard input, given by before, strictly into fw.bin.
  ProcessResult ConvertStrictly(const std::string& before) const {
    return Shell(" convert --strict /dev/stdin " + Quoted(dir / "fw.bin"), before);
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
  for (const auto& [name, before] : StandardInputs()) {
    SCOPED_TRACE(name);
    const ProcessResult run = ConvertStrictly(before);
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ReadBytes(dir / "fw.bin"), ReadBytes(dir / "expected.bin"));
    std::filesystem::remove(dir / "fw.bin");
  }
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
  for (const auto& [name, before] : StandardInputs()) {
    SCOPED_TRACE(name);
    WriteFile(dir / "fw.bin", "earlier image");
    const ProcessResult run = ConvertStrictly(before);
    EXPECT_EQ(run.code, 3);
    EXPECT_EQ(run.err,
              "/dev/stdin:1: filler byte of the program word at offset 0x0000 is 0x09, not 0\n"
              "quarvell-cli: /dev/stdin: refused by --strict, nothing written.\n");
    EXPECT_EQ(ReadFile(dir / "fw.bin"), "earlier image");
  }
}

}  // namespace
}  // namespace quarvell
