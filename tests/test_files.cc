/*
 * Helpers with which tests write and read real files, take an image file apart into header and
 * image, and build expected images and record lines. A conversion runs inside a TempDir that goes
 * when ConvertText returns, so the bytes are read before that. The header is taken to be the first
 * 4 bytes, which ImageOf drops and HeaderOf turns into a number.
 */
#include "test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>

#include "quarvell/convert.h"

namespace quarvell::testing {

TempDir::TempDir() {
  std::random_device seed;
  const auto base = std::filesystem::temp_directory_path();
  // create_directory answers false for a folder that already exists, so a name in use leads to
  // another random number.
  do {
    path_ = base / ("quarvell-test-" + std::to_string(seed()));
  } while (!std::filesystem::create_directory(path_));
}

TempDir::~TempDir() {
  std::error_code ignored;
  // A folder without write permission could not be emptied. Errors are put aside, as a destructor
  // must not throw.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << bytes;
  ASSERT_TRUE(file.good()) << path;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  EXPECT_TRUE(file.good()) << "cannot read " << path;
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
  const std::string text = ReadFile(path);
  return {text.begin(), text.end()};
}

std::vector<std::uint8_t> ImageOf(const std::filesystem::path& path) {
  const std::vector<std::uint8_t> bytes = ReadBytes(path);
  if (bytes.size() < 4) {
    ADD_FAILURE() << path << " is shorter than its header";
    return {};
  }
  return {bytes.begin() + 4, bytes.end()};
}

std::uint32_t HeaderOf(const std::filesystem::path& path) {
  const std::vector<std::uint8_t> bytes = ReadBytes(path);
  if (bytes.size() < 4) {
    ADD_FAILURE() << path << " is shorter than its header";
    return 0;
  }
  // The highest byte comes first: 00 00 00 0C is a length of 12.
  return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
         std::uint32_t{bytes[2]} << 8 | bytes[3];
}

std::vector<std::uint8_t> ConvertText(const std::string& hex, bool encode) {
  const TempDir dir;
  WriteFile(dir / "in.hex", hex);
  ConvertHexFile(dir / "in.hex", dir / "out.bin", encode);
  return ReadBytes(dir / "out.bin");
}

std::vector<std::uint8_t> ImageWith(std::size_t length, std::size_t offset,
                                    const std::vector<std::uint8_t>& bytes) {
  std::vector<std::uint8_t> image(length, 0xFF);
  std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(offset));
  return image;
}

std::string Record(unsigned address, unsigned type, const std::vector<std::uint8_t>& data,
                   const std::string& lineEnd) {
  std::vector<std::uint8_t> bytes = {
      static_cast<std::uint8_t>(data.size()), static_cast<std::uint8_t>(address >> 8),
      static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(type)};
  bytes.insert(bytes.end(), data.begin(), data.end());
  unsigned sum = 0;
  for (const std::uint8_t byte : bytes) sum += byte;
  // The low byte of the negated sum brings the total to 0 modulo 256: 02 00 00 04 00 01 add up to
  // 0x07, so the checksum is 0xF9.
  bytes.push_back(static_cast<std::uint8_t>(-sum));
  std::string line = ":";
  for (const std::uint8_t byte : bytes) {
    // Two digits and the terminating null.
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", byte);
    line += digits;
  }
  return line + lineEnd;
}

std::string ExtendedAddress(unsigned upper, const std::string& lineEnd) {
  return Record(0, 4, {static_cast<std::uint8_t>(upper >> 8), static_cast<std::uint8_t>(upper)},
                lineEnd);
}

}  // namespace quarvell::testing
