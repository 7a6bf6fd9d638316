/*
 * Gives the tests their hex text, their files and their expected image bytes. Record builds one
 * line through AppendHexRecord, and ExtendedAddress and WordsAt build on it. ConvertText sends
 * such text through real files in a temporary folder, while ImageFileOfText and WithHeader make an
 * image file's bytes in memory.
 */
#include "test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>

#include "hex_record.h"
#include "image_file.h"
#include "quarvell/convert.h"
#include "quarvell/image.h"

namespace quarvell::testing {

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  // Binary mode keeps the CR LF of the records as given; text mode on Windows would turn each LF
  // into another CR LF.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << bytes;
  ASSERT_TRUE(file.good()) << path;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  // An ASSERT needs a function returning void, so a file that cannot be opened is recorded as a
  // failure and read as empty.
  EXPECT_TRUE(file.good()) << "cannot read " << path;
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
  const std::string text = ReadFile(path);
  return {text.begin(), text.end()};
}

std::uint32_t HeaderOf(const std::filesystem::path& path) {
  const std::vector<std::uint8_t> bytes = ReadBytes(path);
  // Taking the first ImageHeaderSize bytes of a shorter span is undefined, so a short file fails
  // the test and gives 0.
  if (bytes.size() < ImageHeaderSize) {
    ADD_FAILURE() << path << " is shorter than its header";
    return 0;
  }
  return LengthInHeader(std::span(bytes).first<ImageHeaderSize>());
}

std::vector<std::uint8_t> ConvertText(const std::string& hex, bool encode) {
  const TempDir dir;
  WriteFile(dir / "in.hex", hex);
  ConvertHexFile(dir / "in.hex", dir / "out.bin", encode ? Encoding::kEncoded : Encoding::kPlain);
  // The bytes are read before dir goes out of scope and removes both files.
  return ReadBytes(dir / "out.bin");
}

std::vector<std::uint8_t> ImageFileOfText(const std::string& hex) {
  const auto image = std::make_unique<ProgramImage>();
  ReadHexText(hex, *image);
  return ImageFileOf(*image, Encoding::kPlain);
}

std::vector<std::uint8_t> WithHeader(const std::vector<std::uint8_t>& image) {
  const auto held = std::make_unique<ProgramImage>();
  // The copy checks no bounds: image must fit in held->bytes.
  std::copy(image.begin(), image.end(), held->bytes.begin());
  held->ImageLength = static_cast<std::int32_t>(image.size());
  return ImageFileOf(*held, Encoding::kPlain);
}

void PrintTo(const ImageCase& c, std::ostream* os) { *os << c.name; }

// offset plus the size of bytes must not exceed length. ImageWith(6, 2, {1, 2}) gives FF FF 01 02
// FF FF.
std::vector<std::uint8_t> ImageWith(std::size_t length, std::size_t offset,
                                    const std::vector<std::uint8_t>& bytes) {
  std::vector<std::uint8_t> image(length, 0xFF);
  std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(offset));
  return image;
}

std::string Record(unsigned address, unsigned type, const std::vector<std::uint8_t>& data,
                   const std::string& lineEnd) {
  std::string line;
  AppendHexRecord(line, address, type, data);
  return line + lineEnd;
}

std::string ExtendedAddress(unsigned upper, const std::string& lineEnd) {
  return Record(0, 4, {static_cast<std::uint8_t>(upper >> 8), static_cast<std::uint8_t>(upper)},
                lineEnd);
}

std::string WordsAt(std::uint32_t first, const std::vector<std::uint32_t>& values) {
  std::string hex;
  for (std::size_t at = 0; at < values.size(); at += 4) {
    // A word takes two program addresses and four bytes in the hex file. With first 0xFF00 and at
    // 4, this is 2 * (0xFF00 + 8) = 0x1FE10: upper address 1, record address 0xFE10.
    const std::uint32_t byteAddress = 2 * (first + 2 * static_cast<std::uint32_t>(at));
    std::vector<std::uint8_t> data;
    for (std::size_t k = at; k < std::min(values.size(), at + 4); ++k)
      data.insert(data.end(),
                  {static_cast<std::uint8_t>(values[k]), static_cast<std::uint8_t>(values[k] >> 8),
                   static_cast<std::uint8_t>(values[k] >> 16), 0});
    hex += ExtendedAddress(byteAddress >> 16) + Record(byteAddress & 0xFFFF, 0, data);
  }
  return hex;
}

ConversionWarning CorruptRecords(std::int64_t count, std::int64_t firstLine, unsigned causes) {
  return {.kind = ConversionWarning::Kind::kCorruptRecords,
          .count = count,
          .firstLine = firstLine,
          .causes = causes};
}

}  // namespace quarvell::testing

namespace quarvell {

// GoogleTest finds this by argument-dependent lookup, hence its place in the namespace of
// ConversionWarning.
void PrintTo(const ConversionWarning& warning, std::ostream* os) {
  *os << "{kind " << static_cast<int>(warning.kind) << ", count " << warning.count << ", total "
      << warning.total << ", line " << warning.firstLine << ", address 0x" << std::hex
      << warning.firstAddress << std::dec << ", earlier line " << warning.earlierLine << ", causes "
      << warning.causes << '}';
}

}  // namespace quarvell
