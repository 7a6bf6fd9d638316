#include "merge_command.h"

#include <vector>

#include "quarvell/file.h"
#include "quarvell/merge.h"

namespace quarvell {

int ConvertInputs(const Command& command, ReportSink& sink, Checking checking, Sums sums) {
  std::vector<FileOrStream> inputs;
  for (const std::filesystem::path& input : command.inputs)
    inputs.push_back(IsStandardStream(input) ? FileOrStream(StandardStream{}) : input);
  const FileOrStream output =
      command.toStandardOutput ? FileOrStream(StandardStream{}) : command.output;
  const MergeReport merge =
      ConvertHexFiles(inputs, output, command.encode ? Encoding::kEncoded : Encoding::kPlain,
                      checking, [&](const MergeReport& read) { sink.ReadInputs(read); }, sums);
  if (command.strict && merge.problemCount > 0) {
    sink.RefusedInputs(merge);
    return kExitRefused;
  }
  sink.ConvertedInputs(merge);
  return kExitDone;
}

}  // namespace quarvell
