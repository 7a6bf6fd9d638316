#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "quarvell/convert.h"
#include "quarvell/file.h"
#include "read_records.h"
#include "test_files.h"

namespace quarvell {
namespace {

using testing::ExtendedAddress;
using testing::kEndOfFile;
using testing::Record;
using testing::TempDir;
using testing::WriteFile;

// Everything a reading leaves behind.
struct Outcome {
  std::unique_ptr<MarkedImage> image = std::make_unique<MarkedImage>();
  std::string lineBuffer;
  std::string report;  // every field, as text
};

std::string Describe(const ConversionReport& report) {
  std::ostringstream text;
  text << "lines " << report.linesRead << ", placed " << report.dataRecordsPlaced << ", dropped "
       << report.dataRecordsDropped << " at";
  for (const std::uint32_t address : report.firstDroppedAddresses) text << ' ' << address;
  text << ", other " << report.otherRecords << ", skipped " << report.linesSkipped << ", checksums "
       << report.checksumMismatches << ", fillers " << report.nonZeroFillers << ", end "
       << report.endOfFileRecord << ", length " << report.imageLength << ", problems "
       << report.problemCount << ':';
  for (const ConversionReport::Problem& problem : report.problems)
    text << "\n  " << problem.line << ": " << problem.text;
  return text.str();
}

// Reads the file in parts from the same line buffer each time: one whose
// column 12 decodes, behind an eleven-character address record, to an upper
// address that no line of the file sets.
Outcome Read(const std::filesystem::path& path, const std::vector<std::uint64_t>& starts,
             bool withReport) {
  std::fill(std::begin(LineBuffer), std::end(LineBuffer), '5');
  Outcome outcome;
  ConversionReport report;
  InputFile input(path);
  ReadHexRecords(input, *outcome.image, withReport ? &report : nullptr, starts);
  outcome.lineBuffer.assign(LineBuffer, LineBufferSize);
  if (withReport) outcome.report = Describe(report);
  return outcome;
}

void ExpectSame(const Outcome& whole, const Outcome& parts,
                const std::vector<std::uint64_t>& starts) {
  std::string where = "parts at";
  for (const std::uint64_t start : starts) where += ' ' + std::to_string(start);
  const ProgramImage& expected = whole.image->image;
  const ProgramImage& actual = parts.image->image;
  EXPECT_EQ(actual.ImageLength, expected.ImageLength) << where;
  const auto [differs, _] =
      std::mismatch(actual.bytes.begin(), actual.bytes.end(), expected.bytes.begin());
  EXPECT_EQ(differs - actual.bytes.begin(), ImageCapacity) << where << ": first differing byte";
  EXPECT_EQ(parts.lineBuffer, whole.lineBuffer) << where;
  EXPECT_EQ(parts.report, whole.report) << where;
}

struct PartsCase {
  const char* name;
  std::string hex;
};

void PrintTo(const PartsCase& c, std::ostream* os) { *os << c.name; }

class ReadInParts : public ::testing::TestWithParam<PartsCase> {
 protected:
  void SetUp() override { WriteFile(path_, GetParam().hex); }

  // Every division of the file in two, and in parts of every size, with
  // and without a report.
  void ExpectEveryDivisionReadsAsWhole() {
    const std::uint64_t size = GetParam().hex.size();
    for (const bool withReport : {true, false}) {
      const Outcome whole = Read(path_, {0}, withReport);
      for (std::uint64_t start = 1; start < size; ++start) {
        ExpectSame(whole, Read(path_, {0, start}, withReport), {0, start});
      }
      for (std::uint64_t partSize = 1; partSize < size; ++partSize) {
        std::vector<std::uint64_t> starts;
        for (std::uint64_t start = 0; start < size; start += partSize) starts.push_back(start);
        ExpectSame(whole, Read(path_, starts, withReport), starts);
      }
    }
  }

 private:
  TempDir dir_;
  std::filesystem::path path_ = dir_ / "in.hex";
};

TEST_P(ReadInParts, GivesWhatReadingWholeGives) { ExpectEveryDivisionReadsAsWhole(); }

std::string Words(unsigned address, unsigned first, const std::string& lineEnd = "\r\n") {
  std::vector<std::uint8_t> data;
  for (unsigned byte = 0; byte < 16; ++byte)
    data.push_back(byte % 4 == 3 ? 0 : static_cast<std::uint8_t>(first + byte));
  return Record(address, 0, data, lineEnd);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ReadInParts,
    ::testing::Values(
        // Later records overwrite earlier ones; an upper address other than 0
        // governs records that a part reads before its own address record; a
        // record past the image is dropped; nothing counts after the end.
        PartsCase{"ToolchainShape",
                  ExtendedAddress(0) + Words(0x0000, 0x10) + Words(0x0010, 0x20) +
                      ExtendedAddress(1) + Words(0x0000, 0x30) + Words(0x0010, 0x40) +
                      Words(0x0020, 0x50) + ExtendedAddress(0) + Words(0x0010, 0x60) +
                      Record(0x0004, 0, {1, 2, 3, 0}) + ExtendedAddress(0x01F0) +
                      Record(0x0000, 0, {0xAA, 0xBB, 0xCC, 0}) + kEndOfFile + Words(0x0030, 0x70)},
        // Every line end, empty lines, a NUL, a line cut at 100 characters,
        // address records of eleven characters that decode a column an earlier
        // line (or the buffer before the file) left, and 0x1A.
        PartsCase{"LineEnds", ":0200000400\n" + Words(0x0000, 0x10, "\n") +
                                  Words(0x0010, 0x20, "\r") + "\r\r\n\n" + Words(0x0020, 0x30, "") +
                                  std::string(70, '0') + "\r\n" + ":000000050001\r\n:0200000403\r" +
                                  Words(0x0000, 0x40, "\r\n") + std::string(":10004000") + '\0' +
                                  "112233445566778899\n" + ExtendedAddress(0, "\r\r") +
                                  Words(0x0050, 0x50, "\n") + "\x1a" + Words(0x0060, 0x60)},
        // What a strict reading reports, with the lines it names, and no end
        // of file record.
        PartsCase{"Problems", Words(0x0000, 0x10) + ":10001000GG\r\n:0400\r\n" +
                                  ":0400200001020399ff\r\n:04003000010203040000\r\n" +
                                  ":0400400001020300B5\n" + Words(0x0050, 0x50)},
        // One line: no line end at all.
        PartsCase{"NoLineEnd",
                  Words(0x0000, 0x10, "") + Words(0x0010, 0x20, "") + Words(0x0020, 0x30, "")}));

// A file large enough to be read in parts by default reads as it does whole.
TEST(ReadInPartsByDefault, LargeFile) {
  std::string lines;
  for (unsigned line = 0; line < 1000; ++line) lines += Words(16 * (line * 7 % 4096), line);
  std::string hex;
  for (unsigned block = 0; hex.size() < (std::size_t{9} << 20); ++block)
    hex += ExtendedAddress(block % 3 == 0 ? 1 : 0) + lines;
  hex += kEndOfFile;
  const TempDir dir;
  WriteFile(dir / "in.hex", hex);
  const std::vector<std::uint64_t> starts = PartStarts(hex.size());
  if (std::thread::hardware_concurrency() > 1) {
    EXPECT_GT(starts.size(), 1U);
  }
  ExpectSame(Read(dir / "in.hex", {0}, true), Read(dir / "in.hex", starts, true), starts);
}

}  // namespace
}  // namespace quarvell
