#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quarvell {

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

  // What a strict caller refuses: lines that are neither empty nor records,
  // checksum mismatches, non-hex characters in a record, records shorter than
  // their count, data records whose count is not a multiple of 4 and filler
  // bytes not 0 in them, extended linear address records whose count is not
  // 2, no end-of-file record, and no data record placed in the image. Holds the first kMaxProblems;
  // problemCount all.
  std::vector<Problem> problems;
  std::int64_t problemCount = 0;

  bool operator==(const ConversionReport&) const = default;
};

}  // namespace quarvell
