#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

// The tests that run a program with standard output a pipe that nobody
// reads any more, as when the reader of a pipeline stops early.

namespace quarvell::testing {

// Runs line in sh with standard output a pipe whose reader has gone, and
// SIGPIPE as the default or ignored (as some build tools start their
// steps); the status that waitpid gives.
inline int StatusWithClosedPipe(const std::string& line, bool ignoreSigpipe) {
  int ends[2];
  if (::pipe(ends) != 0) return -1;
  ::close(ends[0]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, ends[1]);
  // The default set for the child whatever this process does with it; a
  // shell cannot undo an ignored signal that it inherits.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t pipeSignal;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &pipeSignal);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  const std::string shell = (ignoreSigpipe ? "trap '' PIPE; " : "") + line;
  const char* argv[] = {"sh", "-c", shell.c_str(), nullptr};
  pid_t child = 0;
  const int spawned =
      ::posix_spawnp(&child, "sh", &actions, &attributes, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(ends[1]);
  int status = -1;
  if (spawned != 0 || ::waitpid(child, &status, 0) != child) return -1;
  return status;
}

}  // namespace quarvell::testing
