#include "image_file.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace quarvell {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(EncodeImage, SeedIsTheLengthAndAdvancesBeforeTheFirstByte) {
  // Zero bytes show the sequence itself: seed 3, then 3 * 0x6D + 0x3B = 0x182,
  // kept to 8 bits.
  Bytes three(3, 0);
  EncodeImage(three);
  EXPECT_EQ(three, (Bytes{0x82, 0x95, 0xAC}));
  Bytes four(4, 0);
  EncodeImage(four);
  EXPECT_EQ(four, (Bytes{0xEF, 0xFE, 0x61, 0x88}));
}

TEST(EncodeImage, DecodeGivesBackThePlainImage) {
  std::mt19937 random(7);
  // 255, 256 and 257 surround the point where the length, which is the seed, outgrows 8 bits;
  // 98047 is the longest image.
  for (const std::size_t length : {0u, 1u, 255u, 256u, 257u, 98047u}) {
    Bytes plain(length);
    for (std::uint8_t& byte : plain) byte = static_cast<std::uint8_t>(random());
    Bytes image = plain;
    EncodeImage(image);
    // An empty image has no byte to change, so it equals its encoding.
    if (length > 0) {
      EXPECT_NE(image, plain) << length;
    }
    DecodeImage(image);
    EXPECT_EQ(image, plain) << length;
  }
}

}  // namespace
}  // namespace quarvell
