#include "crc32.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quarvell {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(Crc32, GivesTheCheckValueOfCrc32IsoHdlcAndContinuesFromAnEarlierCrc) {
  const std::string check = "123456789";
  const Bytes bytes(check.begin(), check.end());
  EXPECT_EQ(Crc32(bytes), 0xCBF43926U);
  EXPECT_EQ(Crc32(std::span(bytes).subspan(4), Crc32(std::span(bytes).first(4))), 0xCBF43926U);
  EXPECT_EQ(Crc32({}), 0U);
  // Longer than a step of eight bytes, with a tail, as zlib's crc32 gives it.
  Bytes ramp(1000);
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::uint8_t>(i % 251);
  EXPECT_EQ(Crc32(ramp), 0x721746A6U);
}

}  // namespace
}  // namespace quarvell
