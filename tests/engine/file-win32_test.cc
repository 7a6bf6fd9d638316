#include <windows.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "file_errors.h"
#include "file_layer.h"
#include "io_codes.h"
#include "quarvell/convert.h"
#include "quarvell/decode.h"
#include "quarvell/io_error.h"
#include "test_files.h"

// In the helpers' namespace, whose names the cases use throughout.
namespace quarvell::testing {
namespace {

namespace fs = std::filesystem;

// A handle as another program would hold it: a second open in this process
// meets the same share modes. Unless told otherwise, it lets others do
// anything and must open.
class HeldOpen {
 public:
  HeldOpen(const fs::path& path, DWORD access,
           DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
           bool mustOpen = true)
      : handle_(::CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr)) {
    if (mustOpen) {
      EXPECT_NE(handle_, INVALID_HANDLE_VALUE) << path << ": error " << ::GetLastError();
    }
  }
  ~HeldOpen() { Release(); }
  HeldOpen(const HeldOpen&) = delete;
  HeldOpen& operator=(const HeldOpen&) = delete;

  void Release() {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE handle_;
};

TEST(WindowsFullPath, IsTheNameAsTheSystemResolvesIt) {
  const std::wstring folder = fs::current_path().native();
  const std::pair<std::wstring, std::wstring> cases[] = {
      {L"sub/../fw.hex", folder + LR"(\fw.hex)"},
      {LR"(sub\.\fw.hex)", folder + LR"(\sub\fw.hex)"},
      {L"//server/share/fw.hex", LR"(\\server\share\fw.hex)"},
      {L"COM1", LR"(\\.\COM1)"},
  };
  for (const auto& [name, full] : cases) EXPECT_EQ(FullPath(name).native(), full) << name;
}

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

TEST(WindowsFileErrors, InputReadElsewhereForAMomentIsWaitedForAndForLongerFails) {
  // A scanner that lets go of the input once the conversion has met its hold
  // and is waiting, whatever the machine's speed; and one that holds it for
  // longer than the conversion waits, each wait twice the one before.
  struct Case {
    const char* holder;
    int releasedAtRetry;  // 0: held throughout
    std::vector<unsigned long> waits;
    bool converts;
  };
  for (const Case& c : {Case{"for a moment", 1, {50}, true},
                        Case{"for longer", 0, {50, 100, 200, 400, 800}, false}}) {
    SCOPED_TRACE(c.holder);
    const TempDir dir;
    WriteFile(dir / "in.hex", kSmallHex);
    HeldOpen scanner(dir / "in.hex", GENERIC_READ);
    std::vector<unsigned long> waits;
    FileSeams seams;
    seams.sharingWait = [&](int retry, unsigned long milliseconds) {
      waits.push_back(milliseconds);
      EXPECT_EQ(retry, static_cast<int>(waits.size()));
      if (retry == c.releasedAtRetry) scanner.Release();
    };
    if (c.converts) {
      ConvertHexFile(seams, dir / "in.hex", dir / "out.bin");
      EXPECT_EQ(testing::HeaderOf(dir / "out.bin"), 6u);
    } else {
      ExpectConversionFailure(dir / "in.hex", dir / "out.bin", "I/O error 32", dir / "in.hex",
                              seams);
    }
    EXPECT_EQ(waits, c.waits);
  }
}

TEST(WindowsFileErrors, OutputHeldByAViewerSharingReadAndWriteIsReplacedOrEmptied) {
  // A viewer or a flasher that holds the old image as the C runtime opens a
  // file: the new image replaces it; a failed write cannot remove the name
  // then, and leaves the file empty.
  const TempDir dir;
  WriteFile(dir / "in.hex", kSmallHex);
  for (const bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "failed write" : "conversion");
    WriteFile(dir / "out.bin", "an older image");
    HeldOpen viewer(dir / "out.bin", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
    if (fails) {
      const InputFile input(dir / "in.hex", kNoSeams);
      OutputFile output(dir / "out.bin", input);
      output.Write("part", 4);
    } else {
      ConvertHexFile(dir / "in.hex", dir / "out.bin");
    }
    viewer.Release();
    if (fails) {
      EXPECT_EQ(ReadFile(dir / "out.bin"), "");
    } else {
      EXPECT_EQ(testing::HeaderOf(dir / "out.bin"), 6u);
    }
  }
}

TEST(WindowsFileErrors, OutputRefusedTheRightToDeleteIsWrittenAndEmptiedOnFailure) {
  // The system's two answers to an open with the right to delete that the
  // next open, without it, gets past.
  for (const DWORD refusal : {ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION}) {
    SCOPED_TRACE(refusal);
    const TempDir dir;
    WriteFile(dir / "in.hex", kSmallHex);
    std::vector<bool> withDelete;
    FileSeams seams;
    seams.outputOpen = [&](unsigned long access) -> unsigned long {
      withDelete.push_back((access & DELETE) != 0);
      return (access & DELETE) != 0 ? refusal : 0;
    };
    ConvertHexFile(seams, dir / "in.hex", dir / "out.bin");
    EXPECT_EQ(testing::HeaderOf(dir / "out.bin"), 6u);
    EXPECT_EQ(withDelete, (std::vector<bool>{true, false}));
    {
      const InputFile input(dir / "in.hex", seams);
      OutputFile output(dir / "out.bin", input);
      output.Write("part", 4);
    }
    EXPECT_EQ(ReadFile(dir / "out.bin"), "");
  }
}

TEST(WindowsFileErrors, OutputIsRefusedUntouchedWhenAnIdentityCannotBeRead) {
  // As for a redirection's handle opened without the right to read its
  // attributes: the output's identity is read first, then the input's, and
  // neither way of reading it tells.
  for (const int refusedRead : {1, 2}) {
    SCOPED_TRACE(refusedRead);
    const TempDir dir;
    WriteFile(dir / "in.hex", kSmallHex);
    WriteFile(dir / "out.bin", "an older image");
    int reads = 0;
    FileSeams seams;
    seams.identity = [&](std::intptr_t) -> unsigned long {
      return ++reads == refusedRead ? ERROR_ACCESS_DENIED : 0;
    };
    seams.fileId = [](std::intptr_t) -> unsigned long { return ERROR_INVALID_PARAMETER; };
    ExpectConversionFailure(dir / "in.hex", dir / "out.bin", "File access denied", dir / "out.bin",
                            seams);
    EXPECT_EQ(ReadFile(dir / "out.bin"), "an older image");
  }
}

// Standard output as another program gave it: a handle on path that lets
// others do anything, put back as it was at the end.
class StandardOutputOn {
 public:
  explicit StandardOutputOn(const fs::path& path)
      : saved_(::GetStdHandle(STD_OUTPUT_HANDLE)),
        handle_(::CreateFileW(path.c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)) {
    EXPECT_NE(handle_, INVALID_HANDLE_VALUE) << path << ": error " << ::GetLastError();
    ::SetStdHandle(STD_OUTPUT_HANDLE, handle_);
  }
  ~StandardOutputOn() {
    ::SetStdHandle(STD_OUTPUT_HANDLE, saved_);
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }
  StandardOutputOn(const StandardOutputOn&) = delete;
  StandardOutputOn& operator=(const StandardOutputOn&) = delete;

 private:
  HANDLE saved_;
  HANDLE handle_;
};

TEST(WindowsFileErrors, StandardOutputWhoseIdentityCannotBeReadIsToldByItsFileId) {
  // As wine gives a Unix shell's redirections: no identity, but the file id.
  // The input's file is still refused as the output, untouched; another file
  // takes the image, and its names lead to standard output.
  const TempDir dir;
  WriteFile(dir / "in.hex", kSmallHex);
  FileSeams seams;
  seams.identity = [](std::intptr_t) -> unsigned long { return ERROR_INVALID_HANDLE; };
  {
    const StandardOutputOn standard(dir / "in.hex");
    try {
      ConvertHexFile(seams, dir / "in.hex", StandardStream{});
      ADD_FAILURE() << "the input was written";
    } catch (const IoError& error) {
      EXPECT_EQ(error.what(), std::string("I/O error 32 (the output is the input file)"));
      EXPECT_EQ(error.path(), kStandardOutputName);
    }
    EXPECT_TRUE(LeadsToStandardOutput(dir / "IN.HEX", seams));
  }
  EXPECT_EQ(ReadFile(dir / "in.hex"), kSmallHex);
  {
    const StandardOutputOn standard(dir / "out.bin");
    ConvertHexFile(seams, dir / "in.hex", StandardStream{});
    EXPECT_TRUE(LeadsToStandardOutput(dir / "out.bin", seams));
    EXPECT_FALSE(LeadsToStandardOutput(dir / "in.hex", seams));
    EXPECT_FALSE(LeadsToStandardOutput(dir / "missing.bin", seams));
  }
  EXPECT_EQ(testing::HeaderOf(dir / "out.bin"), 6u);
}

TEST(WindowsFileErrors, LateWriteErrorAtTheFlushIsAFailedWrite) {
  // As a network share or a removable disk with write caching reports it:
  // after every write succeeded, before the close. Both of the system's
  // codes for a full disk are one.
  for (const DWORD error : {ERROR_DISK_FULL, ERROR_HANDLE_DISK_FULL}) {
    SCOPED_TRACE(error);
    const TempDir dir;
    WriteFile(dir / "in.hex", kSmallHex);
    WriteFile(dir / "out.bin", "an older image");
    int flushes = 0;
    FileSeams seams;
    seams.flush = [&](std::intptr_t) {
      ++flushes;
      ::SetLastError(error);
      return false;
    };
    ExpectConversionFailure(dir / "in.hex", dir / "out.bin", "Disk full", dir / "out.bin", seams);
    EXPECT_EQ(flushes, 1);
    EXPECT_FALSE(fs::exists(dir / "out.bin"));
  }
}

TEST(WindowsFileErrors, NamesReachTheSystemAbsoluteWithTheLongNamePrefix) {
  // The prefix lifts the 260-character limit; errors name the file as given.
  const TempDir dir;
  const std::wstring folder = fs::absolute(dir.path()).make_preferred().wstring();
  const std::wstring pipe = LR"(\\.\pipe\quarvell-missing)";
  const std::pair<fs::path, std::wstring> cases[] = {
      {dir / "missing.hex", LR"(\\?\)" + folder + LR"(\missing.hex)"},
      {dir.path().wstring() + L"/sub/../missing.hex", LR"(\\?\)" + folder + LR"(\missing.hex)"},
      {LR"(\\server\share\fw.hex)", LR"(\\?\UNC\server\share\fw.hex)"},
      {LR"(\\?\)" + folder + LR"(\missing.hex)", LR"(\\?\)" + folder + LR"(\missing.hex)"},
      {pipe, pipe},
  };
  for (const auto& [given, system] : cases) {
    SCOPED_TRACE(given.string());
    std::vector<fs::path> names;
    FileSeams seams;
    seams.systemName = [&](const fs::path& name) { names.push_back(name); };
    try {
      ConvertHexFile(seams, given, dir / "out.bin");
      ADD_FAILURE() << "converted";
    } catch (const IoError& error) {
      EXPECT_EQ(error.path(), given);
    }
    EXPECT_EQ(names, std::vector<fs::path>{system});
  }
}

TEST(WindowsFileErrors, NamesLongerThan260CharactersConvertAndAreShownAsGiven) {
  const TempDir dir;
  fs::path folder = dir.path();
  while (folder.native().size() <= 300) folder /= std::wstring(60, L'x');
  fs::create_directories(folder);
  WriteFile(folder / "in.hex", kSmallHex);
  ConvertHexFile(folder / "in.hex", folder / "out.bin");
  EXPECT_EQ(testing::HeaderOf(folder / "out.bin"), 6u);
  ExpectConversionFailure(folder / "missing.hex", folder / "out.bin", "File not found",
                          folder / "missing.hex");
}

TEST(WindowsFileErrors, FailedOutputIsRemovedThoughAScannerReadsIt) {
  // The name goes through the conversion's own handle: at once where the
  // system has POSIX semantics (not wine 8, which takes the fallback), else
  // once the last handle is closed. A scanner that opens the file in the
  // moment of the close, without letting others delete it, finds it gone.
  struct Case {
    const char* scanner;
    bool opensAtTheClose;
  };
  for (const Case& c :
       {Case{"reading as the write fails", false}, Case{"opening it as it is closed", true}}) {
    SCOPED_TRACE(c.scanner);
    const TempDir dir;
    WriteFile(dir / "in.hex", kSmallHex);
    std::optional<HeldOpen> scanner;
    const auto scan = [&] {
      scanner.emplace(dir / "out.bin", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, false);
    };
    FileSeams seams;
    seams.close = [&](std::intptr_t handle, const fs::path& path) {
      const bool closed = testing::CloseAsTheSystemDoes(handle);
      if (c.opensAtTheClose && path == dir / "out.bin") scan();
      return closed;
    };
    const InputFile input(dir / "in.hex", seams);
    {
      OutputFile output(dir / "out.bin", input);
      output.Write("part", 4);
      if (!c.opensAtTheClose) scan();
    }
    scanner.reset();
    EXPECT_FALSE(fs::exists(dir / "out.bin"));
  }
}

TEST(WindowsFileErrors, InputHeldOpenForWritingOnlyElsewhereConverts) {
  const TempDir dir;
  WriteFile(dir / "in.hex", kSmallHex);
  const HeldOpen writer(dir / "in.hex", GENERIC_WRITE);
  ConvertHexFile(dir / "in.hex", dir / "out.bin");
  EXPECT_EQ(testing::HeaderOf(dir / "out.bin"), 6u);
}

TEST(WindowsFileErrors, SecondConversionOfAnInputBeingConvertedIsRefused) {
  // What a parallel build meets that makes the plain and the encoded image of
  // one hex file at the same time.
  const TempDir dir;
  WriteFile(dir / "in.hex", kSmallHex);
  const InputFile first(dir / "in.hex", kNoSeams);
  ExpectConversionFailure(dir / "in.hex", dir / "encoded.bin", "I/O error 32", dir / "in.hex");
  EXPECT_FALSE(fs::exists(dir / "encoded.bin"));
}

TEST(WindowsFileErrors, FailedOutputIsEmptiedAndItsNameRemoved) {
  // What a failed write leaves: the output is destroyed without Close().
  const TempDir dir;
  WriteFile(dir / "in.hex", kSmallHex);
  WriteFile(dir / "old.bin", "an older image");
  const InputFile input(dir / "in.hex", kNoSeams);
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
  ExpectConversionFailure(dir / "in.hex", dir / "IN.HEX",
                          "I/O error 32 (the output is the input file)", dir / "IN.HEX");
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
    ConvertHexFile(name, dir / "out.bin");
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
}  // namespace quarvell::testing
