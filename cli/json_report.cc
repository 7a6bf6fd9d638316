/*
 * Builds a single JSON object step by step while a command runs. The constructor lays out the keys
 * with the result "failed" and empty values, so a run that stops early still has a complete
 * object. Read or ReadInputs then stores summaries, warnings and problems, and a later call sets
 * the result along with the image, the comparison or the error. For info, Informed does all of
 * this in one call. The steps share object_, and the last one to set the result decides it; Text
 * serializes whatever has been gathered.
 */
#include "json_report.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "info_json.h"
#include "merge_command.h"
#include "names.h"
#include "quarvell/warning_words.h"

namespace quarvell {
namespace {

using Json = nlohmann::ordered_json;

Json Summary(const ConversionReport& report) {
  Json dropped = Json::array();
  Json droppedHex = Json::array();
  for (const std::uint32_t address : report.firstDroppedAddresses) {
    // The reported address is converted to a program address before it is stored. Both lists grow
    // together, so the entries at one index describe the same address.
    dropped.push_back(ProgramAddressOf(address));
    droppedHex.push_back(ProgramAddressText(ProgramAddressOf(address)));
  }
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
      {"first_dropped_addresses_hex", droppedHex},
  };
}

template <typename Value>
Json IfUsed(bool used, Value value) {
  // Null sets a value that does not apply apart from a real zero, which can be a valid count or
  // address. The caller computes value in both cases.
  return used ? Json(value) : Json(nullptr);
}

// The warnings that the command prints, in the order it prints them, with
// its words; names: of several inputs, theirs, which the overlaps name.
Json Warnings(const std::vector<ConversionWarning>& warnings,
              std::span<const std::string> names = {}) {
  Json list = Json::array();
  for (const ConversionWarning& warning : warnings) {
    // The words of a warning also tell which of its numbers have a meaning; the others become
    // null. A first_line of 0 is no line number and becomes null even where the field is used.
    const WarningWords words = WordsOf(warning, names);
    list.push_back(
        {{"kind", words.name},
         {"count", IfUsed(words.fields.count, warning.count)},
         {"total", IfUsed(words.fields.total, warning.total)},
         {"first_line", IfUsed(words.fields.firstLine && warning.firstLine > 0, warning.firstLine)},
         {"first_address", IfUsed(words.fields.firstAddress, warning.firstAddress)},
         {"earlier_line", IfUsed(words.fields.earlierLine, warning.earlierLine)},
         {"first_address_hex",
          IfUsed(words.fields.firstAddress, ProgramAddressText(warning.firstAddress))},
         {"message", words.line}});
  }
  return list;
}

// Each with the line that the command prints for it: "fw.hex:12: text".
Json Problems(const std::string& input, const ConversionReport& report) {
  Json problems = Json::array();
  for (const ConversionReport::Problem& problem : report.problems)
    problems.push_back(
        {{"line", problem.line},
         {"text", problem.text},
         {"message", input + ':' + std::to_string(problem.line) + ": " + problem.text}});
  return problems;
}

// The names of the inputs: as the messages show them, and as given, as the
// object's names are ("-" for standard input).
struct InputNamesOf {
  std::vector<std::string> shown;
  std::vector<std::string> given;
};

InputNamesOf NamesOf(const Command& command) {
  // Both lists must follow the order of command.inputs, since AddInputs and ReadInputs pick names
  // by the index of the input's report.
  InputNamesOf names{InputNames(command), {}};
  for (const std::filesystem::path& input : command.inputs) names.given.push_back(ShownName(input));
  return names;
}

// The entries of each input, each with the input's name added; an overlap
// names the earlier input too.
void AddInputs(const InputNamesOf& names, const MergeReport& merge, Json& warnings, Json& problems,
               bool strict) {
  for (std::size_t index = 0; index < merge.inputs.size(); ++index) {
    const ConversionReport& report = merge.inputs[index];
    for (const ConversionWarning& warning : report.outcome.warnings) {
      // Under --strict the warnings stay out of the list, but the problems below are still added.
      if (strict) break;
      // Warnings returns an array, here with one entry, which is taken out so that the input names
      // can be added to it.
      Json entry = Warnings({warning}, names.shown)[0];
      entry["input"] = names.given[index];
      // The earlier name is looked up before IfUsed decides, so earlierInput has to be a valid
      // index for every kind of warning.
      entry["earlier_input"] = IfUsed(warning.kind == ConversionWarning::Kind::kInputsOverlap,
                                      names.given[static_cast<std::size_t>(warning.earlierInput)]);
      warnings.push_back(entry);
    }
    // Each problem is copied so that it can be given its input's name, as the shared list no
    // longer shows which input it came from.
    for (Json problem : Problems(names.shown[index], report)) {
      problem["input"] = names.given[index];
      problems.push_back(problem);
    }
  }
}

// info's object: what the file holds, as hex_file or image_file.
Json InfoObject(const Command& command) {
  // Only one of hex_file and image_file is filled later; the other stays null.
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
      object_(command.name == "info" ? InfoObject(command) : ConversionObject(command)) {
  // With several inputs, the list is there from the start with null summaries, so that a failure
  // before ReadInputs still names each input.
  if (command.inputs.size() > 1) {
    Json inputs = Json::array();
    for (const std::string& name : NamesOf(command_).given)
      inputs.push_back({{"input", name}, {"summary", nullptr}, {"problem_count", 0}});
    object_["inputs"] = inputs;
  }
  if (command.name == "verify") object_["verification"] = nullptr;
}

void JsonReport::Read(const ConversionReport& report) {
  object_["summary"] = Summary(report);
  // Under --strict the list is emptied, while the summary and the problems are reported as usual.
  object_["warnings"] =
      Warnings(command_.strict ? std::vector<ConversionWarning>{} : report.outcome.warnings);
  object_["problems"] = Problems(Input(), report);
  // The count comes from the report itself and not from the length of the list.
  object_["problem_count"] = report.problemCount;
}

// What Read stored stays in the object, and image remains null because nothing was written.
void JsonReport::Refused(const ConversionReport&) { object_["result"] = "refused"; }

void JsonReport::Converted(const ConversionReport& report) {
  // The sums are passed by position: length, then the CRC of the file, then that of the image.
  // Swapping the two CRCs would still compile.
  SetWritten({report.imageLength, report.imageFileCrc32, report.imageCrc32});
}

void JsonReport::Decoded(const ImageFileSums& sums) { SetWritten(sums); }

void JsonReport::Failed(const Failure& failure) {
  // This replaces any result set earlier. A failure that names no file is reported against the
  // command's input. The path and text are copied into the object, so nothing in it points into
  // the exception afterwards.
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

std::string JsonReport::Input() const {
  // This name goes into the messages of problems; the object's own "input" keeps "-" for standard
  // input.
  return IsStandardStream(command_.input) ? kStandardInputName : ShownName(command_.input);
}

void JsonReport::Verified(const ImageVerification& verification) {
  object_["result"] = verification.equal ? "equal" : "different";
  // Address 0 can be a real first difference, so the absence of one is shown as null and not as 0.
  const std::optional<std::uint32_t>& first = verification.firstDifference;
  object_["verification"] = {
      {"equal", verification.equal},
      {"other_form", verification.otherForm},
      {"header_matches", verification.headerMatches},
      {"image_length", verification.imageLength},
      {"file_image_length", verification.fileImageLength},
      {"first_difference", first ? Json(*first) : Json(nullptr)},
      {"first_difference_hex", first ? Json(ProgramAddressText(*first)) : Json(nullptr)},
  };
}

// The summaries each under its input; the warnings and the problems of all
// in the object's own lists, in the order of the inputs.
void JsonReport::ReadInputs(const MergeReport& merge) {
  const InputNamesOf names = NamesOf(command_);
  Json inputs = Json::array();
  for (std::size_t index = 0; index < merge.inputs.size(); ++index)
    inputs.push_back({{"input", names.given[index]},
                      {"summary", Summary(merge.inputs[index])},
                      {"problem_count", merge.inputs[index].problemCount}});
  // This replaces the list with null summaries from the constructor. The object's top-level
  // summary stays null, as each input has its own.
  object_["inputs"] = inputs;
  Json warnings = Json::array();
  Json problems = Json::array();
  AddInputs(names, merge, warnings, problems, command_.strict);
  object_["warnings"] = warnings;
  object_["problems"] = problems;
  // Here the count is the total over the merge; each input's own count is in its entry under
  // inputs.
  object_["problem_count"] = merge.problemCount;
}

void JsonReport::RefusedInputs(const MergeReport&) { object_["result"] = "refused"; }

void JsonReport::ConvertedInputs(const MergeReport& merge) { SetWritten(merge.image); }

std::string JsonReport::Text() const {
  // Indents by two spaces and leaves characters outside ASCII as UTF-8. With the replace handler,
  // bytes that are not valid UTF-8 become U+FFFD; the default handler would throw and the whole
  // report would be lost.
  return object_.dump(2, ' ', false, Json::error_handler_t::replace);
}

void JsonReport::Informed(const FileInfo& info) {
  if (const auto* hex = std::get_if<HexFileInfo>(&info)) {
    // The result is the name of the key that holds the findings, so a reader can use it to find
    // them.
    object_["result"] = "hex_file";
    object_["hex_file"] = HexFileJson(*hex);
    object_["warnings"] = Warnings(hex->report.outcome.warnings);
  } else {
    object_["result"] = "image_file";
    object_["image_file"] = ImageFileJson(std::get<ImageFileInfo>(info));
  }
}

}  // namespace quarvell
