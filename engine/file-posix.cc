#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>

#include "file_layer.h"
#include "file_seams.h"
#include "io_codes.h"

namespace quarvell {
namespace {

bool IsFolder(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

constexpr int kUnlisted = -1;

bool FolderIsMissing(const std::filesystem::path& path) {
  const std::filesystem::path folder = path.parent_path();
  return !folder.empty() && !IsFolder(folder);
}

// Maps errno onto the I/O error table by meaning; kUnlisted for the rest.
int CodeFromErrno(int error) {
  switch (error) {
    case ENOENT: return kFileNotFound;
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

[[noreturn]] void ThrowLastError(const std::filesystem::path& path) { throw LastSystemError(path); }

int Fd(std::intptr_t handle) { return static_cast<int>(handle); }

struct stat StatOf(int fd, const std::filesystem::path& path) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) ThrowLastError(path);
  return info;
}

// Closes handle, open on path, and forgets it; false when the system
// reports a failure, which leaves it released all the same.
bool CloseFile(std::intptr_t& handle, const std::filesystem::path& path, const FileSeams& seams) {
  const std::intptr_t closing = handle;
  handle = -1;
  if (closing < 0) return true;
  if (seams.close) return seams.close(closing, path);
  return ::close(Fd(closing)) == 0;
}

int OpenForWriting(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) ThrowLastError(path);
  return fd;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// What flock says where the file system cannot lock. ENOTSUP is EOPNOTSUPP
// on Linux, another code on some other systems.
bool CannotLock(int error) {
  constexpr std::array kCannotLock{ENOLCK, EOPNOTSUPP, ENOTSUP, EINVAL};
  return std::find(kCannotLock.begin(), kCannotLock.end(), error) != kCannotLock.end();
}

// One writer at a time: a second conversion to the same file is refused as
// the share mode refuses it elsewhere. A file system that cannot lock (some
// network mounts) is written without the lock rather than not at all.
void LockForWriting(int fd, const std::filesystem::path& path) {
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0 || CannotLock(errno)) return;
  if (errno == EWOULDBLOCK) throw IoError(kSharingViolation, path);
  ThrowLastError(path);
}

// Whether path names, itself and not through a symbolic link, the file that
// fd has open.
bool NameIsFile(const std::filesystem::path& path, int fd) {
  struct stat named {};
  struct stat opened {};
  return ::lstat(path.c_str(), &named) == 0 && S_ISREG(named.st_mode) &&
         ::fstat(fd, &opened) == 0 && SameFile(named, opened);
}

// A descriptor of our own on a standard stream, closed on exec as the
// files are.
int Duplicate(int stream, const std::filesystem::path& name) {
  const int fd = ::fcntl(stream, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) ThrowLastError(name);
  return fd;
}

}  // namespace

// errno values without a text of their own pass through as their number,
// followed by the system's words, as the number alone may read as a table
// code of another meaning (EIO is 5); on a standard stream in the system's
// words alone ("Broken pipe"). An output that names a folder fails to open
// with EISDIR, also one named with a final slash ("build/") that does not
// exist, which is then what is wrong.
IoError LastSystemError(const std::filesystem::path& path) {
  const int error = errno;
  if (error == ENOENT && FolderIsMissing(path)) return IoError::NoSuchFolder(path);
  if (error == EISDIR)
    return IsFolder(path) ? IoError::IsAFolder(path) : IoError::NoSuchFolder(path);
  const int code = CodeFromErrno(error);
  if (code != kUnlisted) return {code, path};
  const std::string words = std::strerror(error);
  if (IsStandardStreamName(path)) return IoError::InSystemWords(error, path, words);
  return IoError::Unlisted(error, path, words);
}

std::filesystem::path FullPath(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::path full = std::filesystem::absolute(path, error);
  if (error) return {};
  return full;
}

// No seam: nothing here is opened.
bool LeadsToStandardOutput(const std::filesystem::path& path, const FileSeams& /*seams*/) {
  struct stat standard {};
  struct stat named {};
  return ::fstat(STDOUT_FILENO, &standard) == 0 && ::stat(path.c_str(), &named) == 0 &&
         SameFile(standard, named);
}

InputFile::InputFile(const std::filesystem::path& path, const FileSeams& seams)
    : seams_(seams), path_(path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) ThrowLastError(path);
  handle_ = fd;
  try {
    // Opening a folder succeeds on POSIX; refuse it as other systems do.
    if (S_ISDIR(StatOf(fd, path).st_mode)) throw IoError::IsAFolder(path);
  } catch (...) {
    CloseFile(handle_, path_, seams_);
    throw;
  }
}

InputFile::InputFile(StandardStream, const FileSeams& seams)
    : seams_(seams),
      path_(kStandardInputName),
      handle_(Duplicate(STDIN_FILENO, kStandardInputName)) {}

std::size_t InputFile::Read(char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t got = ::read(Fd(handle_), buffer, size);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) ThrowLastError(path_);
  }
}

bool InputFile::IsDiskFile() const noexcept {
  struct stat info {};
  return ::fstat(Fd(handle_), &info) == 0 && S_ISREG(info.st_mode);
}

std::size_t InputFile::ReadArrived(char* buffer, std::size_t size) const noexcept {
  if (!IsDiskFile()) {
    pollfd arrived{Fd(handle_), POLLIN, 0};
    int ready = 0;
    while ((ready = ::poll(&arrived, 1, 0)) < 0 && errno == EINTR) {
    }
    if (ready <= 0) return 0;
  }
  ssize_t got = 0;
  while ((got = ::read(Fd(handle_), buffer, size)) < 0 && errno == EINTR) {
  }
  return got > 0 ? static_cast<std::size_t>(got) : 0;
}

void InputFile::Close() noexcept { CloseFile(handle_, path_, seams_); }

// Opened without truncating, so that the input named as output (directly,
// by a hard link or by a symbolic link) is refused before it is touched.
OutputFile::OutputFile(const std::filesystem::path& path, std::span<const InputFile* const> inputs)
    : OutputFile(*inputs.front(), path, OpenForWriting(path)) {
  const struct stat output = StatOf(Fd(handle_), path);
  for (const InputFile* const input : inputs)
    if (SameFile(output, StatOf(Fd(input->handle_), input->path())))
      throw IoError::OutputIsInput(path);
  if (S_ISREG(output.st_mode)) {
    LockForWriting(Fd(handle_), path);
    if (::ftruncate(Fd(handle_), 0) != 0) ThrowLastError(path);
    emptyIfFailed_ = true;
    removeIfFailed_ = true;
  }
}

OutputFile::OutputFile(StandardStream, std::span<const InputFile* const> inputs)
    : OutputFile(*inputs.front(), kStandardOutputName,
                 Duplicate(STDOUT_FILENO, kStandardOutputName)) {
  const struct stat output = StatOf(Fd(handle_), path_);
  for (const InputFile* const input : inputs)
    if (SameFile(output, StatOf(Fd(input->handle_), path_))) throw IoError::OutputIsInput(path_);
}

// Cleans up through the handle, while the lock is still held: what was
// written is emptied wherever a link led, and the name goes only if it still
// is that very file, not a link to it nor a file that replaced it. No call
// removes a name only if it is a given file, so the check comes right before
// the unlink; a file put in its place in the moment between them goes, which
// only someone who may delete files in that folder anyway can do.
OutputFile::~OutputFile() {
  if (!kept_ && emptyIfFailed_) {
    const int fd = Fd(handle_);
    // Failing, it leaves the bytes, and the name still goes.
    [[maybe_unused]] const int emptied = ::ftruncate(fd, 0);
    if (removeIfFailed_ && NameIsFile(path_, fd)) ::unlink(path_.c_str());
  }
  CloseFile(handle_, path_, seams_);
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

// The close goes through a second descriptor of the same open file, which
// keeps the lock and the file: when the close reports a failed write, the
// destructor can still empty and remove what was written. The file systems
// that report late write errors (NFS, CIFS, FUSE) flush at every close of a
// descriptor, so the first close reports them and the spare's has nothing
// left to report.
void OutputFile::Close() {
  const int spare = ::fcntl(Fd(handle_), F_DUPFD_CLOEXEC, 0);
  if (spare < 0) ThrowLastError(path_);
  std::intptr_t closing = std::exchange(handle_, spare);
  if (!CloseFile(closing, path_, seams_)) ThrowLastError(path_);
  kept_ = true;
  CloseFile(handle_, path_, seams_);
}

}  // namespace quarvell
