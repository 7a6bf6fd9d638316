#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quarvell {

// How closely a conversion looks at its input's records.
enum class Checking {
  // What the image and the warnings need: the quickest. The report's
  // problems are then only those of lines that are not sound records.
  kForWarnings,
  // Also every record as a strict reader of the format checks it, each
  // problem in the report.
  kEveryRecord,
  // As kEveryRecord, and an input with a problem is refused: the output is
  // never opened.
  kStrict,
};

// Something a conversion's image lacks, or may hold wrongly, that the user is
// told of whether or not the image is written. WordsOf
// (quarvell/warning_words.h) words it for every front; the fields a kind
// does not use stay 0.
struct ConversionWarning {
  enum class Kind {
    // The input is UTF-16 text, not the plain text of a hex file; what else
    // it would be warned of follows from that and is not listed.
    kUtf16,
    // Records with a wrong checksum, a character that is not a hex digit (a
    // NUL included), fewer characters than their count, or a second record
    // on their line: count, firstLine, and causes, which of these.
    kCorruptRecords,
    // Records that do not start their line, behind a byte-order mark or
    // blanks, and are skipped: count, firstLine. Only those whose loss
    // matters: data, the end of the file, an address that changes.
    kRecordsNotAtLineStart,
    // Placed program words whose filler byte is not 0: count, total the
    // words placed, and firstLine.
    kNonZeroFillers,
    // The same, for most of the words placed: the input is not the hex file
    // of a dsPIC/PIC24 build.
    kNotProgramWords,
    // Records longer than a line holds: count the program words lost, total
    // the records that lost them, firstLine the first of these, firstAddress
    // the program address of the first word lost.
    kRecordsTooLong,
    // Program words that placed records hold only part of: count,
    // firstLine, firstAddress.
    kSplitWords,
    // Type-04 records whose count is not 2: count, firstLine.
    kLinearAddressCount,
    // Program words placed while a type-02 record of a segment other than 0
    // was in effect, which the reading does not apply: count, firstLine the
    // type-02 record's.
    kSegmentAddress,
    // Program words that a second record wrote again: count, firstLine the
    // second record's, earlierLine the first's, firstAddress.
    kWordsWrittenTwice,
    // Of a conversion of several inputs into one image: program words of
    // this input that an earlier input wrote too, the image holding this
    // input's. count, input this input's index and earlierInput the earlier
    // one's (0 for the first input given), firstAddress the lowest such
    // word's program address, firstLine this input's line that wrote it,
    // earlierLine the earlier input's.
    kInputsOverlap,
    kNoEndOfFile,
    // Records after the end-of-file record, never read: count, firstLine.
    kRecordsAfterEnd,
    // Records after a 0x1A, which ends the input: count, firstLine.
    kRecordsAfterMark,
    // Program words past the image's last word: count, firstLine, and
    // firstAddress the lowest program address.
    kProgramLeftOut,
    // The same for words in auxiliary flash.
    kAuxiliaryLeftOut,
    // No program word placed in the image.
    kNoProgramWord,
  };

  // What made records corrupt, for kCorruptRecords.
  enum Cause : unsigned {
    kWrongChecksum = 1,
    kNonHexCharacter = 2,
    kNulCharacter = 4,
    kFewerCharacters = 8,
    kLostLineBreak = 16,
  };

  Kind kind;
  std::int64_t count = 0;
  std::int64_t total = 0;
  std::int64_t firstLine = 0;  // 1-based
  std::uint32_t firstAddress = 0;
  std::int64_t earlierLine = 0;
  unsigned causes = 0;
  std::int64_t input = 0;
  std::int64_t earlierInput = 0;

  bool operator==(const ConversionWarning&) const = default;
};

// What made records corrupt, as every message words it: "a wrong checksum
// or a NUL character".
std::string CorruptCausesText(unsigned causes);

// A program address as every message writes it: 0x and six upper-case hex
// digits, as the toolchain and the datasheets count program memory, e.g.
// 0x00FF52.
std::string ProgramAddressText(std::uint32_t address);

// The program address of a byte address of the hex file: the toolchain and
// the datasheets count program memory two addresses to a 24-bit word, where
// the hex file counts four bytes. Exact below 2^33, so for a record's words
// past 0xFFFFFFFF too.
constexpr std::uint32_t ProgramAddressOf(std::uint64_t byteAddress) {
  return static_cast<std::uint32_t>(byteAddress / 2);
}

// A line of the input as every message names it: "line 12".
std::string LineText(std::int64_t line);

// A CRC-32 as every message writes it: eight lower-case hex digits, the
// leading zeros kept.
std::string Crc32Text(std::uint32_t crc);

// A count and its noun, singular for 1, as every message writes it:
// "1 program word", "2 program words".
std::string CountedText(std::int64_t count, const char* one, const char* many);

// The program address of the image's last word: records that cross or pass
// it are left out whole.
inline constexpr std::uint32_t kLastImageAddress = 0x00FF52;

// What every conversion learns of the image it makes: whether it holds the
// program, and what it was warned of. Configuration words, EEPROM data and
// erased flash outside the image are not counted as left out: every build
// leaves them out.
struct ConversionOutcome {
  std::int64_t dataRecordsPlaced = 0;
  // Main-flash program words, not erased flash, in dropped records: all of
  // them, but for the configuration words at the top of the flash a build
  // uses (the top block of 0x100 addresses, when the word just below its
  // lowest dropped word holds no data) when the input has none at 0xF80000.
  std::int64_t programWordsLeftOut = 0;
  std::uint32_t firstWordLeftOut = 0;  // the lowest one's program address
  // In the order of ConversionWarning::Kind, as the fronts list them.
  std::vector<ConversionWarning> warnings;

  bool operator==(const ConversionOutcome&) const = default;
};

// What a conversion saw, for callers that want to report on the input too.
struct ConversionReport {
  struct Problem {
    std::int64_t line;  // 1-based
    std::string text;

    bool operator==(const Problem&) const = default;
  };
  static constexpr std::size_t kMaxDroppedAddresses = 5;
  static constexpr std::size_t kMaxProblems = 50;

  // Whether the image holds the program, and what the user is warned of.
  ConversionOutcome outcome;
  std::int64_t linesRead = 0;  // up to the end-of-file record
  std::int64_t dataRecordsDropped = 0;  // did not fit the image
  std::vector<std::uint32_t> firstDroppedAddresses;  // byte addresses
  std::int64_t programWordsPlaced = 0;
  std::int64_t auxiliaryWordsLeftOut = 0;  // from 0x7F0000, not data EEPROM
  std::uint32_t firstAuxiliaryWordLeftOut = 0;
  std::int64_t otherRecords = 0;  // types other than 00, 01, 04
  std::int64_t segmentAddressRecords = 0;  // type 02
  std::int64_t firstSegmentAddressRecord = 0;  // its line
  // Placed while a type-02 record of a segment other than 0 was in effect.
  std::int64_t wordsAtSegmentAddresses = 0;
  std::int64_t firstMovingSegmentRecord = 0;  // the line of that type-02 record
  std::int64_t linearAddressesMiscounted = 0;  // type-04 records whose count is not 2
  std::int64_t firstLinearAddressMiscounted = 0;  // its line
  std::int64_t linesSkipped = 0;  // too short or no record mark
  // Skipped records behind a byte-order mark or blanks, whose loss matters.
  std::int64_t recordsNotAtLineStart = 0;
  std::int64_t firstRecordNotAtLineStart = 0;  // its line
  bool utf16 = false;  // the input is UTF-16 text
  std::int64_t corruptRecords = 0;  // any of the next four, or a NUL in the line
  std::int64_t firstCorruptLine = 0;
  unsigned corruptCauses = 0;  // ConversionWarning::Cause, of all of them
  std::int64_t recordsCutShort = 0;  // fewer characters than their count
  std::int64_t recordsWithNonHex = 0;  // a character that is not a hex digit
  std::int64_t checksumMismatches = 0;
  std::int64_t recordsJoined = 0;  // a record mark after the checksum
  std::int64_t recordsTooLong = 0;  // cut at 100 characters
  std::int64_t firstRecordTooLong = 0;  // its line
  std::int64_t wordsLostToLength = 0;  // their program words past the cut, when placed
  std::int64_t recordsLosingWords = 0;  // the records that lost them
  std::int64_t firstRecordLosingWords = 0;  // its line
  std::uint32_t firstWordLostToLength = 0;  // program address
  std::int64_t nonZeroFillers = 0;  // placed program words whose filler byte is not 0
  std::int64_t firstNonZeroFiller = 0;  // its line
  // Placed words that records hold only part of, split between records.
  std::int64_t wordsSplit = 0;
  std::int64_t firstSplitLine = 0;
  std::uint32_t firstSplitWord = 0;  // program address
  // Image words that a later record wrote again.
  std::int64_t wordsWrittenTwice = 0;
  std::int64_t firstRewriteLine = 0;  // the later record's line
  std::int64_t firstRewrittenLine = 0;  // the earlier one's
  std::uint32_t firstRewrittenWord = 0;  // program address
  bool endOfFileRecord = false;
  std::int64_t recordsAfterEnd = 0;  // lines after the end-of-file record that are records
  std::int64_t firstRecordAfterEnd = 0;  // its line
  std::int64_t recordsAfterMark = 0;  // records after a 0x1A that ended the input
  std::int64_t firstRecordAfterMark = 0;  // its line
  std::int32_t imageLength = 0;
  // CRC-32/ISO-HDLC of the image file as written, header included, when the
  // conversion was asked for it; else 0.
  std::uint32_t imageFileCrc32 = 0;
  // Of the image bytes as written (encoded when asked), without the header.
  std::uint32_t imageCrc32 = 0;

  // What a strict caller refuses: lines that are neither empty nor records,
  // a NUL or other control character in a line, checksum mismatches, non-hex
  // characters in a record, records shorter or longer than their count, data
  // records whose count or address is not a multiple of 4, filler bytes not 0
  // in them (but for erased words, all 0xFF), data records that write image
  // words an earlier one wrote (or, of several inputs, an earlier input
  // wrote), type-02 records of a segment other than 0 and
  // types 06 to FF, extended linear address records whose count is not 2,
  // program words left out, no end-of-file record, records after it or after
  // a 0x1A, no program word placed in the image, and UTF-16 text (then the one
  // problem). In line order, the first kMaxProblems; problemCount counts all.
  std::vector<Problem> problems;
  std::int64_t problemCount = 0;

  bool operator==(const ConversionReport&) const = default;
};

}  // namespace quarvell
