#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "file_errors.h"
#include "file_layer.h"
#include "io_codes.h"
#include "quarvell/convert.h"
#include "quarvell/decode.h"
#include "quarvell/image.h"
#include "quarvell/io_error.h"
#include "test_files.h"

// In the helpers' namespace, whose names the cases use throughout.
namespace quarvell::testing {
namespace {

namespace fs = std::filesystem;

TEST(PosixFileErrors, InputNamedAsOutputThroughASymbolicLinkIsRefusedUntouched) {
  const TempDir dir;
  WriteFile(dir / "in.hex", kSmallHex);
  fs::create_symlink(dir / "in.hex", dir / "soft.bin");
  ExpectConversionFailure(dir / "in.hex", dir / "soft.bin",
                          "I/O error 32 (the output is the input file)", dir / "soft.bin");
  EXPECT_EQ(ReadFile(dir / "in.hex"), kSmallHex);
  ExpectConversionFailure(dir / "soft.bin", dir / "in.hex",
                          "I/O error 32 (the output is the input file)", dir / "in.hex");
  EXPECT_EQ(ReadFile(dir / "in.hex"), kSmallHex);
}

TEST(PosixFileErrors, FullDeviceIsDiskFullAndStays) {
  const TempDir dir;
  WriteFile(dir / "in.hex", kSmallHex);
  ExpectConversionFailure(dir / "in.hex", "/dev/full", "Disk full", "/dev/full");
  EXPECT_TRUE(fs::exists("/dev/full"));
}

TEST(PosixFileErrors, FailedReadLeavesTheEarlierOutputAndSaysItsNumber) {
  // Reading the start of a process's own memory fails with EIO, whose number
  // is also a table code; the text must not be that code's. The output is not
  // created before the input is read.
  const TempDir dir;
  WriteFile(dir / "out.bin", "an older image");
  ExpectConversionFailure("/proc/self/mem", dir / "out.bin", "I/O error 5 (Input/output error)",
                          "/proc/self/mem");
  ExpectConversionFailure("/proc/self/mem", dir / "new.bin", "I/O error 5 (Input/output error)",
                          "/proc/self/mem");
  EXPECT_EQ(ReadFile(dir / "out.bin"), "an older image");
  EXPECT_FALSE(fs::exists(dir / "new.bin"));
}

// Two links in dir, loop-a and loop-b, that lead to each other.
void MakeLinkLoop(const TempDir& dir) {
  fs::create_symlink(dir / "loop-a", dir / "loop-b");
  fs::create_symlink(dir / "loop-b", dir / "loop-a");
}

TEST(PosixFileErrors, CodesWithoutATextOfTheirOwnAreFollowedByTheSystemsWords) {
  const TempDir dir;
  WriteFile(dir / "in.hex", kSmallHex);
  MakeLinkLoop(dir);
  const std::string loop = "I/O error " + std::to_string(ELOOP) + " (" + std::strerror(ELOOP) + ")";
  ExpectConversionFailure(dir / "loop-a", dir / "out.bin", loop, dir / "loop-a");
  ExpectConversionFailure(dir / "in.hex", dir / "loop-a", loop, dir / "loop-a");
  EXPECT_FALSE(fs::exists(dir / "out.bin"));
}

// What a missing folder is said to be, not a folder that is a file or a
// loop of links: those name a folder that is there, but wrongly.
TEST(PosixFileErrors, NoSuchFolderIsSaidOnlyOfAFolderThatIsNot) {
  const TempDir dir;
  WriteFile(dir / "in.hex", kSmallHex);
  MakeLinkLoop(dir);
  const std::pair<fs::path, std::string> cases[] = {
      {dir / "nowhere" / "fw.bin", "Invalid filename (no such folder)"},
      {dir / "in.hex" / "fw.bin", "Invalid filename"},
      {dir / "loop-a" / "fw.bin",
       "I/O error " + std::to_string(ELOOP) + " (" + std::strerror(ELOOP) + ")"},
  };
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    ExpectConversionFailure(dir / "in.hex", name, text, name);
    ExpectConversionFailure(name, dir / "out.bin", text, name);
  }
  EXPECT_FALSE(fs::exists(dir / "out.bin"));
}

// A full disk, a quota used up and a file grown past its size limit, as the
// system reports them (here at the close, as a network file system does).
TEST(PosixFileErrors, EveryWayOfRunningOutOfRoomIsADiskFull) {
  for (const int error : {ENOSPC, EDQUOT, EFBIG}) {
    SCOPED_TRACE(std::strerror(error));
    const TempDir dir;
    WriteFile(dir / "in.hex", kSmallHex);
    FileSeams seams;
    seams.close = [error](std::intptr_t handle, const fs::path&) {
      ::close(static_cast<int>(handle));
      errno = error;
      return false;
    };
    ExpectConversionFailure(dir / "in.hex", dir / "out.bin", "Disk full", dir / "out.bin", seams);
    EXPECT_FALSE(fs::exists(dir / "out.bin"));
  }
}

// Lowers one of the process's limits while it lives.
class ResourceLimit {
 public:
  ResourceLimit(int resource, rlim_t value) : resource_(resource) {
    EXPECT_EQ(getrlimit(resource_, &saved_), 0);
    rlimit lower = saved_;
    lower.rlim_cur = value;
    EXPECT_EQ(setrlimit(resource_, &lower), 0);
  }
  ~ResourceLimit() { setrlimit(resource_, &saved_); }
  ResourceLimit(const ResourceLimit&) = delete;
  ResourceLimit& operator=(const ResourceLimit&) = delete;

 private:
  int resource_;
  rlimit saved_{};
};

// Files may grow to 100 bytes while it lives: room for the header and part
// of an image, after which writing fails as on a full disk.
class SmallFileLimit {
 public:
  SmallFileLimit() : savedHandler_(signal(SIGXFSZ, SIG_IGN)) {}
  ~SmallFileLimit() { signal(SIGXFSZ, savedHandler_); }
  SmallFileLimit(const SmallFileLimit&) = delete;
  SmallFileLimit& operator=(const SmallFileLimit&) = delete;

 private:
  void (*savedHandler_)(int);
  ResourceLimit limit_{RLIMIT_FSIZE, 100};
};

// The descriptors below it are all in use.
rlim_t LowestFreeDescriptor() {
  const int free = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  EXPECT_GE(free, 0);
  ::close(free);
  return static_cast<rlim_t>(free);
}

TEST(PosixFileErrors, NoFileLeftToOpenIsTooManyOpenFiles) {
  const TempDir dir;
  WriteFile(dir / "in.hex", kSmallHex);
  // Room for no file, then for the input only.
  const std::pair<rlim_t, fs::path> cases[] = {{0, dir / "in.hex"}, {1, dir / "out.bin"}};
  for (const auto& [more, failed] : cases) {
    SCOPED_TRACE(more);
    const int openBefore = testing::OpenFileCount();
    std::optional<IoError> error;
    {
      const ResourceLimit limit(RLIMIT_NOFILE, LowestFreeDescriptor() + more);
      try {
        ConvertHexFile(dir / "in.hex", dir / "out.bin");
      } catch (const IoError& caught) {
        error = caught;
      }
    }
    ASSERT_TRUE(error.has_value()) << "converted";
    EXPECT_EQ(error->what(), std::string("Too many open files"));
    EXPECT_EQ(error->path(), failed);
    EXPECT_FALSE(fs::exists(dir / "out.bin"));
    EXPECT_EQ(testing::OpenFileCount(), openBefore);
  }
}

TEST(PosixFileErrors, ShortWriteEmptiesWhatWasWrittenAndRemovesOnlyItsOwnName) {
  // The output as the conversion finds it, and what a failed write leaves:
  // the name and, for a link, the file it leads to.
  struct Case {
    const char* name;
    std::function<void(const TempDir&)> prepare;
    bool outputLeft;
    std::optional<std::string> target;  // rel/fw.bin afterwards
  };
  const Case cases[] = {
      {"new file", [](const TempDir&) {}, false, std::nullopt},
      {"earlier image", [](const TempDir& dir) { WriteFile(dir / "out.bin", "older"); }, false,
       std::nullopt},
      {"link to an image",
       [](const TempDir& dir) {
         WriteFile(dir / "rel" / "fw.bin", "older");
         fs::create_symlink(fs::path("rel") / "fw.bin", dir / "out.bin");
       },
       true, ""},
      {"dangling link",
       [](const TempDir& dir) { fs::create_symlink(fs::path("rel") / "fw.bin", dir / "out.bin"); },
       true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir dir;
    fs::create_directory(dir / "rel");
    WriteFile(dir / "in.hex", Record(0x100, 0, {1, 2, 3, 0}) + kEndOfFile);
    c.prepare(dir);
    {
      const SmallFileLimit limit;
      ExpectConversionFailure(dir / "in.hex", dir / "out.bin", "Disk full", dir / "out.bin");
    }
    EXPECT_EQ(fs::is_symlink(dir / "out.bin"), c.outputLeft);
    if (c.target) {
      EXPECT_EQ(ReadFile(dir / "rel" / "fw.bin"), *c.target);
    } else {
      EXPECT_FALSE(fs::exists(dir / "out.bin"));
    }
  }
}

TEST(PosixFileErrors, FailedOutputLeavesAFileThatReplacedItsName) {
  const TempDir dir;
  WriteFile(dir / "in.hex", kSmallHex);
  InputFile input(dir / "in.hex", kNoSeams);
  {
    OutputFile output(dir / "out.bin", input);
    output.Write("part", 4);
    WriteFile(dir / "other.bin", "another run's image");
    fs::rename(dir / "other.bin", dir / "out.bin");
  }  // not closed: a failed conversion
  EXPECT_EQ(ReadFile(dir / "out.bin"), "another run's image");
}

TEST(PosixFileErrors, OneWriterOfAnOutputAtATime) {
  const TempDir dir;
  WriteFile(dir / "in.hex", kSmallHex);
  WriteFile(dir / "out.bin", "first image");
  {
    // Another conversion's hold, through an open file description of its own.
    const int other = ::open((dir / "out.bin").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    ExpectConversionFailure(dir / "in.hex", dir / "out.bin", "I/O error 32", dir / "out.bin");
    EXPECT_EQ(ReadFile(dir / "out.bin"), "first image");
    ::close(other);
  }
  // A device is no image of its own: any number may write to it.
  const InputFile input(dir / "in.hex", kNoSeams);
  const OutputFile null1("/dev/null", input);
  const OutputFile null2("/dev/null", input);
}

TEST(PosixFileErrors, DecodeStopsReadingAnEndlessStream) {
  const TempDir dir;
  try {
    DecodeImageFile("/dev/zero", dir / "out.bin");
    ADD_FAILURE() << "accepted";
  } catch (const ImageFormatError& error) {
    EXPECT_EQ(error.what(),
              std::string("the header says 0 image bytes, but the file holds more than 98047"));
  }
  EXPECT_FALSE(fs::exists(dir / "out.bin"));
}

TEST(PosixFileErrors, NothingKeepsASecondConversionFromAnInputBeingConverted) {
  // Unlike Windows, POSIX has no share modes that would hold the input.
  const TempDir dir;
  WriteFile(dir / "in.hex", kSmallHex);
  const InputFile first(dir / "in.hex", kNoSeams);
  ConvertHexFile(dir / "in.hex", dir / "encoded.bin", Encoding::kEncoded);
  EXPECT_EQ(testing::HeaderOf(dir / "encoded.bin"), 6u);
}

// A second file joined behind the first one's end-of-file record.
const std::string kJoined = Record(0x0100, 0, {1, 2, 3, 0}) + kEndOfFile;

TEST(PosixAfterTheEnd, APipeWhoseWriterKeepsItsEndOpenIsReadAsFarAsItHasArrived) {
  const TempDir dir;
  WriteFile(dir / "plain.hex", kSmallHex);
  ConvertHexFile(dir / "plain.hex", dir / "plain.bin");
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const std::string arrived = kSmallHex + kJoined;
  ASSERT_EQ(::write(ends[1], arrived.data(), arrived.size()), static_cast<ssize_t>(arrived.size()));
  // The write end stays open: a reader that waited for its end would wait
  // for ever.
  const ConversionReport report =
      ConvertHexFile(fs::path("/dev/fd/" + std::to_string(ends[0])), dir / "piped.bin");
  ::close(ends[0]);
  ::close(ends[1]);
  EXPECT_EQ(report.recordsAfterEnd, 2);
  EXPECT_EQ(ReadBytes(dir / "piped.bin"), ReadBytes(dir / "plain.bin"));
}

TEST(PosixAfterTheEnd, AFileIsLookedAtToItsEndPastAnEndMark) {
  const TempDir dir;
  // The first file without its end-of-file record, as a hand merge leaves it.
  std::string first = kSmallHex;
  first.erase(first.find(kEndOfFile));
  WriteFile(dir / "joined.hex", first + '\x1A' + kJoined + '\x1A');
  const ConversionReport report = ConvertHexFile(dir / "joined.hex", dir / "joined.bin");
  EXPECT_EQ(report.recordsAfterMark, 2);
  EXPECT_FALSE(report.endOfFileRecord);
}

}  // namespace
}  // namespace quarvell::testing
