#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace quarvell::bench {

struct CommandCost {
  double seconds = 0;  // wall-clock time from start to exit
  long peakRssKiB = 0;
};

// Runs argv[0] (looked up in PATH) with its standard output discarded, waits
// for it and returns its cost. Throws when it cannot be run or does not exit
// with status 0. The child's peak memory includes this process's anonymous
// memory at the time of the fork, so callers keep that small.
CommandCost RunCommand(const std::vector<std::string>& argv);

// Runs the command once to warm the caches, then `repetitions` times; returns
// the median time and the highest peak memory of those runs.
CommandCost MeasureCommand(const std::vector<std::string>& argv, std::size_t repetitions);

}  // namespace quarvell::bench
