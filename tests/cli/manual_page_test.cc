/*
 * Checks that the program's help, its roff manual page, its Markdown manual and the Windows
 * read-me agree with one another. The help is taken from an in-process call, the other texts from
 * files whose paths are macros. Regular expressions and plain searches cut out the parts to
 * compare, and wording is reduced to a common form first, so that markup alone makes no
 * difference. The help is the reference for the page's entries and for exit status 1, the manual
 * for the read-me's lines.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli.h"
#include "test_files.h"

namespace quarvell {
namespace {

std::string HelpText() {
  std::ostringstream out, err;
  EXPECT_EQ(RunCli({"--help"}, out, err), kExitDone);
  return out.str();
}

// The page's source with roff's escaped hyphens as plain ones.
std::string ManualPage() {
  const std::string source = testing::ReadFile(QUARVELL_MANUAL_PAGE);
  // The help writes plain hyphens, so \-\-strict in the page has to become --strict before the two
  // can be compared.
  return std::regex_replace(source, std::regex(R"(\\-)"), "-");
}

// Keeps the first capture group of each match, so pattern must have one. Repeated matches fall
// together in the set.
std::set<std::string> Matches(const std::string& text, const std::string& pattern) {
  std::set<std::string> found;
  const std::regex expression(pattern);
  for (auto match = std::sregex_iterator(text.begin(), text.end(), expression);
       match != std::sregex_iterator(); ++match)
    found.insert((*match)[1]);
  return found;
}

// The words that head the entries (the line after each .TP) of one section.
std::set<std::string> EntriesOf(const std::string& page, const std::string& section) {
  const std::size_t start = page.find("\n.SH " + section + '\n');
  if (start == std::string::npos) return {};
  // Searching from start + 1 passes over the section's own heading. For the last section end is
  // npos, and substr then runs to the end of the page.
  const std::size_t end = page.find("\n.SH ", start + 1);
  const std::string body = page.substr(start, end - start);
  std::set<std::string> words;
  for (const std::string& line : Matches(body, R"(\n\.TP\n\.[A-Z]+ ([^\n]*))")) {
    // One heading line can name several forms: "-o, --output" gives the words -o and --output.
    std::istringstream tokens(std::regex_replace(line, std::regex(R"([",;])"), " "));
    for (std::string word; tokens >> word;) words.insert(word);
  }
  return words;
}

TEST(ManualPageTest, HasAnEntryForEachCommandOptionAndExitStatusOfTheHelp) {
  const std::string help = HelpText();
  const std::string page = ManualPage();
  const std::set<std::string> commands = Matches(help, R"(quarvell-cli ([a-z]+))");
  const std::set<std::string> options = Matches(help, R"((--[a-z]+))");
  const std::set<std::string> statuses =
      Matches(help.substr(help.find("Exit status:")), R"((\d+) [a-z])");
  // With an empty set the loops below would pass without comparing anything.
  ASSERT_FALSE(commands.empty());
  ASSERT_FALSE(options.empty());
  ASSERT_FALSE(statuses.empty());

  const std::set<std::string> commandEntries = EntriesOf(page, "COMMANDS");
  for (const std::string& command : commands) EXPECT_TRUE(commandEntries.count(command)) << command;
  const std::set<std::string> optionEntries = EntriesOf(page, "OPTIONS");
  for (const std::string& option : options) EXPECT_TRUE(optionEntries.count(option)) << option;
  // The section name is matched literally, so the quotes that roff needs around a heading with a
  // blank belong to it.
  const std::set<std::string> statusEntries = EntriesOf(page, "\"EXIT STATUS\"");
  for (const std::string& status : statuses) EXPECT_TRUE(statusEntries.count(status)) << status;
}

// Text as a reader sees it: roff's font requests and Markdown's code quotes
// gone, white space single, a leading capital and a closing full stop off.
std::string Plain(std::string text) {
  // Goes first, as it needs the line breaks that the white space step removes: a line ".BR convert
  // ," becomes " convert,".
  text = std::regex_replace(text, std::regex(R"(\n\.[BIR]+ ([^ \n]+) ?([^ \n]*))"), " $1$2");
  text = std::regex_replace(text, std::regex("`"), "");
  text = std::regex_replace(text, std::regex(R"(\s+)"), " ");
  text = std::regex_replace(text, std::regex(R"(^ | ?\.? ?$)"), "");
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

std::string Between(const std::string& text, const std::string& start, const std::string& end) {
  const std::size_t from = text.find(start);
  if (from == std::string::npos) return "";
  const std::size_t begin = from + start.size();
  // Without an end marker the rest of the text is returned.
  return text.substr(begin, text.find(end, begin) - begin);
}

TEST(ManualPageTest, ExitStatusOneSaysTheSameAsTheHelpAndTheManual) {
  const std::string help = Plain(Between(HelpText(), "\n  1 ", "\n  2 "));
  // Between gives an empty string for a missing start, and three empty texts would compare equal
  // below.
  EXPECT_NE(help.find("file error"), std::string::npos) << help;
  EXPECT_EQ(Plain(Between(ManualPage(), "\n.B 1\n", "\n.TP")), help);
  EXPECT_EQ(Plain(Between(testing::ReadFile(QUARVELL_MANUAL), "\n| 1 | ", " |\n")), help);
}

// The lines of text that hold what, without the blanks that start them.
std::vector<std::string> LinesHolding(const std::string& text, const std::string& what) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.find(what) == std::string::npos) continue;
    lines.push_back(line.substr(line.find_first_not_of(' ')));
  }
  return lines;
}

// A line to copy into MPLAB X is copied whole: nothing else shares its line.
TEST(ManualPageTest, TheZipsReadMeGivesTheManualsMplabXLineWhole) {
  const std::vector<std::string> manual =
      LinesHolding(testing::ReadFile(QUARVELL_MANUAL), "${ImagePath}");
  const std::vector<std::string> readMe =
      LinesHolding(testing::ReadFile(QUARVELL_WINDOWS_README), "${ImagePath}");
  // Only the read-me's lines are looked up, so the manual may hold more of them.
  ASSERT_FALSE(readMe.empty());
  for (const std::string& line : readMe)
    EXPECT_TRUE(std::ranges::find(manual, line) != manual.end()) << "not the manual's: " << line;
}

}  // namespace
}  // namespace quarvell
