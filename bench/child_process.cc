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

std::string CommandLine(const std::vector<std::string>& argv) {
  std::string line;
  for (const std::string& arg : argv) line += (line.empty() ? "" : " ") + arg;
  return line;
}

[[noreturn]] void ExecInChild(std::vector<char*>& args) {
  const int devNull = open("/dev/null", O_WRONLY);
  if (devNull < 0 || dup2(devNull, STDOUT_FILENO) < 0) _exit(126);
  execvp(args[0], args.data());
  _exit(127);
}

}  // namespace

CommandCost RunCommand(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  const auto started = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("cannot start " + CommandLine(argv));
  if (pid == 0) ExecInChild(args);

  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) throw std::runtime_error("cannot wait for " + CommandLine(argv));
  }
  const auto ended = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error(CommandLine(argv) + " failed");
  }
  return {std::chrono::duration<double>(ended - started).count(), usage.ru_maxrss};
}

CommandCost MeasureCommand(const std::vector<std::string>& argv, std::size_t repetitions) {
  RunCommand(argv);
  std::vector<double> times;
  long peakRssKiB = 0;
  for (std::size_t i = 0; i < repetitions; ++i) {
    const CommandCost cost = RunCommand(argv);
    times.push_back(cost.seconds);
    peakRssKiB = std::max(peakRssKiB, cost.peakRssKiB);
  }
  std::nth_element(times.begin(), times.begin() + static_cast<long>(times.size() / 2), times.end());
  return {times[times.size() / 2], peakRssKiB};
}

}  // namespace quarvell::bench
