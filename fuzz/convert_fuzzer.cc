// Feeds arbitrary bytes to the reader as hex text in memory and checks what
// must hold for every input, however malformed: reading never fails, the
// image stays within its capacity, encoding round-trips, the report agrees
// with the image, and the result depends on nothing but the input and the
// line buffer's contents at the start, not on how it arrives.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "hex_reader.h"
#include "image_file.h"
#include "quarvell/convert.h"
#include "quarvell/image.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void Require(bool condition) {
  if (!condition) __builtin_trap();
}

// Nothing clears the line buffer between conversions, and a short line's
// record reads columns an earlier line left behind, so every reading here
// starts from the same contents.
void ResetLineBuffer() { std::memset(quarvell::LineBuffer, 0, sizeof quarvell::LineBuffer); }

// The used image bytes of reading input, from a reset line buffer, and what
// the reading tells of them in outcome.
Bytes Read(std::string_view input, quarvell::ConversionReport& report,
           quarvell::Checking checking = quarvell::Checking::kForWarnings) {
  ResetLineBuffer();
  const auto image = std::make_unique<quarvell::ProgramImage>();
  report = quarvell::ReadHexText(input, *image, checking);
  Require(image->ImageLength >= 0 && image->ImageLength <= quarvell::ImageCapacity);
  return {image->used().begin(), image->used().end()};
}

// Every line read is counted at most once, as skipped, placed, dropped, of
// another type or the end-of-file record, and the lists stay within bounds.
void RequireConsistentCounts(const quarvell::ConversionReport& report) {
  Require(report.linesSkipped + report.outcome.dataRecordsPlaced + report.dataRecordsDropped +
              report.otherRecords + (report.endOfFileRecord ? 1 : 0) <=
          report.linesRead);
  Require(report.firstDroppedAddresses.size() <=
          std::min(quarvell::ConversionReport::kMaxDroppedAddresses,
                   static_cast<std::size_t>(report.dataRecordsDropped)));
  Require(report.problems.size() <= quarvell::ConversionReport::kMaxProblems);
  Require(static_cast<std::int64_t>(report.problems.size()) <= report.problemCount);
}

// Reads input handed over in pieces of 1 to 64 bytes, each as long as the low
// six bits of its first byte say, as a pipe may deliver it: each piece ends
// the reader's block, so lines cross block ends at every place the fuzzer
// finds.
Bytes ReadInPieces(std::string_view input, quarvell::ConversionReport& report) {
  ResetLineBuffer();
  const auto image = std::make_unique<quarvell::ProgramImage>();
  const quarvell::ByteSource pieces = [&input](char* buffer, std::size_t size) {
    if (input.empty()) return std::size_t{0};
    const std::size_t piece = 1 + (static_cast<unsigned char>(input.front()) & 0x3Fu);
    const std::size_t taken = std::min({size, piece, input.size()});
    std::memcpy(buffer, input.data(), taken);
    input.remove_prefix(taken);
    return taken;
  };
  report = quarvell::ReadHex(pieces, pieces, *image, quarvell::Checking::kEveryRecord);
  return {image->used().begin(), image->used().end()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  quarvell::ConversionReport quick;
  const Bytes plain = Read(input, quick);
  const quarvell::ConversionOutcome& outcome = quick.outcome;
  quarvell::ConversionReport again;
  Require(Read(input, again) == plain);
  Require(again.outcome == outcome);

  Bytes encoded = plain;
  quarvell::EncodeImage(encoded);
  quarvell::DecodeImage(encoded);
  Require(encoded == plain);

  quarvell::ConversionReport report;
  Require(Read(input, report, quarvell::Checking::kEveryRecord) == plain);
  // The warnings too: a conversion for the warnings alone checks a sound
  // record in one pass and the others in full, as every record's check does
  // every line.
  Require(report.outcome == outcome);
  Require(report.imageLength == static_cast<std::int32_t>(plain.size()));
  // What the warnings warn of a strict caller refuses.
  // A count of 0xFF claims 63 whole program words, whether or not the line
  // holds them.
  Require(outcome.programWordsLeftOut <= 63 * report.dataRecordsDropped);
  Require(outcome.warnings.empty() || report.problemCount > 0);
  RequireConsistentCounts(report);

  quarvell::ConversionReport piecesReport;
  Require(ReadInPieces(input, piecesReport) == plain);
  Require(piecesReport == report);
  return 0;
}
