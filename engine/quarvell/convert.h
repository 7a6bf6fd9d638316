#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quarvell {

// The current input line: at most 100 characters, then a NUL. Each line
// overwrites it from column 0 and nothing clears it, so a short line leaves an
// earlier line's characters behind its NUL; those are part of how records
// decode. One per thread.
inline constexpr int LineBufferSize = 101;
extern thread_local char LineBuffer[LineBufferSize];

// The value of the two characters at LineBuffer[column] (high digit) and
// LineBuffer[column + 1]. Exact for hex digits of either case; other
// characters decode by the same arithmetic, without an error. column: 0..99.
std::int32_t HexByteAt(int column);

// What a conversion saw, for callers that want to report on the input.
struct ConversionReport {
  struct Problem {
    std::int64_t line;  // 1-based
    std::string text;

    bool operator==(const Problem&) const = default;
  };
  static constexpr std::size_t kMaxDroppedAddresses = 5;
  static constexpr std::size_t kMaxProblems = 50;

  std::int64_t linesRead = 0;
  std::int64_t dataRecordsPlaced = 0;
  std::int64_t dataRecordsDropped = 0;  // did not fit the image
  std::vector<std::uint32_t> firstDroppedAddresses;  // byte addresses
  std::int64_t otherRecords = 0;  // types other than 00, 01, 04
  std::int64_t linesSkipped = 0;  // too short or no record mark
  std::int64_t checksumMismatches = 0;
  std::int64_t nonZeroFillers = 0;  // program-word groups with filler byte not 0
  bool endOfFileRecord = false;
  std::int32_t imageLength = 0;

  // What a strict caller refuses: checksum mismatches, non-hex characters in
  // a record, records shorter than their count, filler bytes not 0, and no
  // end-of-file record. Holds the first kMaxProblems; problemCount all.
  std::vector<Problem> problems;
  std::int64_t problemCount = 0;

  bool operator==(const ConversionReport&) const = default;
};

// Converts the hex file at inputPath into the image file at outputPath,
// encoded when encode is set. Raises IoError on any file failure, after
// closing the files and deleting the partial output. Fills report when given.
// A large regular file is read in parts on several threads, with the same
// image, report and LineBuffer as reading it line by line.
void ConvertHexFile(const std::filesystem::path& inputPath, const std::filesystem::path& outputPath,
                    bool encode, ConversionReport* report = nullptr);

// Reads the hex file as ConvertHexFile would, without writing anything.
ConversionReport ScanHexFile(const std::filesystem::path& inputPath);

}  // namespace quarvell
