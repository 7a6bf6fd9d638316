#include "quarvell/warning_words.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace quarvell {
namespace {

using Kind = ConversionWarning::Kind;

// The texts themselves are compared whole where each front shows them
// (tests/cli, tests/ui/common); here, what holds for every kind.

std::vector<Kind> EveryKind() {
  std::vector<Kind> kinds;
  for (int kind = 0; kind <= static_cast<int>(Kind::kNoProgramWord); ++kind)
    kinds.push_back(static_cast<Kind>(kind));
  return kinds;
}

TEST(WarningWords, GiveEachKindANameOfItsOwnALineAndAParagraph) {
  std::set<std::string> names;
  for (const Kind kind : EveryKind()) {
    const WarningWords words = WordsOf({.kind = kind, .count = 2, .total = 3, .firstLine = 4});
    SCOPED_TRACE(words.name);
    EXPECT_TRUE(std::regex_match(words.name, std::regex("[a-z0-9]+(_[a-z0-9]+)*")));
    EXPECT_TRUE(names.insert(words.name).second) << "named twice";
    // The line follows "INPUT: warning: "; the paragraph stands alone in a box.
    EXPECT_TRUE(std::regex_match(words.line, std::regex("[a-z0-9].*[^.]")));
    EXPECT_TRUE(std::regex_match(words.paragraph, std::regex("[A-Z0-9].*[.?]")));
  }
}

// What the words say of a warning --json gives too: no field that --json
// leaves null is in either text. (Not every field given is worded: the
// left-out words' first line is for a program, not for a reader.) The values
// are told apart from any other number in the texts.
TEST(WarningWords, SayNoFieldThatJsonLeavesNull) {
  struct Shown {
    const char* field;
    bool WarningFields::*used;
    std::regex value;
  };
  const std::vector<Shown> shown = {
      {"count", &WarningFields::count, std::regex(R"(\b7\b)")},
      {"total", &WarningFields::total, std::regex(R"(\b11\b)")},
      {"first line", &WarningFields::firstLine, std::regex(R"(\bline 13\b)")},
      {"first address", &WarningFields::firstAddress, std::regex(R"(\b0x001234\b)")},
      {"earlier line", &WarningFields::earlierLine, std::regex(R"(\bline 5\b)")},
  };
  for (const Kind kind : EveryKind()) {
    const WarningWords words = WordsOf({.kind = kind,
                                        .count = 7,
                                        .total = 11,
                                        .firstLine = 13,
                                        .firstAddress = 0x1234,
                                        .earlierLine = 5,
                                        .causes = ConversionWarning::kWrongChecksum});
    SCOPED_TRACE(words.name);
    for (const auto& [field, used, value] : shown) {
      if (words.fields.*used) continue;
      EXPECT_FALSE(std::regex_search(words.line, value)) << field << " in " << words.line;
      EXPECT_FALSE(std::regex_search(words.paragraph, value)) << field << " in " << words.paragraph;
    }
  }
}

// The inputs that overlap are named as the front shows them, or counted.
TEST(WarningWords, NameTheInputsThatOverlap) {
  const ConversionWarning warning = {.kind = Kind::kInputsOverlap,
                                     .count = 2,
                                     .firstLine = 7,
                                     .firstAddress = 0x10,
                                     .earlierLine = 3,
                                     .input = 2,
                                     .earlierInput = 0};
  const std::vector<std::string> names = {"boot.hex", "lib.hex", "app.hex"};
  const std::pair<std::span<const std::string>, const char*> cases[] = {
      {names,
       "2 program words written by boot.hex at line 3 and again by app.hex at line 7, the first "
       "at program address 0x000010: the image holds the later words"},
      {{},
       "2 program words written by input 1 at line 3 and again by input 3 at line 7, the first "
       "at program address 0x000010: the image holds the later words"},
  };
  for (const auto& [given, line] : cases) EXPECT_EQ(WordsOf(warning, given).line, line);
}

}  // namespace
}  // namespace quarvell
