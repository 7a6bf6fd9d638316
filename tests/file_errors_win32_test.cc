#include <windows.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "file_errors.h"
#include "quarvell/convert.h"
#include "quarvell/file.h"
#include "quarvell/io_error.h"
#include "test_files.h"

namespace quarvell {

int testing::OpenFileCount() {
  DWORD count = 0;
  EXPECT_TRUE(::GetProcessHandleCount(::GetCurrentProcess(), &count));
  return static_cast<int>(count);
}

namespace {

namespace fs = std::filesystem;
using testing::ExpectConversionFailure;
using testing::kSmallHex;
using testing::ReadFile;
using testing::Record;
using testing::TempDir;
using testing::WriteFile;

// A handle as another program would hold it: a second open in this process
// meets the same share modes. It lets others do anything.
class HeldOpen {
 public:
  HeldOpen(const fs::path& path, DWORD access)
      : handle_(::CreateFileW(path.c_str(), access,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {
    EXPECT_NE(handle_, INVALID_HANDLE_VALUE) << path << ": error " << ::GetLastError();
  }
  ~HeldOpen() { ::CloseHandle(handle_); }
  HeldOpen(const HeldOpen&) = delete;
  HeldOpen& operator=(const HeldOpen&) = delete;

 private:
  HANDLE handle_;
};

TEST(WindowsFileErrors, InputHeldOpenForReadingElsewhereIsRefusedAtTheOpen) {
  const TempDir dir;
  WriteFile(dir / "in.hex", kSmallHex);
  WriteFile(dir / "out.bin", "keep");
  {
    const HeldOpen reader(dir / "in.hex", GENERIC_READ);
    ExpectConversionFailure(dir / "in.hex", dir / "out.bin", "I/O error 32", dir / "in.hex");
  }
  EXPECT_EQ(ReadFile(dir / "out.bin"), "keep");
}

TEST(WindowsFileErrors, InputHeldOpenForWritingOnlyElsewhereConverts) {
  const TempDir dir;
  WriteFile(dir / "in.hex", kSmallHex);
  const HeldOpen writer(dir / "in.hex", GENERIC_WRITE);
  ConvertHexFile(dir / "in.hex", dir / "out.bin", false);
  EXPECT_EQ(testing::HeaderOf(dir / "out.bin"), 6u);
}

TEST(WindowsFileErrors, SecondConversionOfAnInputBeingConvertedIsRefused) {
  // What a parallel build meets that makes the plain and the encoded image of
  // one hex file at the same time.
  const TempDir dir;
  WriteFile(dir / "in.hex", kSmallHex);
  const InputFile first(dir / "in.hex");
  ExpectConversionFailure(dir / "in.hex", dir / "encoded.bin", "I/O error 32", dir / "in.hex");
  EXPECT_FALSE(fs::exists(dir / "encoded.bin"));
}

TEST(WindowsFileErrors, FailedOutputIsEmptiedAndItsNameRemoved) {
  // What a failed write leaves: the output is destroyed without Close().
  const TempDir dir;
  WriteFile(dir / "in.hex", kSmallHex);
  WriteFile(dir / "old.bin", "an older image");
  const InputFile input(dir / "in.hex");
  for (const char* name : {"new.bin", "old.bin"}) {
    {
      OutputFile output(dir / name, input);
      output.Write("part", 4);
    }
    EXPECT_FALSE(fs::exists(dir / name)) << name;
  }
}

TEST(WindowsFileErrors, InputNamedAsOutputInAnotherCaseIsRefusedUntouched) {
  const TempDir dir;
  WriteFile(dir / "in.hex", kSmallHex);
  ExpectConversionFailure(dir / "in.hex", dir / "IN.HEX", "I/O error 32", dir / "IN.HEX");
  EXPECT_EQ(ReadFile(dir / "in.hex"), kSmallHex);
}

TEST(WindowsFileErrors, PipeClosedByItsWriterIsTheEndOfTheInput) {
  // No end-of-file record: only the pipe's end stops the reading.
  const std::string hex = Record(0, 0, {1, 2, 3, 0, 4, 5, 6, 0});
  const std::wstring name =
      L"\\\\.\\pipe\\quarvell-test-" + std::to_wstring(::GetCurrentProcessId());
  const HANDLE pipe = ::CreateNamedPipeW(name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE, 1,
                                         4096, 4096, 0, nullptr);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE) << ::GetLastError();
  std::thread writer([&] {
    // Fails with ERROR_PIPE_CONNECTED when the reader came first, which is fine.
    ::ConnectNamedPipe(pipe, nullptr);
    DWORD written = 0;
    EXPECT_TRUE(::WriteFile(pipe, hex.data(), static_cast<DWORD>(hex.size()), &written, nullptr));
    EXPECT_TRUE(::FlushFileBuffers(pipe));  // until the reader has it all
    ::CloseHandle(pipe);
  });
  const TempDir dir;
  try {
    ConvertHexFile(name, dir / "out.bin", false);
  } catch (const std::exception& error) {
    ADD_FAILURE() << error.what();
    // Connects in its place, so that the writer does not wait for ever.
    ::CloseHandle(::CreateFileW(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  }
  writer.join();
  EXPECT_EQ(testing::ReadBytes(dir / "out.bin"),
            (std::vector<std::uint8_t>{0, 0, 0, 6, 3, 2, 1, 6, 5, 4}));
}

}  // namespace
}  // namespace quarvell
