#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "quarvell/file.h"
#include "quarvell/io_error.h"

// The standard streams as a conversion's input and output, beside the file
// layer's named files.

namespace quarvell {
namespace {

// A descriptor of our own on the stream, closed on exec as the files are.
int Duplicate(int stream, const std::filesystem::path& name) {
  const int fd = ::fcntl(stream, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) throw LastSystemError(name);
  return fd;
}

bool SameFile(int a, int b, const std::filesystem::path& name) {
  struct stat first {};
  struct stat second {};
  if (::fstat(a, &first) != 0 || ::fstat(b, &second) != 0) throw LastSystemError(name);
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace

InputFile::InputFile(StandardStream)
    : path_(kStandardInputName), handle_(Duplicate(STDIN_FILENO, kStandardInputName)) {}

OutputFile::OutputFile(StandardStream, const InputFile& input)
    : path_(kStandardOutputName), handle_(Duplicate(STDOUT_FILENO, kStandardOutputName)) {
  try {
    if (SameFile(static_cast<int>(handle_), static_cast<int>(input.handle_), path_))
      throw IoError::OutputIsInput(path_);
  } catch (...) {
    ::close(static_cast<int>(handle_));
    handle_ = -1;
    throw;
  }
}

}  // namespace quarvell
