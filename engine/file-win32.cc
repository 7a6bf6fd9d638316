#include <windows.h>

#include <algorithm>

#include "quarvell/file.h"
#include "quarvell/io_error.h"

namespace quarvell {
namespace {

HANDLE Native(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

std::intptr_t Stored(HANDLE handle) { return reinterpret_cast<std::intptr_t>(handle); }

// The system's codes already mean what the I/O error table says; a full disk
// is named as a short write is.
int CodeFromLastError() {
  const DWORD error = ::GetLastError();
  if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) return kDiskFull;
  return static_cast<int>(error);
}

[[noreturn]] void ThrowLastError(const std::filesystem::path& path) { throw LastSystemError(path); }

bool SameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

// Deletes path if it names, itself and not through a link, the file whose
// identity written holds. Through a handle of its own, so that what was
// checked is what goes.
void DeleteIfStill(const std::filesystem::path& path, const BY_HANDLE_FILE_INFORMATION& written) {
  const HANDLE named =
      ::CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (named == INVALID_HANDLE_VALUE) return;
  BY_HANDLE_FILE_INFORMATION info{};
  constexpr DWORD kNotAFile = FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY;
  if (::GetFileInformationByHandle(named, &info) && (info.dwFileAttributes & kNotAFile) == 0 &&
      SameFile(info, written)) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    ::SetFileInformationByHandle(named, FileDispositionInfo, &disposition, sizeof disposition);
  }
  ::CloseHandle(named);
}

HANDLE OpenOrThrow(const std::filesystem::path& path, DWORD access, DWORD share, DWORD creation) {
  const HANDLE handle =
      ::CreateFileW(path.c_str(), access, share, nullptr, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) ThrowLastError(path);
  return handle;
}

void CloseUnchecked(std::intptr_t& handle) {
  if (Native(handle) != INVALID_HANDLE_VALUE) ::CloseHandle(Native(handle));
  handle = Stored(INVALID_HANDLE_VALUE);
}

void CloseChecked(std::intptr_t& handle, const std::filesystem::path& path) {
  const HANDLE native = Native(handle);
  handle = Stored(INVALID_HANDLE_VALUE);
  if (!::CloseHandle(native)) ThrowLastError(path);
}

DWORD ChunkSize(std::size_t size) {
  return static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
}

}  // namespace

IoError LastSystemError(const std::filesystem::path& path) { return {CodeFromLastError(), path}; }

// Others may write to the input meanwhile, but not read it.
InputFile::InputFile(const std::filesystem::path& path)
    : path_(path),
      handle_(Stored(OpenOrThrow(path, GENERIC_READ, FILE_SHARE_WRITE, OPEN_EXISTING))) {}

InputFile::~InputFile() { CloseUnchecked(handle_); }

// A pipe whose writer has closed its end reports that as an error; for the
// reader it is the end of the input.
std::size_t InputFile::Read(char* buffer, std::size_t size) {
  DWORD got = 0;
  if (::ReadFile(Native(handle_), buffer, ChunkSize(size), &got, nullptr)) return got;
  if (::GetLastError() == ERROR_BROKEN_PIPE) return 0;
  ThrowLastError(path_);
}

void InputFile::Close() { CloseChecked(handle_, path_); }

// Opened for reading too, which the input's share mode refuses: naming the
// input as the output fails with a sharing violation before the truncation.
OutputFile::OutputFile(const std::filesystem::path& path, const InputFile&)
    : path_(path),
      handle_(
          Stored(OpenOrThrow(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS))),
      regularFile_(::GetFileType(Native(handle_)) == FILE_TYPE_DISK) {}

// What was written is emptied through the handle, wherever a link led; the
// name goes only while it still is that very file. The handle is closed
// first, as its share mode lets no other handle open the file for deleting.
OutputFile::~OutputFile() {
  BY_HANDLE_FILE_INFORMATION written{};
  const bool cleanUp =
      !kept_ && regularFile_ && ::GetFileInformationByHandle(Native(handle_), &written);
  if (cleanUp) {
    FILE_END_OF_FILE_INFO empty{};
    ::SetFileInformationByHandle(Native(handle_), FileEndOfFileInfo, &empty, sizeof empty);
  }
  CloseUnchecked(handle_);
  if (cleanUp) DeleteIfStill(path_, written);
}

void OutputFile::Write(const void* data, std::size_t size) {
  const char* next = static_cast<const char*>(data);
  while (size > 0) {
    DWORD written = 0;
    if (!::WriteFile(Native(handle_), next, ChunkSize(size), &written, nullptr))
      ThrowLastError(path_);
    if (written == 0) throw IoError(kDiskFull, path_);
    next += written;
    size -= written;
  }
}

void OutputFile::Close() {
  CloseChecked(handle_, path_);
  kept_ = true;
}

}  // namespace quarvell
