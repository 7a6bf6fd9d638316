/*
 * Drives conversions into failures that Linux can produce on demand, then checks the error's text
 * and path, the count of open files and what is left on disk. Each test lays out files in its own
 * temporary directory and hands them to ExpectFailure, which runs one conversion. An input that
 * cannot be opened, or that is also the output, must leave existing content alone; a failed read
 * or write must leave no regular output file behind.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <functional>

#include "quarvell/convert.h"
#include "quarvell/image.h"
#include "quarvell/io_error.h"
#include "test_files.h"

namespace quarvell {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::Record;
using testing::TempDir;
using testing::WriteFile;

// Two four-byte words, each giving three image bytes, hence the 6 that HeaderOf finds after a good
// conversion.
const std::string kHex = Record(0, 0, {1, 2, 3, 0, 4, 5, 6, 0}) + testing::kEndOfFile;

// The iterator's own descriptor is in the listing too; it adds the same one to both counts, so
// comparing them still works.
int OpenFileCount() {
  return static_cast<int>(std::distance(fs::directory_iterator("/proc/self/fd"), {}));
}

// Runs the conversion, expecting it to fail with text on path, and to leave
// no file open behind it.
void ExpectFailure(const fs::path& input, const fs::path& output, const std::string& text,
                   const fs::path& failedPath) {
  const int openBefore = OpenFileCount();
  try {
    ConvertHexFile(input, output, false);
    ADD_FAILURE() << "no error for " << input << " -> " << output;
  } catch (const IoError& error) {
    EXPECT_EQ(error.what(), text);
    EXPECT_EQ(error.path(), failedPath);
  }
  // Counted after the catch, when unwinding has already destroyed the conversion's locals.
  EXPECT_EQ(OpenFileCount(), openBefore);
}

TEST(FileErrors, Texts) {
  const std::pair<int, const char*> table[] = {{2, "File not found"},
                                               {3, "Invalid filename"},
                                               {4, "Too many open files"},
                                               {5, "File access denied"},
                                               {100, "Read beyond end of file"},
                                               {101, "Disk full"},
                                               {106, "Invalid numeric input"},
                                               {32, "I/O error 32"},
                                               {0, "I/O error 0"}};
  for (const auto& [code, text] : table) EXPECT_EQ(IoErrorText(code), text);
  // Code 5 is in the table as "File access denied"; Unlisted must bypass that and show the bare
  // number.
  EXPECT_EQ(IoError::Unlisted(5, "x").what(), std::string("I/O error 5"));
}

TEST(FileErrors, InputThatCannotBeOpenedLeavesTheOutputUntouched) {
  const TempDir dir;
  fs::create_directory(dir / "folder");
  // Known content shows whether a failing conversion truncated the output before it had its input.
  WriteFile(dir / "out.bin", "keep");
  ExpectFailure(dir / "missing.hex", dir / "out.bin", "File not found", dir / "missing.hex");
  // A missing directory reads differently from a missing file in a directory that exists.
  ExpectFailure(dir / "nowhere" / "in.hex", dir / "out.bin", "Invalid filename",
                dir / "nowhere" / "in.hex");
  ExpectFailure(dir / "folder", dir / "out.bin", "File access denied", dir / "folder");
  EXPECT_EQ(ReadFile(dir / "out.bin"), "keep");
}

TEST(FileErrors, OutputThatCannotBeCreated) {
  const TempDir dir;
  WriteFile(dir / "in.hex", kHex);
  fs::create_directory(dir / "folder");
  ExpectFailure(dir / "in.hex", dir / "folder", "File access denied", dir / "folder");
  ExpectFailure(dir / "in.hex", dir / "nowhere" / "out.bin", "Invalid filename",
                dir / "nowhere" / "out.bin");
  // Cleaning up after the failure must not remove a directory that merely bears the output's name.
  EXPECT_TRUE(fs::is_directory(dir / "folder"));
}

TEST(FileErrors, InputNamedAsOutputIsRefusedUntouched) {
  const TempDir dir;
  WriteFile(dir / "in.hex", kHex);
  // Both links have names unlike the input's but lead to the same file, so comparing path strings
  // would not catch them.
  fs::create_hard_link(dir / "in.hex", dir / "hard.bin");
  fs::create_symlink(dir / "in.hex", dir / "soft.bin");
  for (const char* output : {"in.hex", "hard.bin", "soft.bin"}) {
    ExpectFailure(dir / "in.hex", dir / output, "I/O error 32", dir / output);
    EXPECT_EQ(ReadFile(dir / "in.hex"), kHex) << output;
  }
  // The other way round: the link is read and the real file is named as output.
  ExpectFailure(dir / "soft.bin", dir / "in.hex", "I/O error 32", dir / "in.hex");
  EXPECT_EQ(ReadFile(dir / "in.hex"), kHex);
}

TEST(FileErrors, FullDeviceIsDiskFullAndStays) {
  const TempDir dir;
  WriteFile(dir / "in.hex", kHex);
  ExpectFailure(dir / "in.hex", "/dev/full", "Disk full", "/dev/full");
  // Writes to this device fail with ENOSPC, and the removal of a failed output must spare it
  // because it is no regular file.
  EXPECT_TRUE(fs::exists("/dev/full"));
}

TEST(FileErrors, FailedReadLeavesNoOutputAndSaysItsNumber) {
  // Reading the start of a process's own memory fails with EIO, whose number
  // is also a table code; the text must not be that code's.
  const TempDir dir;
  // The input opens and only its read fails, so unlike after a failed open the older image is not
  // kept.
  WriteFile(dir / "out.bin", "an older image");
  ExpectFailure("/proc/self/mem", dir / "out.bin", "I/O error 5", "/proc/self/mem");
  EXPECT_FALSE(fs::exists(dir / "out.bin"));
}

TEST(FileErrors, ShortWriteLeavesNoPartialImage) {
  const TempDir dir;
  // Address 0x100 puts 64 words before the data: 64 * 3 + 3 = 195 image bytes, well past the limit
  // of 100 set below.
  WriteFile(dir / "in.hex", Record(0x100, 0, {1, 2, 3, 0}) + testing::kEndOfFile);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default SIGXFSZ ends the process; ignored, it lets the write past the limit return an error
  // instead.
  const auto savedHandler = signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 100;  // room for the header and part of the image
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  ExpectFailure(dir / "in.hex", dir / "out.bin", "Disk full", dir / "out.bin");
  // The limit holds for the whole process, so it must be lifted before later tests write files.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, savedHandler);
  EXPECT_FALSE(fs::exists(dir / "out.bin"));
}

TEST(FileErrors, RetryAfterAFailureWorks) {
  const TempDir dir;
  WriteFile(dir / "in.hex", kHex);
  // A refused conversion must leave nothing behind that hinders the next one in the same process.
  ExpectFailure(dir / "in.hex", dir / "in.hex", "I/O error 32", dir / "in.hex");
  ConvertHexFile(dir / "in.hex", dir / "out.bin", false);
  EXPECT_EQ(testing::HeaderOf(dir / "out.bin"), 6u);
}

}  // namespace
}  // namespace quarvell
