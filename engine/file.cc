/*
 * Opens a conversion's input or output by the alternative its FileOrStream holds, a path or the
 * standard stream, and hands the caller ownership.
 */
#include <memory>

#include "file_layer.h"

namespace quarvell {

bool IsStandardStreamName(const std::filesystem::path& path) {
  return path == kStandardInputName || path == kStandardOutputName;
}

// The temporary opens path in its constructor and releases it at the semicolon.
void CheckReadable(const std::filesystem::path& path) { InputFile input(path); }

std::unique_ptr<InputFile> OpenInput(const FileOrStream& name) {
  if (const auto* path = std::get_if<std::filesystem::path>(&name))
    return std::make_unique<InputFile>(*path);
  return std::make_unique<InputFile>(StandardStream{});
}

std::unique_ptr<OutputFile> CreateOutput(const FileOrStream& name, const InputFile& input) {
  if (const auto* path = std::get_if<std::filesystem::path>(&name))
    return std::make_unique<OutputFile>(*path, input);
  return std::make_unique<OutputFile>(StandardStream{}, input);
}

}  // namespace quarvell
