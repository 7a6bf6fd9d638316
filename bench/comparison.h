#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quarvell::bench {

// One row of the table: the converter against a reference command on the same
// input, with the targets the converter has to meet.
struct Comparison {
  // Plain: the converter itself without options; EarlierBuild: another
  // build of it, referenceProgram, with the same options.
  enum class Reference { LineCount, Objcopy, SrecCat, Plain, EarlierBuild };

  std::string label;
  std::filesystem::path input;
  Reference reference;
  std::optional<double> maxRatio;  // converter time / reference time; none: shown only
  bool ratioMayEqualMax;  // "within 4 x" allows equality, "faster than" does not
  long rssLimitKiB;
  std::size_t repetitions;
  std::vector<std::string> options = {};  // the converter's, before the input
  std::filesystem::path referenceProgram = {};  // for EarlierBuild
};

// Runs every comparison with outputs in workFolder, prints the table and
// returns whether every target holds.
bool RunComparisons(const std::vector<Comparison>& comparisons,
                    const std::filesystem::path& workFolder);

}  // namespace quarvell::bench
