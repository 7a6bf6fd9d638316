#include "words_report.h"

#include <cstdio>

#include "info_report.h"
#include "names.h"
#include "quarvell/file.h"
#include "quarvell/warning_words.h"

namespace quarvell {
namespace {

std::string ProgramAndByteAddress(std::uint32_t byteAddress) {
  char byte[24];
  std::snprintf(byte, sizeof byte, " [byte 0x%08X]", byteAddress);
  return ProgramAddressText(ProgramAddressOf(byteAddress)) + byte;
}

std::string Words(std::int64_t count) {
  return CountedText(count, "program word", "program words");
}

void PrintDroppedRecords(const ConversionReport& report, std::ostream& out) {
  out << "data records dropped    " << report.dataRecordsDropped;
  if (report.firstDroppedAddresses.empty()) return;
  out << " (outside the image, at program address";
  const char* separator = " ";
  for (const std::uint32_t address : report.firstDroppedAddresses) {
    out << separator << ProgramAndByteAddress(address);
    separator = ", ";
  }
  if (report.dataRecordsDropped > static_cast<std::int64_t>(report.firstDroppedAddresses.size()))
    out << " ...";
  out << ')';
}

// A count, and where its first one is when there is one.
void PrintCount(const char* label, std::int64_t count, const std::string& first,
                std::ostream& out) {
  out << label << count;
  if (count > 0) out << " (" << first << ')';
  out << '\n';
}

void PrintSummary(const ConversionReport& report, std::ostream& out) {
  out << "lines read              " << report.linesRead << '\n'
      << "data records placed     " << report.outcome.dataRecordsPlaced << '\n';
  PrintDroppedRecords(report, out);
  out << '\n' << "program words placed    " << report.programWordsPlaced << '\n';
  PrintCount("program words left out  ", report.outcome.programWordsLeftOut,
             "past the end of the image, the first at program address " +
                 ProgramAddressText(report.outcome.firstWordLeftOut),
             out);
  PrintCount("auxiliary flash words   ", report.auxiliaryWordsLeftOut,
             "left out, the first at program address " +
                 ProgramAddressText(report.firstAuxiliaryWordLeftOut),
             out);
  out << "records of other types  " << report.otherRecords << '\n';
  PrintCount("type-02 records         ", report.segmentAddressRecords,
             "the first at " + LineText(report.firstSegmentAddressRecord), out);
  out << "lines skipped           " << report.linesSkipped << '\n';
  PrintCount("corrupt records         ", report.corruptRecords,
             "the first at " + LineText(report.firstCorruptLine), out);
  out << "records cut short       " << report.recordsCutShort << '\n'
      << "records with non-hex    " << report.recordsWithNonHex << '\n'
      << "checksum mismatches     " << report.checksumMismatches << '\n'
      << "records joined          " << report.recordsJoined << '\n';
  PrintCount("records too long        ", report.recordsTooLong,
             "the first at " + LineText(report.firstRecordTooLong) + ", " +
                 Words(report.wordsLostToLength) + " lost",
             out);
  PrintCount("fillers that are not 0  ", report.nonZeroFillers,
             "of " + Words(report.programWordsPlaced) + " placed", out);
  out << "end-of-file record      " << (report.endOfFileRecord ? "yes" : "no") << '\n';
  PrintCount("records after it        ", report.recordsAfterEnd,
             "not read, the first at " + LineText(report.firstRecordAfterEnd), out);
  out << "image length            " << CountedText(report.imageLength, "byte", "bytes") << ", "
      << Words(report.imageLength / 3) << '\n'
      << "image file CRC-32       " << Crc32Text(report.imageFileCrc32)
      << " (CRC-32/ISO-HDLC, header included)\n";
}

}  // namespace

WordsReport::WordsReport(const Command& command, std::ostream& report, std::ostream& err)
    : command_(command), report_(report), err_(err) {}

std::string WordsReport::Input() const {
  return IsStandardStream(command_.input) ? kStandardInputName : ShownName(command_.input);
}

// What the written image lacks, or may hold wrongly, whether or not a
// summary was asked for. --strict refuses whatever these warn of.
void WordsReport::Read(const ConversionReport& report) {
  if (command_.strict) return;
  const std::string input = Input();
  for (const ConversionWarning& warning : report.outcome.warnings)
    err_ << kProgram << ": " << input << ": warning: " << WordsOf(warning).line << '\n';
}

void WordsReport::Refused(const ConversionReport& report) {
  const std::string input = Input();
  for (const ConversionReport::Problem& problem : report.problems)
    err_ << input << ':' << problem.line << ": " << problem.text << '\n';
  const auto shown = static_cast<std::int64_t>(report.problems.size());
  if (report.problemCount > shown)
    err_ << input << ": "
         << CountedText(report.problemCount - shown, "more problem", "more problems") << '\n';
  err_ << kProgram << ": " << input << ": refused by --strict, nothing written.\n";
}

void WordsReport::Converted(const ConversionReport& report) {
  if (!command_.verbose) return;
  report_ << Input() << " -> "
          << (command_.toStandardOutput ? kStandardOutputName : ShownName(command_.output))
          << (command_.encode ? " (encoded)" : "") << '\n';
  PrintSummary(report, report_);
}

void WordsReport::Failed(const Failure& failure) {
  err_ << kProgram << ": " << (failure.file != nullptr ? ShownName(*failure.file) : Input()) << ": "
       << failure.text << ".\n";
}

void WordsReport::Informed(const FileInfo& info) {
  PrintFileInfo(info, Input(), command_.terminal, report_);
}

}  // namespace quarvell
