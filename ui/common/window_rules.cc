#include "window_rules.h"

#include <algorithm>
#include <new>
#include <string>

#include "quarvell/warning_words.h"

namespace quarvell::window {

std::u16string ProposedOutputName(std::u16string_view inputName) {
  const std::size_t kept = inputName.size() - std::min<std::size_t>(inputName.size(), 3);
  std::u16string proposal(inputName.substr(0, kept));
  proposal.append(u"bin");
  return proposal;
}

std::u16string TitleFromProgramFile(std::u16string_view programFile, LowerCase lowerCase) {
  std::u16string_view name = programFile;
  if (const std::size_t slash = name.find_last_of(u"/\\"); slash != std::u16string_view::npos)
    name.remove_prefix(slash + 1);
  name = name.substr(0, name.find(u'.'));
  if (name.empty()) return {};
  std::u16string title(name.substr(0, 1));
  title.append(lowerCase(name.substr(1)));
  return title;
}

std::u16string FileToConvert(std::span<const std::u16string> names, IsFolder isFolder) {
  if (names.size() != 1 || isFolder(names.front())) return {};
  return names.front();
}

StartingFile FileOfArguments(std::span<const std::u16string> names) {
  if (names.size() > 1)
    return {{},
            "Started on " + std::to_string(names.size()) +
                " files, the window converts none: it takes one file at a time. Start it on "
                "each, or drop them onto it one by one"};
  if (names.size() == 1 && names.front().empty())
    return {{}, "The name of the file to convert is empty"};
  if (names.empty()) return {};
  return {names.front(), {}};
}

std::string ErrorBoxText(const std::exception& error) {
  if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) return "Out of memory.";
  return std::string(error.what()) + '.';
}

std::u16string ConversionWarnings(const ConversionOutcome& outcome) {
  std::string text;
  for (const ConversionWarning& warning : outcome.warnings) {
    if (!text.empty()) text += "\n\n";
    text += WordsOf(warning).paragraph;
  }
  // The texts are ASCII.
  return {text.begin(), text.end()};
}

}  // namespace quarvell::window
