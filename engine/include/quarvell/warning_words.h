#pragma once

#include <cstdint>
#include <span>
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

// An input of several as every message names it: by its name in names, the
// inputs' names as the front shows them, or else counted from 1 as they are
// given, "input 2" for input 1.
std::string InputName(std::span<const std::string> names, std::int64_t input);

// inputNames: of a conversion of several inputs, their names as the front
// shows them, in the order given, for the warning that two of them write the
// same words; without them the inputs are counted: "input 1".
WarningWords WordsOf(const ConversionWarning& warning,
                     std::span<const std::string> inputNames = {});

}  // namespace quarvell
