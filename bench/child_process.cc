/*
 * Starts outside programs one at a time and turns what the kernel reports about each finished
 * child into times and peak memory. RunCommand forks, lets ExecInChild replace the child with the
 * program, and waits for it. MeasureInTurn repeats that in rounds over the whole list and
 * condenses each command's costs into one Timing. Since every run is waited for before the next
 * starts, the measured commands never overlap.
 */
#include "child_process.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace quarvell::bench {
namespace {

std::string CommandLine(const Command& command) {
  std::string line;
  for (const std::string& arg : command) line += (line.empty() ? "" : " ") + arg;
  return line;
}

double Seconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

// Sorts its own copy, so the caller's order stays. An even count gives the upper middle value: 1,
// 2, 3, 4 yields 3. values must not be empty.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Leaves through _exit, so stdio buffers copied from the parent are not flushed a second time.
[[noreturn]] void ExecInChild(std::vector<char*>& args) {
  const int devNull = open("/dev/null", O_WRONLY);
  // The converter's warnings and problems too: a file of the table's warns
  // on every run, and writing them out is no part of what is measured.
  if (devNull < 0 || dup2(devNull, STDOUT_FILENO) < 0 || dup2(devNull, STDERR_FILENO) < 0)
    _exit(126);
  execvp(args[0], args.data());
  _exit(127);
}

}  // namespace

CommandCost RunCommand(const Command& command, int alsoAccepted) {
  std::vector<char*> args;
  // Borrows the strings of command, which outlive the exec; building the list before the fork
  // spares the child any allocation.
  for (const std::string& arg : command) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  const auto started = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("cannot start " + CommandLine(command));
  if (pid == 0) ExecInChild(args);

  int status = 0;
  rusage usage{};
  // wait4 reports the usage of this one child, not a sum over all children so far. A signal may
  // interrupt the wait, which then starts again.
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) throw std::runtime_error("cannot wait for " + CommandLine(command));
  }
  const auto ended = std::chrono::steady_clock::now();
  // A child killed by a signal has no exit status and counts as failed.
  if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != alsoAccepted)) {
    throw std::runtime_error(CommandLine(command) + " failed");
  }
  return {std::chrono::duration<double>(ended - started).count(),
          Seconds(usage.ru_utime) + Seconds(usage.ru_stime), usage.ru_maxrss};
}

std::vector<Timing> MeasureInTurn(const std::vector<Command>& commands, std::size_t repetitions,
                                  int alsoAccepted) {
  for (const Command& command : commands) RunCommand(command, alsoAccepted);
  std::vector<std::vector<CommandCost>> costs(commands.size());
  for (std::size_t run = 0; run < repetitions; ++run) {
    for (std::size_t i = 0; i < commands.size(); ++i)
      costs[i].push_back(RunCommand(commands[i], alsoAccepted));
  }
  std::vector<Timing> timings;
  for (const std::vector<CommandCost>& runs : costs) {
    std::vector<double> seconds, cpuSeconds;
    Timing timing;
    for (const CommandCost& cost : runs) {
      seconds.push_back(cost.seconds);
      cpuSeconds.push_back(cost.cpuSeconds);
      timing.peakRssKiB = std::max(timing.peakRssKiB, cost.peakRssKiB);
    }
    timing.medianSeconds = Median(seconds);
    timing.minSeconds = *std::min_element(seconds.begin(), seconds.end());
    timing.medianCpuSeconds = Median(cpuSeconds);
    timings.push_back(timing);
  }
  return timings;
}

}  // namespace quarvell::bench
