#include <array>
#include <memory>

#include "file_layer.h"
#include "file_seams.h"

namespace quarvell {

bool IsStandardStreamName(const std::filesystem::path& path) {
  return path == kStandardInputName || path == kStandardOutputName;
}

void CheckReadable(const std::filesystem::path& path) { InputFile input(path, kNoSeams); }

bool LeadsToStandardOutput(const std::filesystem::path& path) {
  return LeadsToStandardOutput(path, kNoSeams);
}

std::unique_ptr<InputFile> OpenInput(const FileOrStream& name, const FileSeams& seams) {
  if (const auto* path = std::get_if<std::filesystem::path>(&name))
    return std::make_unique<InputFile>(*path, seams);
  return std::make_unique<InputFile>(StandardStream{}, seams);
}

std::unique_ptr<OutputFile> CreateOutput(const FileOrStream& name, const InputFile& input) {
  return CreateOutput(name, std::array{&input});
}

std::unique_ptr<OutputFile> CreateOutput(const FileOrStream& name,
                                         std::span<const InputFile* const> inputs) {
  if (const auto* path = std::get_if<std::filesystem::path>(&name))
    return std::make_unique<OutputFile>(*path, inputs);
  return std::make_unique<OutputFile>(StandardStream{}, inputs);
}

}  // namespace quarvell
