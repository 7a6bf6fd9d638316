#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include "file_errors.h"
#include "quarvell/convert.h"
#include "quarvell/file.h"
#include "test_files.h"

namespace quarvell {

int testing::OpenFileCount() {
  return static_cast<int>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {}));
}

namespace {

namespace fs = std::filesystem;
using testing::ExpectConversionFailure;
using testing::kSmallHex;
using testing::ReadFile;
using testing::Record;
using testing::TempDir;
using testing::WriteFile;

TEST(PosixFileErrors, InputNamedAsOutputThroughASymbolicLinkIsRefusedUntouched) {
  const TempDir dir;
  WriteFile(dir / "in.hex", kSmallHex);
  fs::create_symlink(dir / "in.hex", dir / "soft.bin");
  ExpectConversionFailure(dir / "in.hex", dir / "soft.bin", "I/O error 32", dir / "soft.bin");
  EXPECT_EQ(ReadFile(dir / "in.hex"), kSmallHex);
  ExpectConversionFailure(dir / "soft.bin", dir / "in.hex", "I/O error 32", dir / "in.hex");
  EXPECT_EQ(ReadFile(dir / "in.hex"), kSmallHex);
}

TEST(PosixFileErrors, FullDeviceIsDiskFullAndStays) {
  const TempDir dir;
  WriteFile(dir / "in.hex", kSmallHex);
  ExpectConversionFailure(dir / "in.hex", "/dev/full", "Disk full", "/dev/full");
  EXPECT_TRUE(fs::exists("/dev/full"));
}

TEST(PosixFileErrors, FailedReadLeavesNoOutputAndSaysItsNumber) {
  // Reading the start of a process's own memory fails with EIO, whose number
  // is also a table code; the text must not be that code's.
  const TempDir dir;
  WriteFile(dir / "out.bin", "an older image");
  ExpectConversionFailure("/proc/self/mem", dir / "out.bin", "I/O error 5", "/proc/self/mem");
  EXPECT_FALSE(fs::exists(dir / "out.bin"));
}

TEST(PosixFileErrors, ShortWriteLeavesNoPartialImage) {
  const TempDir dir;
  WriteFile(dir / "in.hex", Record(0x100, 0, {1, 2, 3, 0}) + testing::kEndOfFile);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto savedHandler = signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 100;  // room for the header and part of the image
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  ExpectConversionFailure(dir / "in.hex", dir / "out.bin", "Disk full", dir / "out.bin");
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, savedHandler);
  EXPECT_FALSE(fs::exists(dir / "out.bin"));
}

TEST(PosixFileErrors, NothingKeepsASecondConversionFromAnInputBeingConverted) {
  // Unlike Windows, POSIX has no share modes that would hold the input.
  const TempDir dir;
  WriteFile(dir / "in.hex", kSmallHex);
  const InputFile first(dir / "in.hex");
  ConvertHexFile(dir / "in.hex", dir / "encoded.bin", true);
  EXPECT_EQ(testing::HeaderOf(dir / "encoded.bin"), 6u);
}

}  // namespace
}  // namespace quarvell
