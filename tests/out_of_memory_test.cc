/*
 * Runs the command line in this process with large allocations failing, and checks the exit code,
 * the message and that files stay as they were.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "cli.h"
#include "failing_allocations.h"
#include "test_files.h"

namespace quarvell {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

TEST(OutOfMemory, IsAMessageAndLeavesTheEarlierOutput) {
  const TempDir dir;
  const std::filesystem::path hex = dir / "fw.hex";
  const std::filesystem::path image = dir / "fw.bin";
  WriteFile(hex, testing::Record(0, 0, {1, 2, 3, 0}) + testing::kEndOfFile);
  // The input is the last argument but one in each command, which the expected message relies on.
  const std::vector<std::filesystem::path> commands[] = {{"convert", hex, image},
                                                         {"convert", "--strict", hex, image},
                                                         {"decode", image, dir / "plain.bin"}};
  for (const std::vector<std::filesystem::path>& args : commands) {
    SCOPED_TRACE(::testing::PrintToString(args));
    // Serves as the earlier output for convert and as the input for decode. The explicit length
    // keeps the NULs, at which a plain literal would end.
    WriteFile(image, std::string("\0\0\0\0", 4));
    std::ostringstream out, err;
    // On only around RunCli, so that the test's own allocations of 64 KiB or more cannot fail.
    testing::FailLargeAllocations(true);
    const int code = RunCli(args, out, err);
    testing::FailLargeAllocations(false);
    EXPECT_EQ(code, kExitIoError);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "quarvell-cli: " + args[args.size() - 2].string() + ": Out of memory.\n");
    EXPECT_EQ(ReadFile(image), std::string("\0\0\0\0", 4));
    EXPECT_FALSE(std::filesystem::exists(dir / "plain.bin"));
  }
}

}  // namespace
}  // namespace quarvell
