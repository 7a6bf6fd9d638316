#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <sstream>

#include "cli.h"
#include "test_files.h"

// Allocations of the image's size fail while the switch is on, as under a
// memory limit, but steadily and without limiting the test's own memory.
// Replacing operator new is the one way to reach the engine's allocations
// from outside, hence a test program of its own.

namespace {

thread_local bool failLargeAllocations = false;
constexpr std::size_t kLarge = std::size_t{64} << 10;

}  // namespace

void* operator new(std::size_t size) {
  if (failLargeAllocations && size >= kLarge) throw std::bad_alloc();
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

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
    WriteFile(image, std::string("\0\0\0\0", 4));
    std::ostringstream out, err;
    failLargeAllocations = true;
    const int code = RunCli(args, out, err);
    failLargeAllocations = false;
    EXPECT_EQ(code, kExitIoError);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "quarvell-cli: " + args[args.size() - 2].string() + ": Out of memory.\n");
    EXPECT_EQ(ReadFile(image), std::string("\0\0\0\0", 4));
    EXPECT_FALSE(std::filesystem::exists(dir / "plain.bin"));
  }
}

}  // namespace
}  // namespace quarvell
