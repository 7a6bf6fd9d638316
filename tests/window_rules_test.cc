#include "window_rules.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using quarvell::window::ErrorBoxText;
using quarvell::window::FileToConvert;
using quarvell::window::ProposedOutputName;
using quarvell::window::TitleFromProgramFile;

TEST(ProposedOutputName, CutsThreeCharactersAndAppendsBin) {
  // "fw.ihex" has 7 characters, keeps 4 and becomes "fw.ibin"; "ab" has fewer than three, so
  // nothing is kept and "bin" stands alone.
  const std::vector<std::pair<std::u16string, std::u16string>> cases = {
      {u"C:\\work\\fw.hex", u"C:\\work\\fw.bin"},
      {u"fw.ihex", u"fw.ibin"},
      {u"fw.h", u"fbin"},
      {u"ab", u"bin"},
      {u"", u"bin"},
  };
  for (const auto& [input, proposal] : cases) EXPECT_EQ(ProposedOutputName(input), proposal);
}

// Lower case for the letters A to Z, which is all these names need.
std::u16string AsciiLowerCase(std::u16string_view text) {
  std::u16string lower(text);
  for (char16_t& c : lower) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return lower;
}

TEST(TitleFromProgramFile, IsTheNameCutAtItsFirstFullStopInCapitalisedLowerCase) {
  // "D:\\a.b\\Tool" shows that the folder goes before the full stop is looked for; in the other
  // order the cut would fall inside "a.b". A name that starts with a full stop leaves an empty
  // title.
  const std::vector<std::pair<std::u16string, std::u16string>> cases = {
      {u"/usr/local/bin/Quarvell", u"Quarvell"},
      {u"C:\\Program Files\\Quarvell\\QUARVELL.EXE", u"Quarvell"},
      {u"C:/Tools/quarvell.gui.tests.exe", u"quarvell"},
      {u"D:\\a.b\\Tool", u"Tool"},
      {u"C:\\.hidden", u""},
  };
  for (const auto& [file, title] : cases)
    EXPECT_EQ(TitleFromProgramFile(file, AsciiLowerCase), title);
}

TEST(FileToConvert, IsTheOnlyNameUnlessItIsAFolders) {
  // It captures nothing, so it converts to the plain function pointer that FileToConvert takes.
  const auto isFolder = [](std::u16string_view name) { return name.ends_with(u'/'); };
  const std::vector<std::pair<std::vector<std::u16string>, std::u16string>> cases = {
      {{u"fw.hex"}, u"fw.hex"},        {{}, u""},
      {{u"a.hex", u"b.hex"}, u""},     {{u"firmware/"}, u""},
      {{u"firmware/", u"a.hex"}, u""},
  };
  for (const auto& [names, file] : cases) EXPECT_EQ(FileToConvert(names, isFolder), file);
}

TEST(ErrorBoxText, IsTheErrorsTextWithAFullStopAndOutOfMemoryForBadAlloc) {
  EXPECT_EQ(ErrorBoxText(std::runtime_error("Disk full")), "Disk full.");
  EXPECT_EQ(ErrorBoxText(std::bad_alloc()), "Out of memory.");
}

}  // namespace
