/*
 * Runs the command line in process while allocations are made to fail, and checks that it answers
 * with exit code 1 and a message instead of an exception. The first test fails large allocations
 * and looks at the files afterwards; the second moves the point of failure forward one allocation
 * at a time until a run gets through. Failing is switched on just around RunCli, since the checks
 * themselves allocate.
 */
#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <streambuf>
#include <string>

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
  const std::vector<std::filesystem::path> commands[] = {{"convert", hex, image},
                                                         {"convert", "--strict", hex, image},
                                                         {"decode", image, dir / "plain.bin"}};
  for (const std::vector<std::filesystem::path>& args : commands) {
    SCOPED_TRACE(::testing::PrintToString(args));
    // Written anew for each command: the first two have it as their output, decode as its input.
    // The length is given because the literal alone would end at its first NUL.
    WriteFile(image, std::string("\0\0\0\0", 4));
    std::ostringstream out, err;
    testing::FailLargeAllocations(true);
    const int code = RunCli(args, out, err);
    testing::FailLargeAllocations(false);
    EXPECT_EQ(code, kExitIoError);
    EXPECT_EQ(out.str(), "");
    // The last argument but one is the input in all three commands.
    EXPECT_EQ(err.str(), "quarvell-cli: " + args[args.size() - 2].string() + ": Out of memory.\n");
    EXPECT_EQ(ReadFile(image), std::string("\0\0\0\0", 4));
    EXPECT_FALSE(std::filesystem::exists(dir / "plain.bin"));
  }
}

// A stream over a fixed buffer, which takes text without allocating.
class FixedStream : public std::ostream {
 public:
  // The base is constructed before buffer_ and just stores its address.
  FixedStream() : std::ostream(&buffer_) {}
  std::string str() const { return buffer_.str(); }

 private:
  class Buffer : public std::streambuf {
   public:
    // Nothing overrides overflow, so text past the 4096 characters sets the stream's error state
    // and the buffer never grows.
    Buffer() { setp(text_.data(), text_.data() + text_.size()); }
    std::string str() const { return {pbase(), pptr()}; }

   private:
    std::array<char, 4096> text_{};
  };
  Buffer buffer_;
};

TEST(OutOfMemory, NothingEscapesTheCommandLineWhereverItRunsOut) {
  const TempDir dir;
  const std::filesystem::path hex = dir / "fw.hex";
  WriteFile(hex, testing::Record(0, 0, {1, 2, 3, 0}) + testing::kEndOfFile);
  WriteFile(dir / "bad.hex", ":0400000001020300F5\r\n");
  const std::vector<std::filesystem::path> commands[] = {
      {"convert", "--verbose", hex, dir / "fw.bin"},
      {"convert", "--strict", dir / "bad.hex"},
      {"convert", dir / "missing.hex"},
      {"convert", "--fast", hex},
      {"convert", ""},
      {"--help", "convert"},
      {"convert", "--help"},
      {"--version"},
      {"decode", hex, dir / "plain.bin"},
  };
  for (const std::vector<std::filesystem::path>& args : commands) {
    SCOPED_TRACE(::testing::PrintToString(args));
    bool failed = true;
    // With count 0 the first allocation fails, with 1 the second, and so on; the loop ends at the
    // first count that the run does not reach.
    for (long count = 0; failed; ++count) {
      FixedStream out, err;
      int code = -1;
      // Noted here and asserted later, because a message built in the handler would allocate while
      // failing is still on.
      bool escaped = false;
      testing::FailAllocationsAfter(count);
      try {
        code = RunCli(args, out, err);
      } catch (...) {
        escaped = true;
      }
      failed = testing::FailAllocationsAfter(-1);
      ASSERT_FALSE(escaped) << "after " << count << " allocations";
      // A run without a failure has its ordinary outcome, which may be another exit code.
      if (!failed) break;
      // Out of memory is exit code 1, with a message, whatever else was due.
      EXPECT_EQ(code, kExitIoError) << "after " << count << " allocations";
      EXPECT_NE(err.str().find("Out of memory."), std::string::npos)
          << "after " << count << " allocations: " << err.str();
    }
  }
}

}  // namespace
}  // namespace quarvell
