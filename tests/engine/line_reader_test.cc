#include "line_reader.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "hex_reader.h"
#include "image_file.h"
#include "quarvell/convert.h"
#include "test_files.h"

namespace quarvell {
namespace {

using testing::ConvertText;
using testing::Record;

using Bytes = std::vector<std::uint8_t>;

// The data record of program word i, and what it packs to.
std::string Word(unsigned i, const std::string& lineEnd = "") {
  return Record(4 * i, 0,
                {static_cast<std::uint8_t>(0x10 + i), static_cast<std::uint8_t>(0x20 + i),
                 static_cast<std::uint8_t>(0x30 + i), 0x00},
                lineEnd);
}

Bytes Packed(std::initializer_list<unsigned> words) {
  Bytes image;
  for (const unsigned i : words) {
    image.resize(std::size_t{3} * i, 0xFF);
    image.insert(image.end(),
                 {static_cast<std::uint8_t>(0x30 + i), static_cast<std::uint8_t>(0x20 + i),
                  static_cast<std::uint8_t>(0x10 + i)});
  }
  return image;
}

Bytes ImageOfText(const std::string& hex) {
  const auto image = std::make_unique<ProgramImage>();
  ReadHexText(hex, *image);
  return {image->used().begin(), image->used().end()};
}

// Through a real file, whose reading comes in blocks of the system's reads.
Bytes ImageOfFile(const std::string& hex) {
  const Bytes file = ConvertText(hex);
  return {file.begin() + ImageHeaderSize, file.end()};
}

using ReadingCase = testing::ImageCase;

class Reading : public ::testing::TestWithParam<ReadingCase> {};

TEST_P(Reading, GivesTheImage) { EXPECT_EQ(ImageOfText(GetParam().hex), GetParam().image); }

const std::string kLong(200, 'X');

INSTANTIATE_TEST_SUITE_P(
    Lines, Reading,
    ::testing::Values(
        ReadingCase{"CrLf", Word(0, "\r\n") + Word(1, "\r\n") + Word(2, "\r\n"), Packed({0, 1, 2})},
        ReadingCase{"LfAlone", Word(0, "\n") + Word(1, "\n") + Word(2, "\n"), Packed({0, 1, 2})},
        ReadingCase{"CrAlone", Word(0, "\r") + Word(1, "\r") + Word(2, "\r"), Packed({0, 1, 2})},
        ReadingCase{"MixedAndBlankLines", Word(0, "\r\n\r\n\n\r") + Word(1, "\n\n") + Word(2, "\r"),
                    Packed({0, 1, 2})},
        ReadingCase{"LastLineWithoutLineEnd", Word(0, "\r\n") + Word(1), Packed({0, 1})},
        ReadingCase{"EndMarkEndsTheInputButNotItsLine",
                    Word(0, "\r\n") + Word(1, "\x1A") + Word(2, "\r\n"), Packed({0, 1})},
        ReadingCase{"EndMarkAtLineStart", Word(0, "\n\x1A") + Word(1, "\n"), Packed({0})},
        ReadingCase{"EndMarkInTheCutPartOfALongLine", Word(0, kLong + "\x1A\r\n") + Word(1, "\r\n"),
                    Packed({0})},
        ReadingCase{
            "LongLinesAreCutAndTheNextLineStartsRight",
            Word(0, kLong + "\r\n") + Word(1, kLong + "\n") + Word(2, kLong + "\r") + Word(3),
            Packed({0, 1, 2, 3})},
        ReadingCase{"NulShortensTheLine",
                    std::string(":08000000A0A1A200\0B1B2B300\r\n", 28) + Word(2, "\r\n"),
                    {0xA2, 0xA1, 0xA0, 0xFF, 0xFF, 0xFF, 0x32, 0x22, 0x12}},
        ReadingCase{"NulFirstMakesTheLineEmpty", std::string("\0", 1) + Word(0, "\r\n") + Word(1),
                    Packed({1})},
        // Other control characters are ordinary: 0x0B is the word's high
        // byte's second digit here, and 'A' with it decodes to 0x7B.
        ReadingCase{
            "OtherControlCharactersAreOrdinary",
            std::string(":04000000A0A1A") + '\x0B' + "00\r\n" + Word(1, "\t\x01\x0C\r\n") + Word(2),
            {0x7B, 0xA1, 0xA0, 0x31, 0x21, 0x11, 0x32, 0x22, 0x12}}));

TEST(Reading, KeepsOnlyWordsWithinTheFirst100Characters) {
  // 48 data bytes make a 107-character line: the twelfth word lies past
  // column 100 and is not placed, though the record fits the image.
  Bytes data;
  for (std::uint8_t i = 0; i < 48; ++i) data.push_back(i % 4 == 3 ? 0 : 0x40 + i);
  Bytes expected;
  for (std::size_t w = 0; w < 11; ++w)
    expected.insert(expected.end(), {data[4 * w + 2], data[4 * w + 1], data[4 * w]});
  EXPECT_EQ(ImageOfText(Record(0, 0, data)), expected);
}

TEST(Reading, ManyBlocksWithEveryLineEnd) {
  const char* const ends[] = {"\r\n", "\n", "\r"};
  std::string hex = Record(0, 4, {0, 0});
  Bytes expected;
  for (unsigned record = 0; record < 8000; ++record) {
    Bytes data;
    for (unsigned k = 0; k < 4; ++k) {
      const unsigned word = 4 * record + k;
      data.insert(data.end(),
                  {static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8),
                   static_cast<std::uint8_t>(word >> 16), 0});
      expected.insert(expected.end(),
                      {static_cast<std::uint8_t>(word >> 16), static_cast<std::uint8_t>(word >> 8),
                       static_cast<std::uint8_t>(word)});
    }
    hex += Record((16 * record) & 0xFFFF, 0, data, ends[record % 3]);
    if ((16 * record + 16) % 0x10000 == 0)
      hex += Record(0, 4, {0, static_cast<std::uint8_t>((16 * record + 16) >> 16)});
  }
  // Twice over, so that lines of every kind straddle several block ends.
  ASSERT_GT(2 * hex.size(), 2 * LineReader::kBlockSize);
  EXPECT_EQ(ImageOfFile(hex + hex), expected);
  EXPECT_EQ(ImageOfText(hex + hex), expected);
}

TEST(Reading, LineEndSplitAcrossTwoBlocksIsOneLineEnd) {
  // The CR is the last byte of the first block and the LF the first of the
  // next; a reader that took the LF for a line of its own would count three.
  const auto image = std::make_unique<ProgramImage>();
  const ConversionReport report =
      ReadHexText(std::string(LineReader::kBlockSize - 1, 'X') + "\r\n" + Word(0, "\r\n"), *image);
  EXPECT_EQ(report.linesRead, 2);
  EXPECT_EQ(report.outcome.dataRecordsPlaced, 1);
}

// Past a 0x1A that ended the input, later ones are taken out, and a CR
// still takes the LF after them: the lines are the same wherever the blocks
// end, here a byte a block.
TEST(Reading, PastAnEndMarkLinesDoNotDependOnWhereBlocksEnd) {
  const std::string hex = Word(0, "\r\n") + "\x1A" + "junk\r" + "\x1A\x1A\n" + Word(1, "\r\n");
  const auto whole = std::make_unique<ProgramImage>();
  const ConversionReport atOnce = ReadHexText(hex, *whole);
  EXPECT_EQ(atOnce.recordsAfterMark, 1);
  EXPECT_EQ(atOnce.firstRecordAfterMark, 3);
  std::string_view left = hex;
  const ByteSource byByte = [&left](char* buffer, std::size_t size) {
    const auto taken = std::min<std::size_t>({1, size, left.size()});
    std::copy_n(left.begin(), taken, buffer);
    left.remove_prefix(taken);
    return taken;
  };
  const auto pieces = std::make_unique<ProgramImage>();
  EXPECT_EQ(ReadHex(byByte, byByte, *pieces, Checking::kEveryRecord),
            ReadHexText(hex, *whole, Checking::kEveryRecord));
}

TEST(FindStop, VectorAndPortableSearchesAgree) {
  // Every stop, and the characters either side of the signed comparison the
  // vector search makes, at every position of two scan widths and past them.
  const char interesting[] = {'\r', '\n', '\0', '\x0B', '\x0E', '\x1A', '\x7F', '\x80', '\xFF'};
  constexpr std::size_t kSize = 2 * LineReader::kScanWidth + 5;
  for (const char c : interesting) {
    for (std::size_t at = 0; at <= kSize; ++at) {
      std::array<char, kSize + LineReader::kScanWidth> chars;
      chars.fill('A');
      if (at < chars.size()) chars[at] = c;
      for (std::size_t size = 0; size <= kSize; size += 7) {
        EXPECT_EQ(FindStop(chars.data(), size), FindStopPortable(chars.data(), size))
            << "character " << int{static_cast<unsigned char>(c)} << " at " << at << ", size "
            << size;
      }
    }
  }
  // Several candidates in one step: the first real stop wins.
  std::array<char, 3 * LineReader::kScanWidth> chars{};
  std::fill_n(chars.begin(), 40, 'B');
  chars[3] = '\x0B';
  chars[9] = '\x80';
  chars[17] = '\n';
  chars[20] = '\r';
  EXPECT_EQ(FindStop(chars.data(), 40), 17U);
  EXPECT_EQ(FindStopPortable(chars.data(), 40), 17U);
}

}  // namespace
}  // namespace quarvell
