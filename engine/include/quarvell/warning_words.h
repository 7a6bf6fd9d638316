#pragma once

#include <string>

#include "quarvell/report.h"

namespace quarvell {

// The fields of a ConversionWarning that a kind uses; --json gives the
// others as null.
struct WarningFields {
  bool count = false;
  bool total = false;
  bool firstLine = false;
  bool firstAddress = false;
  bool earlierLine = false;
};

// All that the fronts say of one warning, worded here once for every front,
// so that a new kind is one function in warning_words.cc. The engine gives
// the words; the fronts print or show them.
struct WarningWords {
  const char* name;  // the kind's name in --json: "corrupt_records"
  WarningFields fields;
  std::string line;  // the command line's, after "INPUT: warning: "
  std::string paragraph;  // the windows' and the page's, whole sentences
};

WarningWords WordsOf(const ConversionWarning& warning);

}  // namespace quarvell
