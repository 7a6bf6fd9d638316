// What a strict caller refuses: the problems that the checks of every record
// find, each in its words at its line, those that lose data and those that no
// toolchain writes. What every conversion warns of is in
// report_builder_test.cc.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "quarvell/convert.h"
#include "quarvell/image.h"
#include "quarvell/report.h"
#include "test_files.h"

namespace quarvell {
namespace {

using testing::ExtendedAddress;
using testing::kEndOfFile;
using testing::Record;

// The problems that a strict caller refuses, each as ":line: text", in line
// order and joined by line ends.
std::string ProblemsOf(const std::string& hex) {
  const auto image = std::make_unique<ProgramImage>();
  const ConversionReport report = ReadHexText(hex, *image, Checking::kEveryRecord);
  std::string text;
  for (const ConversionReport::Problem& problem : report.problems)
    text += (text.empty() ? ":" : "\n:") + std::to_string(problem.line) + ": " + problem.text;
  return text;
}

TEST(StrictChecks, WhatNoToolchainWrites) {
  const std::pair<std::string, std::string> cases[] = {
      {kEndOfFile, ":1: no program word placed in the image"},
      {" " + Record(0, 0, {1, 2, 3, 0}) + kEndOfFile,
       ":1: not a record: the line starts with ' ', not ':'\n"
       ":2: no program word placed in the image"},
      {Record(0, 4, {0, 1, 0, 0}) + Record(0, 0, {1, 2, 3, 0}) + kEndOfFile,
       ":1: extended linear address record with 4 data bytes, not 2"},
      // After the data, so that the address they give moves nothing.
      {Record(0, 0, {1, 2, 3, 0}) + Record(0, 4, {0x01}) + kEndOfFile,
       ":2: extended linear address record with 1 data byte, not 2"},
      {Record(0, 0, {1, 2, 3, 0}) + Record(0, 4, {}) + kEndOfFile,
       ":2: extended linear address record with 0 data bytes, not 2"},
      {Record(0, 0, {1, 2, 3, 0, 4, 5}) + kEndOfFile,
       ":1: data record with 6 data bytes, not a multiple of 4"},
      {Record(0, 0, {1, 2, 3, 0}) + ":00000001F\r\n" + kEndOfFile,
       ":2: record too short: 10 characters"},
      {":04001G0001020300E6\r\n" + Record(4, 0, {1, 2, 3, 0}) + kEndOfFile,
       ":1: non-hex character 'G' at column 7"},
      {Record(0, 0, std::vector<std::uint8_t>(48, 0)) + kEndOfFile,
       ":1: record cut at 100 characters: its count says 48 data bytes"},
      {"\xEF\xBB\xBF" + Record(0, 0, {1, 2, 3, 0}) + Record(4, 0, {1, 2, 3, 0}) + kEndOfFile,
       ":1: not a record: the line starts with 0xEF, not ':'"},
  };
  for (const auto& [hex, problems] : cases) EXPECT_EQ(ProblemsOf(hex), problems) << hex;
}

TEST(StrictChecks, RecordsThatLandWrongOrLoseData) {
  const std::string word0 = ":0400000000010200F9";
  const std::pair<std::string, std::string> cases[] = {
      {word0 + ":0400040003040500EC\r\n", ":1: characters after the checksum, from column 20"},
      {word0 + "junk\r\n", ":1: characters after the checksum, from column 20"},
      {word0 + "\r\n:0400020003040500EE\r\n",
       ":2: data record at offset 0x0002, not a multiple of 4\n"
       ":2: data record overwrites program address 0x000000, written at line 1"},
      {word0 + "\r\n" + word0 + "\r\n",
       ":2: data record overwrites program address 0x000000, written at line 1"},
      {":020000021000EC\r\n" + word0 + "\r\n",
       ":1: extended segment address record (type 02), not supported"},
  };
  for (const auto& [hex, problems] : cases)
    EXPECT_EQ(ProblemsOf(hex + kEndOfFile), problems) << hex;
}

// Above address 0, where a word's index, its byte address and its program
// address all differ: the second record starts a word below the first and
// writes it again from its second word on, which is the word named.
TEST(StrictChecks, OverwriteNamesTheProgramAddressOfTheFirstWordWrittenAgain) {
  EXPECT_EQ(ProblemsOf(ExtendedAddress(1) + Record(0x0014, 0, {1, 2, 3, 0}) +
                       Record(0x0010, 0, {4, 5, 6, 0, 7, 8, 9, 0}) + kEndOfFile),
            ":3: data record overwrites program address 0x00800A, written at line 2");
}

TEST(StrictChecks, NameTheLineOfTheFirstWordLeftOut) {
  // A bootloader at the top of flash, its lowest words written last, and
  // the configuration words. Found once the input is read, among the
  // problems in line order.
  EXPECT_EQ(ProblemsOf(Record(0, 0, {1, 2, 3, 0}) + ExtendedAddress(5) +
                       Record(0x3000, 0, {1, 2, 3, 0}) + Record(0x2FF8, 0, {1, 2, 3, 0}) +
                       Record(0x57FC, 0, {1, 2, 3, 0}) + "junk\r\n" + kEndOfFile),
            ":4: 2 program words past the end of the image, the first at program address "
            "0x0297FC\n:6: not a record: the line starts with 'j', not ':'");
}

}  // namespace
}  // namespace quarvell
