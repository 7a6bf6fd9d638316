#include "merge_command.h"

#include <string>
#include <vector>

#include "names.h"
#include "quarvell/file.h"
#include "quarvell/merge.h"

namespace quarvell {

std::vector<std::string> InputNames(const Command& command) {
  std::vector<std::string> names;
  for (const std::filesystem::path& input : command.inputs)
    names.push_back(IsStandardStream(input) ? kStandardInputName : ShownName(input));
  return names;
}

int ConvertInputs(const Command& command, ReportSink& sink, Checking checking, Sums sums) {
  std::vector<FileOrStream> inputs;
  for (const std::filesystem::path& input : command.inputs)
    inputs.push_back(IsStandardStream(input) ? FileOrStream(StandardStream{}) : input);
  const FileOrStream output =
      command.toStandardOutput ? FileOrStream(StandardStream{}) : command.output;
  const std::vector<std::string> names = InputNames(command);
  const MergeReport merge = ConvertHexFiles(
      inputs, output, command.encode ? Encoding::kEncoded : Encoding::kPlain, checking,
      [&](const MergeReport& read) { sink.ReadInputs(read); }, sums, names);
  if (command.strict && merge.problemCount > 0) {
    sink.RefusedInputs(merge);
    return kExitRefused;
  }
  sink.ConvertedInputs(merge);
  return kExitDone;
}

}  // namespace quarvell
