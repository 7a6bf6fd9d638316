/*
 * Starts the built program with CreateProcessW and checks its exit code, its captured output and
 * the files it leaves. SetUp writes inputs under names outside ASCII and has the library convert
 * one of them in process; that result, expected.bin, is what the program's images are compared
 * with. Run builds the command line, waits for the end and only then reads the captured text. The
 * tests are therefore about names, messages and exit codes, and leave the content of an image to
 * the library.
 */
#include <windows.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "quarvell/convert.h"
#include "test_files.h"

// quarvell-cli run as a program: by its wide command line, in a working
// folder, with standard output and error redirected to files, which an
// in-process call cannot show.

namespace quarvell {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::ReadFile;
using testing::Record;
using testing::TempDir;
using testing::WriteFile;

struct ProcessResult {
  // Unsigned, as Windows reports it, hence the 0U in the comparisons.
  DWORD code;
  std::string out;
  std::string err;
};

// u8 literals have a character type of their own, from which std::string cannot be built; the
// bytes stay as they are.
std::string Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// The handle can be inherited by a child process, and the caller has to close it. Failure gives
// INVALID_HANDLE_VALUE, not null.
HANDLE CreateInheritable(const fs::path& path) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

class CliProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A path made from a u8 literal is read as UTF-8, whatever the code page of the system.
    fs::create_directories(dir.path() / u8"prüfung");
    fs::create_directories(dir.path() / u8"固件");
    WriteFile(dir.path() / u8"prüfung/fw-ü.hex", good);
    WriteFile(dir.path() / u8"固件/прошивка.hex", good);
    ConvertHexFile(dir.path() / u8"prüfung/fw-ü.hex", captured / "expected.bin", false);
  }

  // Runs quarvell-cli in dir with args, each quoted on its command line. The
  // program's path is the build's; under wine its drive is the working one.
  ProcessResult Run(const std::vector<std::wstring>& args) {
    // Nothing is escaped, so an argument must not contain a quote or end in a backslash, which
    // would turn the closing quote into a part of the argument.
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
    // Standard input stays null, as no test here feeds the program.
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, so it gets the string's own buffer and not a
    // constant. The program is taken from the first quoted word, TRUE passes the inheritable
    // handles on, and dir becomes the working folder against which relative names resolve.
    const BOOL started =
        ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                         dir.path().c_str(), &startup, &process);
    // Fetched before the handles are closed, since those calls may replace the error. The child
    // has its own copies of both handles, so they are closed whether or not it started.
    const DWORD startError = ::GetLastError();
    ::CloseHandle(out);
    ::CloseHandle(err);
    if (!started) {
      ADD_FAILURE() << "quarvell-cli did not start: error " << startError;
      return {};
    }
    // Only a guard against a hang: a run takes well under a second.
    EXPECT_EQ(::WaitForSingleObject(process.hProcess, 60'000), WAIT_OBJECT_0);
    // If the wait above ran out, the code read here is STILL_ACTIVE, 259, which no test expects.
    DWORD code = 0;
    EXPECT_TRUE(::GetExitCodeProcess(process.hProcess, &code));
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return {code, ReadFile(outPath), ReadFile(errPath)};
  }

  TempDir dir;
  // Apart from dir, so that the captured text and expected.bin never lie among the files the
  // program works on.
  TempDir captured;
  int runs_ = 0;
  // Two program words of four bytes, the fourth of each being the filler.
  const std::string good = Record(0, 0, {1, 2, 3, 0, 4, 5, 6, 0}) + testing::kEndOfFile;
};

TEST_F(CliProcessTest, NamesOutsideAsciiOnTheCommandLineReachTheFiles) {
  // Without an OUTPUT the image goes beside the input, under the same name with .bin.
  const ProcessResult beside = Run({L"convert", L"prüfung\\fw-ü.hex"});
  EXPECT_EQ(beside.code, 0U);
  EXPECT_EQ(beside.err, "");
  EXPECT_EQ(ReadBytes(dir.path() / u8"prüfung/fw-ü.bin"), ReadBytes(captured / "expected.bin"));

  const ProcessResult named = Run({L"convert", L"固件\\прошивка.hex", L"固件\\输出.bin"});
  EXPECT_EQ(named.code, 0U);
  EXPECT_EQ(named.err, "");
  EXPECT_EQ(ReadBytes(dir.path() / u8"固件/输出.bin"), ReadBytes(captured / "expected.bin"));
}

TEST_F(CliProcessTest, EachOutcomeHasItsExitCodeAndItsWordsInUtf8) {
  WriteFile(dir / "bad.hex", ":0400000001020300F5\r\n");
  const std::string usage = "\nTry 'quarvell-cli --help'.\n";
  struct Case {
    std::vector<std::wstring> args;
    DWORD code;
    std::string err;
  };
  // One case for each failing exit code: 1 for a missing file, 2 for wrong usage, 3 for a refusal
  // by --strict.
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
  // The refused input named no OUTPUT, so its image would have been bad.bin.
  EXPECT_FALSE(fs::exists(dir / "bad.bin"));
}

TEST_F(CliProcessTest, VersionGoesToStandardOutput) {
  const ProcessResult version = Run({L"--version"});
  EXPECT_EQ(version.code, 0U);
  EXPECT_EQ(version.err, "");
  EXPECT_EQ(version.out.substr(0, version.out.find('\n')), "quarvell-cli " QUARVELL_VERSION);
}

TEST_F(CliProcessTest, ANameWithAnUnpairedSurrogateIsConvertedAndShown) {
  const std::wstring unpaired = L"\xD800";
  // U+FFFD, the replacement character, in UTF-8.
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
  // Picks the expectation for a conversion by held: success with the file written, or exit code 1
  // with the name that could not be used. That name is the output's when the input is good.hex.
  const auto converted = [&](std::vector<std::wstring> args, const std::wstring& written,
                             const std::string& shownMissing) {
    return held ? Case{std::move(args), 0, "", written}
                : Case{std::move(args), 1, "quarvell-cli: " + shownMissing + ": File not found.\n",
                       L""};
  };
  // The last four cases do not depend on held: a missing file and wrong usage give the same words
  // on either system.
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
    // Each successful case writes a name of its own, so an earlier case's image cannot stand in
    // for it.
    if (!test.written.empty()) {
      EXPECT_EQ(ReadBytes(dir.path() / test.written), ReadBytes(captured / "expected.bin"));
    }
  }
  const ProcessResult verbose =
      Run({L"convert", L"--verbose", L"good.hex", L"out-" + unpaired + L".bin"});
  EXPECT_EQ(verbose.code, held ? 0u : 1u);
  // The name has to come out replaced on standard output too, not just in error messages.
  if (held) {
    EXPECT_EQ(verbose.out.substr(0, verbose.out.find('\n')), "good.hex -> out-" + shown + ".bin");
  }
}

}  // namespace
}  // namespace quarvell
