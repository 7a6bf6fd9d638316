#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace quarvell::bench {

using Command = std::vector<std::string>;

struct CommandCost {
  double seconds = 0;  // wall-clock time from start to exit
  double cpuSeconds = 0;  // user and system time
  long peakRssKiB = 0;
};

// Runs command[0] (looked up in PATH) with its standard output and error discarded,
// waits for it and returns its cost. Throws when it cannot be run or does not
// exit with status 0 or alsoAccepted. The child's peak memory includes this process's
// anonymous memory at the time of the fork, so callers keep that small.
CommandCost RunCommand(const Command& command, int alsoAccepted = 0);

struct Timing {
  double medianSeconds = 0;
  double minSeconds = 0;
  double medianCpuSeconds = 0;
  long peakRssKiB = 0;  // the highest of all runs
};

// Runs each command once to warm the caches, then all of them in turn,
// `repetitions` times, so that they all meet the same load of the machine.
// Returns one timing per command, in order. An exit status of alsoAccepted
// counts as a run too.
std::vector<Timing> MeasureInTurn(const std::vector<Command>& commands, std::size_t repetitions,
                                  int alsoAccepted = 0);

}  // namespace quarvell::bench
