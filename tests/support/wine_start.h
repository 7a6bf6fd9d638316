#pragma once

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>

namespace quarvell::testing {

// What wine says when it could not start a process, before the program ran:
// the system's shared data had no room, or the wineserver dropped the
// process before its first thread.
inline constexpr std::string_view kWineNotStarted[] = {"wine: failed to map the shared user data",
                                                       "wine client error:0: "};

// Whether a program that a test started under wine ended that way, by its
// exit code and its standard error (the scripts' WINEDEBUG lets wine's words
// through). Such a start, and only such, is made again by the test, and said
// on standard error as "wine did not start ...", where the scripts look.
inline bool WineDidNotStart(unsigned long code, const std::string& errorOutput) {
  return code == 1 && std::any_of(std::begin(kWineNotStarted), std::end(kWineNotStarted),
                                  [&errorOutput](std::string_view words) {
                                    return errorOutput.find(words) != std::string::npos;
                                  });
}

}  // namespace quarvell::testing
