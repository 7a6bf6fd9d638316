#pragma once

#include <windows.h>
#include <gtest/gtest.h>

#include <string>

// The programs that the Windows tests start: quarvell-cli, the window, a
// probe, another program to be in front.

namespace quarvell::testing {

// A process that a test starts, ended with the test if it still runs.
class StartedProcess {
 public:
  // A hang guard: a start or an end under wine on a busy machine can take
  // seconds, a run itself well under one.
  static constexpr DWORD kHangGuard = 60'000;

  StartedProcess() = default;
  ~StartedProcess() {
    if (!started_) return;
    TerminateProcess(info_.hProcess, 0);
    WaitForSingleObject(info_.hProcess, kHangGuard);
    CloseHandle(info_.hThread);
    CloseHandle(info_.hProcess);
  }
  StartedProcess(const StartedProcess&) = delete;
  StartedProcess& operator=(const StartedProcess&) = delete;

  // Starts commandLine in folder (null: this process's own) with flags, as
  // CreateProcessW takes them. The process inherits the standard handles
  // that startup gives (STARTF_USESTDHANDLES), and no others. Answers
  // whether it started; StartError() says why not.
  bool Start(std::wstring commandLine, const wchar_t* folder, STARTUPINFOW startup = {},
             DWORD flags = 0) {
    startup.cb = sizeof startup;
    const BOOL inherit = (startup.dwFlags & STARTF_USESTDHANDLES) != 0;
    started_ = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, inherit, flags,
                              nullptr, folder, &startup, &info_) != FALSE;
    startError_ = started_ ? 0 : GetLastError();
    return started_;
  }

  bool Started() const { return started_; }
  DWORD StartError() const { return startError_; }
  HANDLE Handle() const { return info_.hProcess; }
  DWORD Id() const { return info_.dwProcessId; }

  // Waits for its end; answers its exit code.
  DWORD Wait() const {
    EXPECT_EQ(WaitForSingleObject(info_.hProcess, kHangGuard), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(info_.hProcess, &code));
    return code;
  }

 private:
  bool started_ = false;
  DWORD startError_ = 0;
  PROCESS_INFORMATION info_{};
};

}  // namespace quarvell::testing
