// The DLL search that both Windows programs restrict to the system folder
// first thing (win32/dll_search.cc), shown with a DLL of the test build's
// own planted in a program's folder (planted_dll.cc): loaded, it leaves a
// mark beside itself.
#include <windows.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "started_process-win32.h"
#include "test_files.h"
#include "wine_start.h"

namespace quarvell::testing {
namespace {

namespace fs = std::filesystem;

constexpr wchar_t kPlanted[] = L"quarvell-planted.dll";
// A hang guard: a start under wine on a busy machine can take seconds.
constexpr DWORD kHangGuard = 60'000;
constexpr int kStarts = 3;

bool WasLoaded(const fs::path& planted) { return fs::exists(planted.native() + L".loaded"); }

// A copy of program in folder, with the planted DLL beside it as name.
fs::path PlantBeside(const fs::path& program, const fs::path& folder,
                     const wchar_t* name = kPlanted) {
  fs::copy_file(program, folder / program.filename());
  fs::copy_file(QUARVELL_PLANTED_DLL, folder / name);
  return folder / program.filename();
}

// A program started in its folder, its standard error in a file there;
// ended with the test if it still runs.
class Process {
 public:
  Process(const fs::path& program, const std::wstring& arguments)
      : program_(program),
        errors_(program.parent_path() / ("stderr-" + std::to_string(++starts_) + ".txt")) {
    std::wstring line = L"\"" + program.wstring() + L"\" " + arguments;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const HANDLE errors = CreateFileW(errors_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(errors, INVALID_HANDLE_VALUE) << errors_;
    STARTUPINFOW startup{};
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdError = errors;
    EXPECT_TRUE(process_.Start(line, program.parent_path().c_str(), startup, CREATE_NO_WINDOW))
        << program << ": error " << process_.StartError();
    CloseHandle(errors);
  }

  bool Started() const { return process_.Started(); }
  HANDLE Handle() const { return process_.Handle(); }
  DWORD Wait() const { return process_.Wait(); }

  // Whether it ended with code before it ran, as wine now and then fails to
  // start a program; such a start is made again and said on standard error.
  bool WineDidNotStartIt(DWORD code) const {
    const std::string errors = ReadFile(errors_);
    if (!WineDidNotStart(code, errors)) return false;
    std::cerr << "wine did not start " << program_.filename() << " ("
              << errors.substr(0, errors.find('\n')) << "): starting it again\n";
    return true;
  }

 private:
  static inline int starts_ = 0;
  fs::path program_;
  fs::path errors_;
  StartedProcess process_;
};

// Starts program, again when wine did not start it, until ready(process)
// says that it has made its start-up step (false: it ended first). Answers
// whether it is ready.
template <typename Ready>
bool StartUntilReady(std::optional<Process>& process, const fs::path& program,
                     const std::wstring& arguments, Ready ready) {
  for (int start = 1; start <= kStarts; ++start) {
    process.emplace(program, arguments);
    if (!process->Started()) return false;
    if (ready(*process)) return true;
    const DWORD code = process->Wait();
    if (!process->WineDidNotStartIt(code)) {
      ADD_FAILURE() << program << " ended with exit code " << code << " at its start";
      return false;
    }
  }
  ADD_FAILURE() << "wine did not start " << program << " in " << kStarts << " starts";
  return false;
}

// Has process load name on a thread of its own, as the program's own code
// would: LoadLibraryW is at the same address in every process, as the
// system DLL that holds it is.
void LoadIn(HANDLE process, const std::wstring& name) {
  const SIZE_T bytes = (name.size() + 1) * sizeof(wchar_t);
  void* const copy =
      VirtualAllocEx(process, nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  ASSERT_NE(copy, nullptr) << GetLastError();
  ASSERT_TRUE(WriteProcessMemory(process, copy, name.c_str(), bytes, nullptr)) << GetLastError();
  // Through void (*)(), the function type that converts to any other.
  const auto load = reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "LoadLibraryW")));
  const HANDLE thread = CreateRemoteThread(process, nullptr, 0, load, copy, 0, nullptr);
  ASSERT_NE(thread, nullptr) << GetLastError();
  EXPECT_EQ(WaitForSingleObject(thread, kHangGuard), WAIT_OBJECT_0);
  CloseHandle(thread);
  VirtualFreeEx(process, copy, 0, MEM_RELEASE);
}

// In a started program, whose folder holds the planted DLL: a load by the
// bare name does not find it; the same load by its full path takes it,
// which shows that the load ran.
void ExpectLoadedOnlyByItsFullPath(const Process& program, const fs::path& planted) {
  LoadIn(program.Handle(), planted.filename().wstring());
  EXPECT_FALSE(WasLoaded(planted)) << "loaded by its bare name";
  LoadIn(program.Handle(), planted.wstring());
  EXPECT_TRUE(WasLoaded(planted)) << "not loaded by its full path";
}

// The probe loads a DLL by its bare name with the programs' start-up step
// or without it. dwmapi.dll stands for the system's own DLLs, which dialogs
// load by their names: wine too takes it from the program's folder when
// the search does.
TEST(DllSearchTest, BareNameLoadsFromTheProgramsFolderOnlyWithoutTheStartUpStep) {
  struct Case {
    const wchar_t* step;
    const wchar_t* name;
    DWORD code;  // the probe's: 0 when loaded
    bool plantedLoaded;  // the DLL beside the probe, rather than the system's
  };
  const Case cases[] = {
      {L"unrestricted", kPlanted, 0, true},
      {L"restricted", kPlanted, ERROR_MOD_NOT_FOUND, false},
      {L"unrestricted", L"dwmapi.dll", 0, true},
      {L"restricted", L"dwmapi.dll", 0, false},
  };
  for (const Case& c : cases) {
    const std::wstring arguments = std::wstring(c.step) + L" " + c.name;
    SCOPED_TRACE(::testing::PrintToString(arguments));
    const TempDir folder;
    const fs::path probe = PlantBeside(QUARVELL_PROBE_PATH, folder.path(), c.name);
    DWORD code = 0;
    for (int start = 1; start <= kStarts; ++start) {
      const Process run(probe, arguments);
      code = run.Wait();
      if (!run.WineDidNotStartIt(code)) break;
    }
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(WasLoaded(folder.path() / c.name), c.plantedLoaded);
  }
}

// Whether the process shows its main window, which it creates only after
// its start-up step.
bool ShowsItsWindow(DWORD processId) {
  struct Search {
    DWORD processId;
    bool found;
  } search{processId, false};
  EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        auto& s = *reinterpret_cast<Search*>(data);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        wchar_t className[16] = {};
        GetClassNameW(window, className, static_cast<int>(std::size(className)));
        s.found = owner == s.processId && std::wstring_view(className) == L"TForm1";
        return s.found ? FALSE : TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

TEST(DllSearchTest, WindowLoadsNoBareNameFromItsFolder) {
  const fs::path built = QUARVELL_WINDOW_PATH;
  if (built.empty()) GTEST_SKIP() << "the window is not built";
  const TempDir folder;
  const fs::path window = PlantBeside(built, folder.path());
  // Its window is there: it has made its start-up step. Wine's
  // WaitForInputIdle can answer before the program's first instruction.
  const auto shown = [](const Process& started) {
    const DWORD id = GetProcessId(started.Handle());
    for (DWORD waited = 0; waited < kHangGuard; waited += 10) {
      if (ShowsItsWindow(id)) return true;
      if (WaitForSingleObject(started.Handle(), 10) == WAIT_OBJECT_0) return false;
    }
    return false;
  };
  std::optional<Process> program;
  if (StartUntilReady(program, window, L"", shown))
    ExpectLoadedOnlyByItsFullPath(*program, folder.path() / kPlanted);
}

// Its input is a pipe of the test's own: once quarvell-cli opens it, it has
// made its start-up step, and it reads on until the test closes the pipe.
TEST(DllSearchTest, QuarvellCliLoadsNoBareNameFromItsFolder) {
  const TempDir folder;
  const fs::path cli = PlantBeside(QUARVELL_CLI_PATH, folder.path());
  const std::wstring input =
      L"\\\\.\\pipe\\quarvell-dll-search-" + std::to_wstring(GetCurrentProcessId());
  const HANDLE pipe = CreateNamedPipeW(input.c_str(), PIPE_ACCESS_OUTBOUND | FILE_FLAG_OVERLAPPED,
                                       PIPE_TYPE_BYTE, 1, 4096, 4096, 0, nullptr);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE) << GetLastError();
  OVERLAPPED connection{};
  connection.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(connection.hEvent, nullptr) << GetLastError();
  // Pending until a program opens the pipe.
  EXPECT_FALSE(ConnectNamedPipe(pipe, &connection));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
  const auto opened = [&connection](const Process& started) {
    const HANDLE either[] = {connection.hEvent, started.Handle()};
    return WaitForMultipleObjects(2, either, FALSE, kHangGuard) == WAIT_OBJECT_0;
  };
  std::optional<Process> program;
  const bool ready = StartUntilReady(program, cli, L"convert " + input + L" out.bin", opened);
  if (ready) ExpectLoadedOnlyByItsFullPath(*program, folder.path() / kPlanted);
  CloseHandle(pipe);  // the end of the input: quarvell-cli converts it and ends
  if (ready) program->Wait();
  CloseHandle(connection.hEvent);
}

}  // namespace
}  // namespace quarvell::testing
