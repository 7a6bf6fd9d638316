#include <windows.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "cli_run.h"
#include "quarvell/convert.h"
#include "started_process-win32.h"
#include "test_files.h"
#include "wine_start.h"

// quarvell-cli run as a program: by its wide command line, in a working
// folder, with standard output and error redirected to files, which an
// in-process call cannot show.

// In the helpers' namespace, whose names the cases use throughout.
namespace quarvell::testing {
namespace {

namespace fs = std::filesystem;

struct ProcessResult {
  DWORD code;
  std::string out;
  std::string err;
};

std::string Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

HANDLE CreateInheritable(const fs::path& path) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Starts quarvell-cli in folder by line, with standard handles in, out and
// err (null: none); a failure when it did not start.
bool StartCli(StartedProcess& process, const std::wstring& line, const fs::path& folder, HANDLE in,
              HANDLE out, HANDLE err) {
  STARTUPINFOW startup{};
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  if (process.Start(line, folder.c_str(), startup, CREATE_NO_WINDOW)) return true;
  ADD_FAILURE() << "quarvell-cli did not start: error " << process.StartError();
  return false;
}

class CliProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir.path() / u8"prüfung");
    fs::create_directories(dir.path() / u8"固件");
    WriteFile(dir.path() / u8"prüfung/fw-ü.hex", good);
    WriteFile(dir.path() / u8"固件/прошивка.hex", good);
    ConvertHexFile(dir.path() / u8"prüfung/fw-ü.hex", captured / "expected.bin");
  }

  // Runs quarvell-cli as Start does. Under wine a process now and then ends
  // before the program runs, with exit code 1 and wine's word on its
  // standard error (the scripts' WINEDEBUG lets it through): that start, and
  // only that, is made again, and said on standard error, where the scripts
  // look for it.
  ProcessResult Run(const std::vector<std::wstring>& args) {
    constexpr int kStarts = 3;
    for (int start = 1;; ++start) {
      ProcessResult result = Start(args);
      if (start == kStarts || !WineDidNotStart(result.code, result.err)) return result;
      std::cerr << "wine did not start quarvell-cli ("
                << result.err.substr(0, result.err.find('\n')) << "): starting it again, start "
                << start + 1 << " of " << kStarts << '\n';
    }
  }

  // Runs quarvell-cli in dir with args, each quoted on its command line. The
  // program's path is the build's; under wine its drive is the working one.
  ProcessResult Start(const std::vector<std::wstring>& args) {
    std::wstring line = L"\"" + fs::path(QUARVELL_CLI_PATH).wstring() + L"\"";
    for (const std::wstring& arg : args) line += L" \"" + arg + L"\"";
    // Files of their own for each run: wine may close a finished program's
    // handles only after its end is signalled.
    const std::string run = std::to_string(++runs_);
    const fs::path outPath = captured / ("stdout-" + run + ".txt");
    const fs::path errPath = captured / ("stderr-" + run + ".txt");
    const HANDLE out = CreateInheritable(outPath);
    const HANDLE err = CreateInheritable(errPath);
    EXPECT_NE(out, INVALID_HANDLE_VALUE);
    EXPECT_NE(err, INVALID_HANDLE_VALUE);
    StartedProcess process;
    const bool started = StartCli(process, line, dir.path(), nullptr, out, err);
    ::CloseHandle(out);
    ::CloseHandle(err);
    if (!started) return {};
    const DWORD code = process.Wait();
    return {code, ReadFile(outPath), ReadFile(errPath)};
  }

  TempDir dir;
  TempDir captured;
  int runs_ = 0;
  const std::string good = Record(0, 0, {1, 2, 3, 0, 4, 5, 6, 0}) + kEndOfFile;
};

TEST_F(CliProcessTest, NamesOutsideAsciiOnTheCommandLineReachTheFiles) {
  const ProcessResult beside = Run({L"convert", L"prüfung\\fw-ü.hex"});
  EXPECT_EQ(beside.code, 0U);
  EXPECT_EQ(beside.err, "");
  EXPECT_EQ(ReadBytes(dir.path() / u8"prüfung/fw-ü.bin"), ReadBytes(captured / "expected.bin"));

  const ProcessResult named = Run({L"convert", L"固件\\прошивка.hex", L"固件\\输出.bin"});
  EXPECT_EQ(named.code, 0U);
  EXPECT_EQ(named.err, "");
  EXPECT_EQ(ReadBytes(dir.path() / u8"固件/输出.bin"), ReadBytes(captured / "expected.bin"));
}

TEST_F(CliProcessTest, NameOver260CharactersOnceAbsoluteConvertsAndIsShownAsGiven) {
  // Relative to the working folder, as a build script gives it.
  std::wstring folder;
  for (int part = 0; part < 4; ++part) folder += L"long-" + std::wstring(60, L'x') + L"\\";
  fs::create_directories(dir.path() / folder);
  WriteFile(dir.path() / folder / "fw.hex", good);
  const ProcessResult converted = Run({L"convert", folder + L"fw.hex"});
  EXPECT_EQ(converted.code, 0U);
  EXPECT_EQ(converted.err, "");
  EXPECT_EQ(ReadBytes(dir.path() / folder / "fw.bin"), ReadBytes(captured / "expected.bin"));

  const ProcessResult missing = Run({L"convert", folder + L"missing.hex"});
  EXPECT_EQ(missing.code, 1U);
  EXPECT_EQ(missing.err, "quarvell-cli: " + std::string(folder.begin(), folder.end()) +
                             "missing.hex: File not found.\n");
}

TEST_F(CliProcessTest, EachOutcomeHasItsExitCodeAndItsWordsInUtf8) {
  WriteFile(dir / "bad.hex", ":0400000001020300F5\r\n");
  const std::string usage = "\nTry 'quarvell-cli --help'.\n";
  struct Case {
    std::vector<std::wstring> args;
    DWORD code;
    std::string err;
  };
  const Case cases[] = {
      {{L"convert", L"固件\\缺失.hex"},
       1,
       Utf8(u8"quarvell-cli: 固件\\缺失.hex: File not found.\n")},
      {{L"convert", L"--fäst", L"bad.hex"},
       2,
       Utf8(u8"quarvell-cli: unknown option '--fäst' for convert") + usage},
      {{L"convert", L"--strict", L"bad.hex"},
       3,
       "bad.hex:1: checksum is 0xF5, should be 0xF6\nbad.hex:2: no end-of-file record\n"
       "quarvell-cli: bad.hex: refused by --strict, nothing written.\n"},
  };
  for (const Case& c : cases) {
    const ProcessResult result = Run(c.args);
    EXPECT_EQ(result.code, c.code) << c.err;
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.out, "");
  }
  EXPECT_FALSE(fs::exists(dir / "bad.bin"));
}

TEST_F(CliProcessTest, VersionGoesToStandardOutput) {
  const ProcessResult version = Run({L"--version"});
  EXPECT_EQ(version.code, 0U);
  EXPECT_EQ(version.err, "");
  EXPECT_EQ(version.out.substr(0, version.out.find('\n')), "quarvell-cli " QUARVELL_VERSION);
}

struct PipedResult {
  DWORD code;
  std::string out;
  std::string err;
};

// One end of a pipe for the program, the other for the test.
struct Pipe {
  Pipe() {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    EXPECT_TRUE(::CreatePipe(&read, &write, &inherit, 1 << 20));
  }
  ~Pipe() {
    Close(read);
    Close(write);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  static void Close(HANDLE& handle) {
    if (handle != nullptr) ::CloseHandle(handle);
    handle = nullptr;
  }
  HANDLE read = nullptr;
  HANDLE write = nullptr;
};

// quarvell-cli in folder with a pipe as its standard input, fed input, and
// a pipe as its standard output, read to its end, unless output is given.
PipedResult RunPiped(const fs::path& folder, const std::wstring& args, const std::string& input,
                     HANDLE output = nullptr) {
  Pipe in;
  Pipe out;
  ::SetHandleInformation(in.write, HANDLE_FLAG_INHERIT, 0);
  ::SetHandleInformation(out.read, HANDLE_FLAG_INHERIT, 0);
  const HANDLE err = CreateInheritable(folder / "piped-stderr.txt");
  const std::wstring line = L"\"" + fs::path(QUARVELL_CLI_PATH).wstring() + L"\" " + args;
  StartedProcess process;
  const bool started =
      StartCli(process, line, folder, in.read, output != nullptr ? output : out.write, err);
  ::CloseHandle(err);
  Pipe::Close(in.read);
  Pipe::Close(out.write);
  if (!started) return {};
  // The whole input is read before the image is written, so feeding it all
  // first cannot block on the image.
  DWORD written = 0;
  EXPECT_TRUE(
      ::WriteFile(in.write, input.data(), static_cast<DWORD>(input.size()), &written, nullptr));
  Pipe::Close(in.write);
  std::string bytes;
  char chunk[4096];
  DWORD got = 0;
  while (::ReadFile(out.read, chunk, sizeof chunk, &got, nullptr) && got > 0)
    bytes.append(chunk, got);
  const DWORD code = process.Wait();
  return {code, bytes, ReadFile(folder / "piped-stderr.txt")};
}

TEST_F(CliProcessTest, PipesInAndOutGiveTheImagesOfFilesInBinary) {
  const std::string hex = testing::LargeHex();
  WriteFile(dir / "large.hex", hex);
  ConvertHexFile(dir / "large.hex", captured / "plain.bin");
  ConvertHexFile(dir / "large.hex", captured / "encoded.bin", Encoding::kEncoded);
  const std::string plain = ReadFile(captured / "plain.bin");
  const std::string encoded = ReadFile(captured / "encoded.bin");
  ASSERT_NE(plain.find("\r\n"), std::string::npos);
  ASSERT_NE(plain.find('\x1A'), std::string::npos);
  const struct {
    std::wstring args;
    std::string input;
    std::string out;
    const char* file;  // a file written instead, or nullptr
  } cases[] = {
      {L"convert - - ", hex, plain, nullptr},
      {L"convert --strict - piped.bin", hex, "", "piped.bin"},
      {L"convert large.hex -", "", plain, nullptr},
      {L"convert --encode - -", hex, encoded, nullptr},
      {L"decode - -", encoded, plain, nullptr},
      {L"decode - piped.bin", encoded, "", "piped.bin"},
  };
  for (const auto& [args, input, out, file] : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    fs::remove(dir / "piped.bin");
    const PipedResult result = RunPiped(dir.path(), args, input);
    EXPECT_EQ(result.code, 0U);
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(result.out == out) << result.out.size() << " bytes, not " << out.size();
    if (file != nullptr) {
      EXPECT_TRUE(ReadFile(dir / file) == plain);
    }
  }
  const PipedResult named = RunPiped(dir.path(), L"convert -", hex);
  EXPECT_EQ(named.code, 2U);
  EXPECT_EQ(named.err,
            "quarvell-cli: convert: the INPUT is standard input: name the OUTPUT\n"
            "Try 'quarvell-cli --help'.\n");
  EXPECT_EQ(RunPiped(dir.path(), L"convert --strict - piped.bin", "junk\r\n").err,
            "standard input:1: not a record: the line starts with 'j', not ':'\n"
            "standard input:2: no end-of-file record\n"
            "standard input:2: no program word placed in the image\n"
            "quarvell-cli: standard input: refused by --strict, nothing written.\n");
}

TEST_F(CliProcessTest, StandardOutputThatIsTheInputIsRefused) {
  WriteFile(dir / "fw.hex", good);
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const HANDLE appending =
      ::CreateFileW((dir / "fw.hex").c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inherit, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(appending, INVALID_HANDLE_VALUE);
  const PipedResult result = RunPiped(dir.path(), L"convert fw.hex -", "", appending);
  ::CloseHandle(appending);
  EXPECT_EQ(result.code, 1U);
  EXPECT_EQ(result.err,
            "quarvell-cli: standard output: I/O error 32 (the output is the input file).\n");
  EXPECT_EQ(ReadFile(dir / "fw.hex"), good);
}

// A file as a shell's redirection opens it for the program: inheritable, and
// letting others read, write and delete it, as MSYS2's and Cygwin's do.
HANDLE Redirection(const fs::path& path, DWORD access) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       &inherit, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// quarvell-cli in folder with files as its standard input and output, and
// errors, a file of its own for each run (see Start), as its standard error.
DWORD RunRedirected(const fs::path& folder, const std::wstring& args, const fs::path& in,
                    const fs::path& out, const fs::path& errors, std::string& err) {
  const HANDLE input = Redirection(in, GENERIC_READ);
  const HANDLE output = Redirection(out, GENERIC_WRITE);
  const HANDLE errorOutput = CreateInheritable(errors);
  EXPECT_NE(input, INVALID_HANDLE_VALUE);
  EXPECT_NE(output, INVALID_HANDLE_VALUE);
  const std::wstring line = L"\"" + fs::path(QUARVELL_CLI_PATH).wstring() + L"\" " + args;
  StartedProcess process;
  const bool started = StartCli(process, line, folder, input, output, errorOutput);
  ::CloseHandle(input);
  ::CloseHandle(output);
  ::CloseHandle(errorOutput);
  if (!started) return 0;
  const DWORD code = process.Wait();
  err = ReadFile(errors);
  return code;
}

TEST_F(CliProcessTest, RedirectionsThatShareEverythingNeverOverwriteTheInput) {
  // The share modes of such redirections let the output open the input's
  // file: only the files' identities tell them apart. Another file in the
  // same folder converts.
  ConvertHexFile(dir.path() / u8"prüfung/fw-ü.hex", dir / "encoded.bin", Encoding::kEncoded);
  const std::string plain = ReadFile(captured / "expected.bin");
  const std::string encoded = ReadFile(dir / "encoded.bin");
  struct Case {
    std::wstring args;
    const char* in;
    const char* out;
    DWORD code;
    std::string err;
  };
  const Case cases[] = {
      {L"convert - fw.hex", "fw.hex", "unused.txt", 1,
       "quarvell-cli: fw.hex: I/O error 32 (the output is the input file).\n"},
      {L"decode - encoded.bin", "encoded.bin", "unused.txt", 1,
       "quarvell-cli: encoded.bin: I/O error 32 (the output is the input file).\n"},
      {L"convert - -", "fw.hex", "fw.hex", 1,
       "quarvell-cli: standard output: I/O error 32 (the output is the input file).\n"},
      {L"convert fw.hex -", "unused.txt", "fw.hex", 1,
       "quarvell-cli: standard output: I/O error 32 (the output is the input file).\n"},
      {L"convert - out.bin", "fw.hex", "unused.txt", 0, ""},
      {L"convert fw.hex -", "unused.txt", "stdout.bin", 0, ""},
      {L"decode - -", "encoded.bin", "decoded.bin", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    WriteFile(dir / "fw.hex", good);
    for (const char* name : {"out.bin", "stdout.bin", "decoded.bin", "unused.txt"})
      fs::remove(dir / name);
    std::string err;
    const fs::path errors = captured / ("redirected-" + std::to_string(++runs_) + ".txt");
    EXPECT_EQ(RunRedirected(dir.path(), c.args, dir / c.in, dir / c.out, errors, err), c.code);
    EXPECT_EQ(err, c.err);
    EXPECT_EQ(ReadFile(dir / "fw.hex"), good);
    EXPECT_EQ(ReadFile(dir / "encoded.bin"), encoded);
    if (c.code == 0) {
      const fs::path written =
          c.args.ends_with(L"-") ? fs::path(dir / c.out) : fs::path(dir / "out.bin");
      EXPECT_TRUE(ReadFile(written) == plain) << written;
    }
  }
}

TEST_F(CliProcessTest, OutputThatIsTheFileOfStandardOutputIsStandardOutput) {
  // By any name of that file: what is printed beside the image goes to
  // standard error, and the image alone into the file.
  const std::string plain = ReadFile(captured / "expected.bin");
  const std::pair<std::wstring, std::string> cases[] = {
      {L"convert --verbose fw.hex out.bin", "fw.hex -> standard output\n"},
      {L"convert --json fw.hex .\\OUT.BIN", "{\n  \"command\": \"convert\",\n"},
  };
  for (const auto& [args, start] : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    WriteFile(dir / "fw.hex", good);
    fs::remove(dir / "out.bin");
    std::string err;
    const fs::path errors = captured / ("redirected-" + std::to_string(++runs_) + ".txt");
    EXPECT_EQ(RunRedirected(dir.path(), args, dir / "unused.txt", dir / "out.bin", errors, err),
              0U);
    EXPECT_EQ(err.substr(0, start.size()), start) << err;
    EXPECT_TRUE(ReadFile(dir / "out.bin") == plain);
  }
}

TEST_F(CliProcessTest, ANameWithAnUnpairedSurrogateIsConvertedAndShown) {
  const std::wstring unpaired = L"\xD800";
  const std::string shown = "\xEF\xBF\xBD";
  WriteFile(dir / "good.hex", good);
  // Windows holds such a name; wine keeps its files under Unix names and
  // takes one for a missing file. Either way, no exception and the name shown.
  const bool held =
      (std::ofstream(dir.path() / (L"fw-" + unpaired + L".hex"), std::ios::binary) << good).good();
  const std::string usage = "\nTry 'quarvell-cli --help'.\n";
  struct Case {
    std::vector<std::wstring> args;
    DWORD code;
    std::string err;
    std::wstring written;  // empty: none
  };
  const auto converted = [&](std::vector<std::wstring> args, const std::wstring& written,
                             const std::string& shownMissing) {
    return held ? Case{std::move(args), 0, "", written}
                : Case{std::move(args), 1, "quarvell-cli: " + shownMissing + ": File not found.\n",
                       L""};
  };
  const Case cases[] = {
      converted({L"convert", L"fw-" + unpaired + L".hex"}, L"fw-" + unpaired + L".bin",
                "fw-" + shown + ".hex"),
      converted({L"convert", L"good.hex", L"out-" + unpaired + L".bin"},
                L"out-" + unpaired + L".bin", "out-" + shown + ".bin"),
      converted({L"convert", L"--strict", L"--", L"fw-" + unpaired + L".hex", L"strict.bin"},
                L"strict.bin", "fw-" + shown + ".hex"),
      {{L"convert", L"missing-" + unpaired + L".hex"},
       1,
       "quarvell-cli: missing-" + shown + ".hex: File not found.\n",
       L""},
      {{L"convert", L"--f" + unpaired, L"good.hex"},
       2,
       "quarvell-cli: unknown option '--f" + shown + "' for convert" + usage,
       L""},
      {{unpaired, L"good.hex"}, 2, "quarvell-cli: unknown command '" + shown + "'" + usage, L""},
      {{L"--version", unpaired},
       2,
       "quarvell-cli: --version takes no arguments, but '" + shown + "' follows it" + usage,
       L""},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(::testing::PrintToString(test.err));
    const ProcessResult result = Run(test.args);
    EXPECT_EQ(result.code, test.code);
    EXPECT_EQ(result.err, test.err);
    if (!test.written.empty()) {
      EXPECT_EQ(ReadBytes(dir.path() / test.written), ReadBytes(captured / "expected.bin"));
    }
  }
  const ProcessResult verbose =
      Run({L"convert", L"--verbose", L"good.hex", L"out-" + unpaired + L".bin"});
  EXPECT_EQ(verbose.code, held ? 0u : 1u);
  if (held) {
    EXPECT_EQ(verbose.out.substr(0, verbose.out.find('\n')), "good.hex -> out-" + shown + ".bin");
  }
}

}  // namespace
}  // namespace quarvell::testing
