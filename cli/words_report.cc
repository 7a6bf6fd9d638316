#include "words_report.h"

#include <cstdio>
#include <span>

#include "info_report.h"
#include "merge_command.h"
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

// What the summary says of the input read.
void PrintReadSummary(const ConversionReport& report, std::ostream& out) {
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
}

// What the summary says of the image file written.
void PrintImageSummary(std::int64_t imageLength, std::uint32_t fileCrc32, std::ostream& out) {
  out << "image length            " << CountedText(imageLength, "byte", "bytes") << ", "
      << Words(imageLength / 3) << '\n'
      << "image file CRC-32       " << Crc32Text(fileCrc32)
      << " (CRC-32/ISO-HDLC, header included)\n";
}

// What --strict refused of one input: its problems, each at its line.
void PrintRefused(const std::string& input, const ConversionReport& report, std::ostream& err) {
  for (const ConversionReport::Problem& problem : report.problems)
    err << input << ':' << problem.line << ": " << problem.text << '\n';
  const auto shown = static_cast<std::int64_t>(report.problems.size());
  if (report.problemCount > shown)
    err << input << ": "
        << CountedText(report.problemCount - shown, "more problem", "more problems") << '\n';
  err << kProgram << ": " << input << ": refused by --strict, nothing written.\n";
}

void PrintWarnings(const std::string& input, const ConversionReport& report,
                   std::span<const std::string> inputs, std::ostream& err) {
  for (const ConversionWarning& warning : report.outcome.warnings)
    err << kProgram << ": " << input << ": warning: " << WordsOf(warning, inputs).line << '\n';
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
  PrintWarnings(Input(), report, {}, err_);
}

void WordsReport::Refused(const ConversionReport& report) { PrintRefused(Input(), report, err_); }

void WordsReport::Converted(const ConversionReport& report) {
  if (!command_.verbose) return;
  report_ << Input() << " -> " << Output() << (command_.encode ? " (encoded)" : "") << '\n';
  PrintReadSummary(report, report_);
  PrintImageSummary(report.imageLength, report.imageFileCrc32, report_);
}

void WordsReport::Failed(const Failure& failure) {
  err_ << kProgram << ": " << (failure.file != nullptr ? ShownName(*failure.file) : Input()) << ": "
       << failure.text << ".\n";
}

std::string WordsReport::Output() const {
  return command_.toStandardOutput ? kStandardOutputName : ShownName(command_.output);
}

// The answer goes where a summary goes; the conversion's warnings went to
// err with Read.
void WordsReport::Verified(const ImageVerification& verification) {
  const std::string image =
      IsStandardStream(command_.output) ? kStandardInputName : ShownName(command_.output);
  const char* form = command_.encode ? "encoded" : "plain";
  const char* other = command_.encode ? "plain" : "encoded";
  report_ << image;
  if (verification.equal) {
    report_ << " is the " << form << " image of " << Input() << '\n';
    return;
  }
  report_ << " is not the " << form << " image of " << Input();
  if (verification.otherForm) {
    report_ << ": it is the " << other << " one\n";
    return;
  }
  if (verification.firstDifference) {
    report_ << ": they differ first at program address "
            << ProgramAddressText(*verification.firstDifference);
  } else {
    report_ << ": its header differs";
  }
  if (verification.fileImageLength != verification.imageLength)
    report_ << "; it holds "
            << CountedText(verification.fileImageLength, "image byte", "image bytes")
            << " where the image holds " << verification.imageLength;
  report_ << '\n';
}

// Each input's warnings under its own name, the overlaps naming both files.
void WordsReport::ReadInputs(const MergeReport& merge) {
  if (command_.strict) return;
  const std::vector<std::string> inputs = InputNames(command_);
  for (std::size_t index = 0; index < merge.inputs.size(); ++index)
    PrintWarnings(inputs[index], merge.inputs[index], inputs, err_);
}

void WordsReport::RefusedInputs(const MergeReport& merge) {
  const std::vector<std::string> inputs = InputNames(command_);
  for (std::size_t index = 0; index < merge.inputs.size(); ++index)
    if (merge.inputs[index].problemCount > 0)
      PrintRefused(inputs[index], merge.inputs[index], err_);
}

// Each input's summary under its name, then the one image's.
void WordsReport::ConvertedInputs(const MergeReport& merge) {
  if (!command_.verbose) return;
  const std::vector<std::string> inputs = InputNames(command_);
  const char* separator = "";
  for (const std::string& input : inputs) {
    report_ << separator << input;
    separator = " + ";
  }
  report_ << " -> " << Output() << (command_.encode ? " (encoded)" : "") << '\n';
  for (std::size_t index = 0; index < merge.inputs.size(); ++index) {
    report_ << inputs[index] << ":\n";
    PrintReadSummary(merge.inputs[index], report_);
  }
  PrintImageSummary(merge.image.imageLength, merge.image.fileCrc32, report_);
}

void WordsReport::Informed(const FileInfo& info) {
  PrintFileInfo(info, Input(), command_.terminal, report_);
}

}  // namespace quarvell
