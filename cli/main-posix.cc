#include <fcntl.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <vector>

#include "cli.h"
#include "names.h"

namespace {

// A standard stream that the caller closed keeps its number, held by a
// descriptor that refuses the stream's use: otherwise the next file opened
// would take the number, and the image for standard output would go into the
// input. Each open takes the lowest free number, the one missing. Standard
// output's holder is the root folder, read-only: its other names
// (/dev/stdout) lead there, are taken for standard output and fail as "-"
// does, and /dev/null stays a file to write.
void HoldClosedStandardStreams() {
  struct Holder {
    const char* file;
    int flags;
  };
  constexpr std::array kRefusing{Holder{"/dev/null", O_WRONLY}, Holder{"/", O_RDONLY | O_DIRECTORY},
                                 Holder{"/dev/null", O_RDONLY}};
  for (int fd = 0; fd < static_cast<int>(kRefusing.size()); ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    const Holder& holder = kRefusing[static_cast<std::size_t>(fd)];
    if (::open(holder.file, holder.flags) < 0) return;
  }
}

int Main(int argc, char** argv) {
  // A file-size limit (ulimit -f) then fails the write as a full disk does,
  // and the partial image is cleaned up, rather than the program being ended
  // in the middle of the write.
  std::signal(SIGXFSZ, SIG_IGN);
  HoldClosedStandardStreams();
  const std::vector<std::filesystem::path> args(argv + 1, argv + argc);
  const int code =
      quarvell::RunCli(args, std::cout, std::cerr, quarvell::StandardOutputIsTerminal());
  // std::cout writes through to stdout, where a failure shows at the flush.
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return code;
  std::cerr << quarvell::StandardOutputFailure();
  return quarvell::kExitIoError;
}

}  // namespace

// RunCli lets nothing escape; what could still come (the arguments' copies,
// the last message) is a message too, never an abort.
int main(int argc, char** argv) {
  try {
    return Main(argc, argv);
  } catch (...) {
    const quarvell::Failure failure = quarvell::HandledFailure();
    std::fprintf(stderr, "%s: %s.\n", quarvell::kProgram, failure.text);
    return failure.status;
  }
}
