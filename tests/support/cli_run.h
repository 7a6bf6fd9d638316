#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli.h"
#include "test_files.h"

// What the command-line tests of every system share.

namespace quarvell::testing {

struct Result {
  int code;
  std::string out;
  std::string err;
};

// quarvell-cli in this process: its exit code and what it printed.
inline Result Cli(const std::vector<std::filesystem::path>& args) {
  std::ostringstream out, err;
  const int code = RunCli(args, out, err);
  return {code, out.str(), err.str()};
}

inline const std::string kGoodHex = Record(0, 4, {0, 0}) + Record(0, 0, {1, 2, 3, 0, 4, 5, 6, 0}) +
                                    Record(0, 4, {0x01, 0xF0}) +
                                    Record(0, 0, {0xFF, 0xFF, 0x0F, 0}) + kEndOfFile;

inline const std::vector<std::uint8_t> kGoodImage = {0, 0, 0, 6, 3, 2, 1, 6, 5, 4};

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override { WriteFile(in, kGoodHex); }
  TempDir dir;
  const std::string in = (dir / "fw.hex").string();
};

// Enough records that the hex passes a pipe in many pieces: about 300 KB, and
// an image of 72 KB holding every byte value,
// CR, LF and Ctrl-Z among them.
inline std::string LargeHex() {
  std::string hex;
  for (unsigned word = 0; word < 24000; word += 4) {
    std::vector<std::uint8_t> data;
    for (unsigned at = word; at < word + 4; ++at)
      data.insert(data.end(), {static_cast<std::uint8_t>(at), static_cast<std::uint8_t>(at >> 8),
                               static_cast<std::uint8_t>(at * 7), 0});
    if (word % 0x4000 == 0) hex += ExtendedAddress(word * 4 >> 16);
    hex += Record(word * 4 & 0xFFFF, 0, data);
  }
  return hex + kEndOfFile;
}

// Two units of a name that the system allows and UTF-8 cannot show; each
// system's command-line test defines them.
extern const std::filesystem::path::string_type kUnshowable;
// How messages show them.
inline const std::string kTwoReplacements = "\xEF\xBF\xBD\xEF\xBF\xBD";

inline std::filesystem::path WithUnshowable(const std::filesystem::path& before,
                                            const char* after) {
  std::filesystem::path name = before;
  name += kUnshowable;
  name += after;
  return name;
}

}  // namespace quarvell::testing
