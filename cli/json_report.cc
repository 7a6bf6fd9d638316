#include "json_report.h"

#include <cstdint>
#include <vector>

#include "info_json.h"
#include "names.h"
#include "quarvell/warning_words.h"

namespace quarvell {
namespace {

using Json = nlohmann::ordered_json;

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

template <typename Value>
Json IfUsed(bool used, Value value) {
  return used ? Json(value) : Json(nullptr);
}

// The warnings that the command prints, in the order it prints them.
Json Warnings(const std::vector<ConversionWarning>& warnings) {
  Json list = Json::array();
  for (const ConversionWarning& warning : warnings) {
    const WarningWords words = WordsOf(warning);
    const auto uses = [&](WarningField field) { return (words.fields & field) != 0; };
    list.push_back(
        {{"kind", words.name},
         {"count", IfUsed(uses(kCountField), warning.count)},
         {"total", IfUsed(uses(kTotalField), warning.total)},
         {"first_line", IfUsed(uses(kLineField) && warning.firstLine > 0, warning.firstLine)},
         {"first_address", IfUsed(uses(kAddressField), warning.firstAddress)},
         {"earlier_line", IfUsed(uses(kEarlierLineField), warning.earlierLine)}});
  }
  return list;
}

Json Problems(const ConversionReport& report) {
  Json problems = Json::array();
  for (const ConversionReport::Problem& problem : report.problems)
    problems.push_back({{"line", problem.line}, {"text", problem.text}});
  return problems;
}

// info's object: what the file holds, as hex_file or image_file.
Json InfoObject(const Command& command) {
  return {{"command", command.name}, {"input", ShownName(command.input)},
          {"result", "failed"},      {"hex_file", nullptr},
          {"image_file", nullptr},   {"warnings", Json::array()},
          {"error", nullptr}};
}

Json ConversionObject(const Command& command) {
  return {{"command", command.name},
          {"input", ShownName(command.input)},
          {"output", ShownName(command.output)},
          {"encoded", command.encode},
          {"result", "failed"},
          {"summary", nullptr},
          {"image", nullptr},
          {"warnings", Json::array()},
          {"problems", Json::array()},
          {"problem_count", 0},
          {"error", nullptr}};
}

}  // namespace

JsonReport::JsonReport(const Command& command)
    : command_(command),
      object_(command.name == "info" ? InfoObject(command) : ConversionObject(command)) {}

void JsonReport::Read(const ConversionReport& report) {
  object_["summary"] = Summary(report);
  object_["warnings"] =
      Warnings(command_.strict ? std::vector<ConversionWarning>{} : report.outcome.warnings);
  object_["problems"] = Problems(report);
  object_["problem_count"] = report.problemCount;
}

void JsonReport::Refused(const ConversionReport&) { object_["result"] = "refused"; }

void JsonReport::Converted(const ConversionReport& report) {
  SetWritten({report.imageLength, report.imageFileCrc32, report.imageCrc32});
}

void JsonReport::Decoded(const ImageFileSums& sums) { SetWritten(sums); }

void JsonReport::Failed(const Failure& failure) {
  object_["result"] = "failed";
  object_["error"] = {{"path", ShownName(failure.file != nullptr ? *failure.file : command_.input)},
                      {"text", failure.text}};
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

std::string JsonReport::Text() const {
  return object_.dump(2, ' ', false, Json::error_handler_t::replace);
}

void JsonReport::Informed(const FileInfo& info) {
  if (const auto* hex = std::get_if<HexFileInfo>(&info)) {
    object_["result"] = "hex_file";
    object_["hex_file"] = HexFileJson(*hex);
    object_["warnings"] = Warnings(hex->report.outcome.warnings);
  } else {
    object_["result"] = "image_file";
    object_["image_file"] = ImageFileJson(std::get<ImageFileInfo>(info));
  }
}

}  // namespace quarvell
