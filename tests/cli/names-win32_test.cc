#include <windows.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cli_run.h"
#include "names.h"

namespace quarvell {

// Two unpaired surrogates, which Windows allows in a name and UTF-8 cannot
// hold.
const std::filesystem::path::string_type testing::kUnshowable = L"\xDC00\xD800";

namespace {

namespace fs = std::filesystem;
using testing::Cli;
using testing::CliTest;
using testing::kTwoReplacements;
using testing::Result;

TEST(CliShownName, ReplacesEachUnpairedSurrogate) {
  const std::pair<std::wstring, std::string> cases[] = {
      {L"fw-\xE4.hex", "fw-\xC3\xA4.hex"},
      {L"\xD83D\xDE00", "\xF0\x9F\x98\x80"},  // a pair
      {L"fw-\xD800.hex", "fw-\xEF\xBF\xBD.hex"},
      {std::wstring(L"\xD83D") + L"x", "\xEF\xBF\xBDx"},
      {L"\xDE00\xD83D", kTwoReplacements},  // the wrong way round
      {L"a\xDFFF\xDBFF\xDFFF", "a\xEF\xBF\xBD\xF4\x8F\xBF\xBF"},
  };
  for (const auto& [name, shown] : cases)
    EXPECT_EQ(ShownName(fs::path(name)), shown) << ::testing::PrintToString(shown);
}

TEST_F(CliTest, AnInputThatIsADeviceNeedsAnOutput) {
  // As wine and Windows 10 resolve the names; Windows 11 takes the reserved
  // names with an extension (nul.hex, Aux.x.y) for files.
  for (const char* device : {R"(\\.\pipe\fw.hex)", "//./COM1", "NUL", "nul", "folder\\Con", "COM9",
                             "lpt1", "CONIN$", "nul.hex", "Aux.x.y"}) {
    const Result result = Cli({"convert", device});
    EXPECT_EQ(result.code, 2) << device;
    EXPECT_EQ(result.err, "quarvell-cli: convert: " + std::string(device) +
                              " is not a regular file: name the OUTPUT\n"
                              "Try 'quarvell-cli --help'.\n");
  }
  // Names that only look like them are files.
  for (const char* file : {"COM10", "console", "LPT0", "nully.hex"}) {
    EXPECT_EQ(Cli({"convert", dir.path() / file}).err,
              "quarvell-cli: " + (dir.path() / file).string() + ": File not found.\n");
  }
}

TEST_F(CliTest, AnOutputThatIsADeviceOtherThanTheNullDeviceIsRefused) {
  // What the system resolves to a device: under wine, as on Windows 10, the
  // reserved names whatever extension follows them.
  const std::pair<const char*, const char*> refused[] = {{"COM1", R"(\\.\COM1)"},
                                                         {"CON", R"(\\.\CON)"},
                                                         {R"(\\.\COM3)", R"(\\.\COM3)"},
                                                         {"prn.bin", R"(\\.\prn)"},
                                                         {"folder\\aux.bin", R"(\\.\aux)"}};
  for (const auto& [output, device] : refused) {
    for (const char* command : {"convert", "decode"}) {
      const Result result = Cli({command, in, output});
      EXPECT_EQ(result.code, 2) << output;
      EXPECT_EQ(result.err, "quarvell-cli: " + std::string(command) + ": the OUTPUT " + output +
                                " is the device " + device +
                                ", not a file: name a file, or '-' for standard output\n"
                                "Try 'quarvell-cli --help'.\n");
    }
  }
  for (const char* discarded : {"NUL", "nul.bin"}) {
    const Result result = Cli({"convert", in, discarded});
    EXPECT_EQ(result.code, 0) << discarded;
    EXPECT_EQ(result.err, "");
  }
  EXPECT_FALSE(fs::exists(dir / "nul.bin"));
}

// A named pipe's reader, a tool that takes the image as it comes, gets it as
// a file would: the pipe is no device to refuse, whether its reader only
// reads or reads and writes. The pipe waits for the program before it runs;
// its reader stops once the program is done, whether or not it came.
TEST_F(CliTest, ANamedPipeAsTheOutputTakesTheImage) {
  const std::wstring name = LR"(\\.\pipe\quarvell-test-)" + std::to_wstring(GetCurrentProcessId());
  for (const DWORD direction : {PIPE_ACCESS_INBOUND, PIPE_ACCESS_DUPLEX}) {
    SCOPED_TRACE(direction == PIPE_ACCESS_INBOUND ? "inbound" : "duplex");
    const HANDLE pipe = CreateNamedPipeW(name.c_str(), direction | FILE_FLAG_OVERLAPPED,
                                         PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0, 65536, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    const HANDLE connected = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    OVERLAPPED connecting{};
    connecting.hEvent = connected;
    if (!ConnectNamedPipe(pipe, &connecting) && GetLastError() == ERROR_PIPE_CONNECTED)
      SetEvent(connected);
    std::vector<std::uint8_t> received;
    std::thread reader([&] {
      const HANDLE events[] = {connected, done};
      if (WaitForMultipleObjects(2, events, FALSE, INFINITE) != WAIT_OBJECT_0) return;
      for (;;) {
        std::uint8_t chunk[4096];
        DWORD got = 0;
        OVERLAPPED reading{};
        reading.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        const bool read = (ReadFile(pipe, chunk, sizeof chunk, &got, &reading) ||
                           GetLastError() == ERROR_IO_PENDING) &&
                          GetOverlappedResult(pipe, &reading, &got, TRUE);
        CloseHandle(reading.hEvent);
        if (!read || got == 0) return;
        received.insert(received.end(), chunk, chunk + got);
      }
    });
    const Result result = Cli({"convert", in, name});
    SetEvent(done);
    reader.join();
    CancelIo(pipe);
    CloseHandle(pipe);
    CloseHandle(connected);
    CloseHandle(done);
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(received, testing::kGoodImage);
  }
}

// The system drops the dots and spaces that end a name's last part, so the
// image that goes beside the input does too.
TEST(CliDefaultOutput, IsFormedOnTheNameAsTheSystemTakesIt) {
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"fw.hex.", L"fw.bin"},
      {L"fw.hex. ", L"fw.bin"},
      {L"fw.hex . .", L"fw.bin"},
      {L"fw. .", L"fw.bin"},
      {L"folder. \\fw", L"folder. \\fw.bin"},
      {L"folder\\fw.v2.hex ", L"folder\\fw.v2.bin"},
  };
  for (const auto& [input, output] : cases)
    EXPECT_EQ(DefaultOutput(input).native(), output) << ShownName(input);
}

TEST_F(CliTest, NamesThatTheSystemTakesForFilesAreFiles) {
  // A drive's path in the device space is a file; a name ending in a dot is
  // the name without it, and the image goes beside it under its own name.
  const std::wstring deviceSpace = LR"(\\.\)" + fs::absolute(dir.path()).make_preferred().wstring();
  const Result inDeviceSpace = Cli({"convert", deviceSpace + L"\\fw.hex"});
  EXPECT_EQ(inDeviceSpace.code, 0) << inDeviceSpace.err;
  EXPECT_TRUE(fs::exists(dir / "fw.bin"));
  fs::remove(dir / "fw.bin");
  for (const char* end : {".", ". ", " . "}) {
    SCOPED_TRACE(::testing::PrintToString(std::string(end)));
    const Result dotted = Cli({"convert", in + end});
    EXPECT_EQ(dotted.code, 0) << dotted.err;
    EXPECT_TRUE(fs::exists(dir / "fw.bin"));
    EXPECT_FALSE(fs::exists(dir / "fw.hex.bin"));
    fs::remove(dir / "fw.bin");
  }
}

}  // namespace
}  // namespace quarvell
