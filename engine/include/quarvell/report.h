#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quarvell {

// What every conversion learns of the image it makes: whether it holds the
// program. Configuration words, EEPROM data and erased flash outside the
// image are not counted as left out: every build leaves them out.
struct ConversionOutcome {
  std::int64_t dataRecordsPlaced = 0;
  // Program words, not erased flash, in dropped records below program address
  // 0x7F0000: below the block of 0x100 addresses that holds the highest such
  // address in the input, or in that block when the block below it holds
  // data other than 0xFFFFFF.
  std::int64_t programWordsLeftOut = 0;
  std::uint32_t firstWordLeftOut = 0;  // the lowest one's program address

  bool operator==(const ConversionOutcome&) const = default;
};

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
  std::int64_t programWordsLeftOut = 0;  // as ConversionOutcome counts them
  std::uint32_t firstWordLeftOut = 0;
  std::int64_t otherRecords = 0;  // types other than 00, 01, 04
  std::int64_t linesSkipped = 0;  // too short or no record mark
  std::int64_t recordsCutShort = 0;  // shorter than their count, or cut at 100 characters
  std::int64_t recordsWithNonHex = 0;  // a character that is not a hex digit
  std::int64_t checksumMismatches = 0;
  std::int64_t nonZeroFillers = 0;  // program-word groups with filler byte not 0
  bool endOfFileRecord = false;
  std::int32_t imageLength = 0;
  // CRC-32/ISO-HDLC of the image file as written, header included; 0 when
  // nothing was written.
  std::uint32_t imageFileCrc32 = 0;

  // What a strict caller refuses: lines that are neither empty nor records,
  // checksum mismatches, non-hex characters in a record, records shorter or
  // longer than their count, data records whose count or address is not a
  // multiple of 4, filler bytes not 0 in them, data records that write image
  // words an earlier one wrote, type-02 records, extended linear address
  // records whose count is not 2, program words left out, no end-of-file
  // record, and no data record placed in the image. In line order, the first
  // kMaxProblems; problemCount counts all.
  std::vector<Problem> problems;
  std::int64_t problemCount = 0;

  bool operator==(const ConversionReport&) const = default;
};

}  // namespace quarvell
