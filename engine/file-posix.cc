#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "quarvell/file.h"
#include "quarvell/io_error.h"

namespace quarvell {
namespace {

bool IsFolder(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

constexpr int kUnlisted = -1;

// Maps errno onto the I/O error table by meaning; kUnlisted for the rest.
int CodeFromErrno(int error, const std::filesystem::path& path) {
  switch (error) {
    case ENOENT: {
      const std::filesystem::path folder = path.parent_path();
      return folder.empty() || IsFolder(folder) ? kFileNotFound : kInvalidFilename;
    }
    case ENOTDIR:
    case ENAMETOOLONG: return kInvalidFilename;
    case EMFILE:
    case ENFILE: return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY: return kFileAccessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kDiskFull;
    default: return kUnlisted;
  }
}

// errno values without a text of their own pass through as their number.
[[noreturn]] void ThrowLastError(const std::filesystem::path& path) {
  const int error = errno;
  const int code = CodeFromErrno(error, path);
  if (code == kUnlisted) throw IoError::Unlisted(error, path);
  throw IoError(code, path);
}

int Fd(std::intptr_t handle) { return static_cast<int>(handle); }

struct stat StatOf(int fd, const std::filesystem::path& path) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) ThrowLastError(path);
  return info;
}

void CloseUnchecked(std::intptr_t& handle) {
  if (handle >= 0) ::close(Fd(handle));
  handle = -1;
}

void CloseChecked(std::intptr_t& handle, const std::filesystem::path& path) {
  const int fd = Fd(handle);
  handle = -1;
  if (::close(fd) != 0) ThrowLastError(path);
}

}  // namespace

InputFile::InputFile(const std::filesystem::path& path) : path_(path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) ThrowLastError(path);
  handle_ = fd;
  try {
    // Opening a folder succeeds on POSIX; refuse it as other systems do.
    if (S_ISDIR(StatOf(fd, path).st_mode)) throw IoError(kFileAccessDenied, path);
  } catch (...) {
    CloseUnchecked(handle_);
    throw;
  }
}

InputFile::~InputFile() { CloseUnchecked(handle_); }

std::size_t InputFile::Read(char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t got = ::read(Fd(handle_), buffer, size);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) ThrowLastError(path_);
  }
}

void InputFile::Close() { CloseChecked(handle_, path_); }

OutputFile::OutputFile(const std::filesystem::path& path, const InputFile& input) : path_(path) {
  // Opened without truncating, so that the input named as output (directly,
  // by a hard link or by a symbolic link) is refused before it is touched.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) ThrowLastError(path);
  handle_ = fd;
  try {
    const struct stat output = StatOf(fd, path);
    const struct stat source = StatOf(Fd(input.handle_), input.path());
    if (output.st_dev == source.st_dev && output.st_ino == source.st_ino)
      throw IoError(kSharingViolation, path);
    if (S_ISREG(output.st_mode)) {
      if (::ftruncate(fd, 0) != 0) ThrowLastError(path);
      removeOnFailure_ = true;
    }
  } catch (...) {
    CloseUnchecked(handle_);
    throw;
  }
}

OutputFile::~OutputFile() {
  CloseUnchecked(handle_);
  if (!kept_ && removeOnFailure_) ::unlink(path_.c_str());
}

void OutputFile::Write(const void* data, std::size_t size) {
  const char* next = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = ::write(Fd(handle_), next, size);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) ThrowLastError(path_);
    if (written == 0) throw IoError(kDiskFull, path_);
    next += written;
    size -= static_cast<std::size_t>(written);
  }
}

void OutputFile::Close() {
  CloseChecked(handle_, path_);
  kept_ = true;
}

}  // namespace quarvell
