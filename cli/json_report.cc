#include "json_report.h"

#include "names.h"

namespace quarvell {
namespace {

using Json = nlohmann::ordered_json;

// Addresses are program addresses, two to a 24-bit word, as the messages and
// the datasheets count them; the hex file counts four bytes a word.
std::uint32_t ProgramAddressOf(std::uint32_t byteAddress) { return byteAddress / 2; }

Json Summary(const ConversionReport& report) {
  Json dropped = Json::array();
  for (const std::uint32_t address : report.firstDroppedAddresses)
    dropped.push_back(ProgramAddressOf(address));
  return {
      {"lines_read", report.linesRead},
      {"data_records_placed", report.outcome.dataRecordsPlaced},
      {"data_records_dropped", report.dataRecordsDropped},
      {"first_dropped_addresses", dropped},
      {"program_words_placed", report.programWordsPlaced},
      {"program_words_left_out", report.outcome.programWordsLeftOut},
      {"auxiliary_words_left_out", report.auxiliaryWordsLeftOut},
      {"records_of_other_types", report.otherRecords},
      {"segment_address_records", report.segmentAddressRecords},
      {"lines_skipped", report.linesSkipped},
      {"corrupt_records", report.corruptRecords},
      {"records_cut_short", report.recordsCutShort},
      {"records_with_non_hex", report.recordsWithNonHex},
      {"checksum_mismatches", report.checksumMismatches},
      {"records_joined", report.recordsJoined},
      {"records_too_long", report.recordsTooLong},
      {"words_lost_to_length", report.wordsLostToLength},
      {"fillers_not_zero", report.nonZeroFillers},
      {"end_of_file_record", report.endOfFileRecord},
      {"records_after_end", report.recordsAfterEnd},
  };
}

// The fields of a warning that its kind uses; the others are null.
struct WarningFields {
  const char* kind;
  bool count;
  bool total;
  bool line;
  bool address;
  bool earlierLine = false;
};

WarningFields FieldsOf(ConversionWarning::Kind kind) {
  using Kind = ConversionWarning::Kind;
  switch (kind) {
    case Kind::kUtf16: return {"utf16", false, false, false, false};
    case Kind::kCorruptRecords: return {"corrupt_records", true, false, true, false};
    case Kind::kRecordsNotAtLineStart:
      return {"records_not_at_line_start", true, false, true, false};
    case Kind::kNonZeroFillers: return {"non_zero_fillers", true, true, true, false};
    case Kind::kNotProgramWords: return {"not_program_words", true, true, true, false};
    case Kind::kRecordsTooLong: return {"records_too_long", true, true, true, true};
    case Kind::kSplitWords: return {"split_words", true, false, true, true};
    case Kind::kLinearAddressCount: return {"linear_address_count", true, false, true, false};
    case Kind::kSegmentAddress: return {"segment_address", true, false, true, false};
    case Kind::kWordsWrittenTwice: return {"words_written_twice", true, false, true, true, true};
    // A placeholder: no conversion of the command line gives it yet.
    case Kind::kInputsOverlap: return {"inputs_overlap", true, false, true, true, true};
    case Kind::kNoEndOfFile: return {"no_end_of_file", false, false, false, false};
    case Kind::kRecordsAfterEnd: return {"records_after_end", true, false, true, false};
    case Kind::kRecordsAfterMark: return {"records_after_mark", true, false, true, false};
    case Kind::kProgramLeftOut: return {"program_left_out", true, false, true, true};
    case Kind::kAuxiliaryLeftOut: return {"auxiliary_left_out", true, false, true, true};
    case Kind::kNoProgramWord: return {"no_program_word", false, false, false, false};
  }
  return {"unknown", true, true, true, true, true};
}

template <typename Value>
Json IfUsed(bool used, Value value) {
  return used ? Json(value) : Json(nullptr);
}

// The warnings that the command prints, in the order it prints them.
Json Warnings(const std::vector<ConversionWarning>& warnings) {
  Json list = Json::array();
  for (const ConversionWarning& warning : warnings) {
    const WarningFields fields = FieldsOf(warning.kind);
    list.push_back({{"kind", fields.kind},
                    {"count", IfUsed(fields.count, warning.count)},
                    {"total", IfUsed(fields.total, warning.total)},
                    {"first_line", IfUsed(fields.line && warning.firstLine > 0, warning.firstLine)},
                    {"first_address", IfUsed(fields.address, warning.firstAddress)},
                    {"earlier_line", IfUsed(fields.earlierLine, warning.earlierLine)}});
  }
  return list;
}

Json Problems(const ConversionReport& report) {
  Json problems = Json::array();
  for (const ConversionReport::Problem& problem : report.problems)
    problems.push_back({{"line", problem.line}, {"text", problem.text}});
  return problems;
}

}  // namespace

JsonReport::JsonReport(const std::string& command, const std::filesystem::path& input,
                       const std::filesystem::path& output, bool encoded)
    : object_{{"command", command}, {"input", ShownName(input)}, {"output", ShownName(output)},
              {"encoded", encoded}, {"result", "failed"},        {"summary", nullptr},
              {"image", nullptr},   {"warnings", Json::array()}, {"problems", Json::array()},
              {"problem_count", 0}, {"error", nullptr}} {}

void JsonReport::SetConversion(const ConversionReport& report,
                               const std::vector<ConversionWarning>& warnings) {
  object_["summary"] = Summary(report);
  object_["warnings"] = Warnings(warnings);
  object_["problems"] = Problems(report);
  object_["problem_count"] = report.problemCount;
}

void JsonReport::SetWritten(const ImageFileSums& sums) {
  object_["result"] = "written";
  object_["image"] = {
      {"length", sums.imageLength},
      {"program_words", sums.imageLength / 3},
      {"file_crc32", Crc32Text(sums.fileCrc32)},
      {"image_crc32", Crc32Text(sums.imageCrc32)},
  };
}

void JsonReport::SetRefused() { object_["result"] = "refused"; }

void JsonReport::SetFailed(const std::filesystem::path& path, const std::string& text) {
  object_["result"] = "failed";
  object_["error"] = {{"path", ShownName(path)}, {"text", text}};
}

std::string JsonReport::Text() const {
  return object_.dump(2, ' ', false, Json::error_handler_t::replace);
}

}  // namespace quarvell
