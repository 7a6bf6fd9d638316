#include "window_rules.h"

#include <algorithm>
#include <cstdio>
#include <new>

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

std::string ErrorBoxText(const std::exception& error) {
  if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) return "Out of memory.";
  return std::string(error.what()) + '.';
}

std::vector<std::u16string> ConversionWarnings(const ConversionOutcome& outcome) {
  std::vector<std::u16string> warnings;
  if (const std::int64_t words = outcome.programWordsLeftOut; words > 0) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "The program does not fit in the image: %lld program %s left out, the first at "
                  "program address 0x%06X.",
                  static_cast<long long>(words), words == 1 ? "word was" : "words were",
                  static_cast<unsigned>(outcome.firstWordLeftOut));
    warnings.emplace_back(text, text + std::char_traits<char>::length(text));
  }
  if (outcome.dataRecordsPlaced == 0)
    warnings.emplace_back(u"The input holds no data for the image: the image is empty.");
  return warnings;
}

}  // namespace quarvell::window
