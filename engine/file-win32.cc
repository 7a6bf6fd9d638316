#include <windows.h>

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "file_layer.h"
#include "file_seams.h"
#include "io_codes.h"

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

bool StartsWith(const std::wstring& text, std::wstring_view start) {
  return std::wstring_view(text).substr(0, start.size()) == start;
}

// The name to give the system for path: absolute and with the \\?\ prefix
// (\\?\UNC\ for a network name), which lifts the 260-character limit whatever
// the system's setting. The prefix also turns off the system's own parsing of
// the name, so the name is made absolute first. Device and pipe names (\\.\),
// names that already have the prefix and names the system cannot resolve go
// as they are.
std::wstring LongName(const std::filesystem::path& path) {
  std::wstring name = path.native();
  if (!StartsWith(name, LR"(\\?\)") && !StartsWith(name, LR"(\\.\)")) {
    const std::wstring full = FullPath(path).native();
    if (StartsWith(full, LR"(\\?\)") || StartsWith(full, LR"(\\.\)")) {
      name = full;
    } else if (StartsWith(full, LR"(\\)")) {
      name = LR"(\\?\UNC\)" + full.substr(2);
    } else if (!full.empty()) {
      name = LR"(\\?\)" + full;
    }
  }
  return name;
}

// The name given to the system to open path.
std::wstring SystemName(const std::filesystem::path& path, const FileSeams& seams) {
  std::wstring name = LongName(path);
  if (seams.systemName) seams.systemName(name);
  return name;
}

bool IsFolder(const std::filesystem::path& path) {
  const DWORD attributes = ::GetFileAttributesW(LongName(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool EndsInSeparator(const std::filesystem::path& path) {
  const std::wstring& name = path.native();
  return !name.empty() && (name.back() == L'\\' || name.back() == L'/');
}

HANDLE OpenName(const std::wstring& name, DWORD access, DWORD share, DWORD creation,
                DWORD flags = FILE_ATTRIBUTE_NORMAL) {
  return ::CreateFileW(name.c_str(), access, share, nullptr, creation, flags, nullptr);
}

// A virus scanner, the search indexer or a sync client may read a freshly
// written hex file for a while, which the input's share mode refuses. Such a
// hold is waited out, each wait twice the one before, for up to about two
// seconds in all (1.55 s); a longer one, or a second conversion of the same
// input, still fails with the sharing violation.
constexpr int kSharingRetries = 5;
constexpr DWORD kFirstSharingWait = 50;

void WaitForRetry(int retry, const FileSeams& seams) {
  const DWORD milliseconds = kFirstSharingWait << (retry - 1);
  if (seams.sharingWait) {
    seams.sharingWait(retry, milliseconds);
  } else {
    ::Sleep(milliseconds);
  }
}

HANDLE OpenInputHandle(const std::filesystem::path& path, const FileSeams& seams) {
  const std::wstring name = SystemName(path, seams);
  for (int retry = 1;; ++retry) {
    const HANDLE handle = OpenName(name, GENERIC_READ, FILE_SHARE_WRITE, OPEN_EXISTING);
    if (handle != INVALID_HANDLE_VALUE) return handle;
    if (::GetLastError() != ERROR_SHARING_VIOLATION || retry > kSharingRetries)
      ThrowLastError(path);
    WaitForRetry(retry, seams);
  }
}

// A file's identity: its volume's serial number and its id on that volume.
// A volume of 0 is one that the system did not tell.
struct FileIdentity {
  ULONGLONG volume = 0;
  FILE_ID_128 id{};
};

// Refused by the seam, as the system refuses it, when the seam says so.
bool RefusedBy(const std::function<unsigned long(std::intptr_t)>& seam, HANDLE handle) {
  if (!seam) return false;
  const unsigned long refused = seam(Stored(handle));
  if (refused != 0) ::SetLastError(refused);
  return refused != 0;
}

// The identity that the system gives a handle with the right to read its
// attributes.
bool ReadIdentity(HANDLE handle, FileIdentity& identity, const FileSeams& seams) {
  if (RefusedBy(seams.identity, handle)) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle, &info)) return false;
  const ULONGLONG index = static_cast<ULONGLONG>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
  identity.volume = info.dwVolumeSerialNumber;
  std::memcpy(identity.id.Identifier, &index, sizeof index);
  return true;
}

// The file id that the system keeps for each file. Wine gives it, without
// the volume, for a handle that it made of a Unix shell's redirection, whose
// identity it cannot give ("I/O error 6").
bool ReadFileId(HANDLE handle, FileIdentity& identity, const FileSeams& seams) {
  if (RefusedBy(seams.fileId, handle)) return false;
  FILE_ID_INFO info{};
  if (!::GetFileInformationByHandleEx(handle, FileIdInfo, &info, sizeof info)) return false;
  identity.volume = info.VolumeSerialNumber;
  identity.id = info.FileId;
  return true;
}

// Two volumes that are both known must be the same one; the ids, always.
bool SameFile(const FileIdentity& a, const FileIdentity& b) {
  const bool otherVolume = a.volume != 0 && b.volume != 0 && a.volume != b.volume;
  return !otherVolume && std::memcmp(a.id.Identifier, b.id.Identifier, sizeof a.id) == 0;
}

// Tells in same whether handles a and b have one file open: by both
// identities, or where one cannot be read, by both file ids, each pair read
// the same way. False, with the system's first error, when neither tells.
bool CompareFiles(HANDLE a, HANDLE b, bool& same, const FileSeams& seams) {
  FileIdentity first;
  FileIdentity second;
  if (ReadIdentity(a, first, seams) && ReadIdentity(b, second, seams)) {
    same = SameFile(first, second);
    return true;
  }
  const DWORD error = ::GetLastError();
  if (ReadFileId(a, first, seams) && ReadFileId(b, second, seams)) {
    same = SameFile(first, second);
    return true;
  }
  ::SetLastError(error);
  return false;
}

bool IsSameFile(HANDLE a, HANDLE b, const FileSeams& seams) {
  bool same = false;
  return CompareFiles(a, b, same, seams) && same;
}

// Opens name to read its attributes, also a folder's; following a link
// unless told otherwise.
HANDLE OpenForAttributes(const std::wstring& name, DWORD flags = 0) {
  return OpenName(name, FILE_READ_ATTRIBUTES,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING,
                  flags | FILE_FLAG_BACKUP_SEMANTICS);
}

// How a name leads to a file: through the links on its way, or as the file
// itself, neither a link nor a folder.
enum class Leading { kThroughLinks, kItself };

// Whether the handle is open on a file itself, neither a link nor a folder.
bool IsPlainFile(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  constexpr DWORD kNotAFile = FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY;
  return ::GetFileInformationByHandle(handle, &info) && (info.dwFileAttributes & kNotAFile) == 0;
}

// Whether name leads, as leading says, to the file that handle has open.
bool NameLeadsTo(const std::wstring& name, HANDLE handle, Leading leading, const FileSeams& seams) {
  const bool itself = leading == Leading::kItself;
  const HANDLE named = OpenForAttributes(name, itself ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
  if (named == INVALID_HANDLE_VALUE) return false;
  const bool same = (!itself || IsPlainFile(named)) && IsSameFile(named, handle, seams);
  ::CloseHandle(named);
  return same;
}

// Whether name, as given to the system, is in the named pipes' space.
bool IsPipeName(const std::wstring& name) {
  constexpr std::wstring_view kPipes = LR"(\\.\pipe\)";
  return name.size() > kPipes.size() &&
         std::equal(kPipes.begin(), kPipes.end(), name.begin(),
                    [](wchar_t a, wchar_t b) { return std::towlower(a) == std::towlower(b); });
}

// Opens the output, without truncating it yet, with the right to delete it
// through its handle. Where that right is refused (a folder that lets files
// be written but not deleted, a device) or another program holds the file
// sharing reading and writing but not deletion (a viewer, a flasher), it is
// opened without it, and a failed write then leaves it empty. The input's
// share mode refuses it as the output; that sharing violation says so. A
// pipe whose reader only reads lets its writer only write: it is opened so,
// as it cannot be the input's file, which the right to read is there for.
HANDLE OpenOutputHandle(const std::wstring& name, const std::filesystem::path& path,
                        const std::vector<HANDLE>& inputs, bool& deletable,
                        const FileSeams& seams) {
  constexpr DWORD kAccess = GENERIC_READ | GENERIC_WRITE;
  const auto open = [&name, &seams](DWORD access) {
    const DWORD refused = seams.outputOpen ? seams.outputOpen(access) : 0;
    if (refused == 0) return OpenName(name, access, FILE_SHARE_READ, OPEN_ALWAYS);
    ::SetLastError(refused);
    return INVALID_HANDLE_VALUE;
  };
  deletable = true;
  HANDLE handle = open(kAccess | DELETE);
  const DWORD error = ::GetLastError();
  if (handle == INVALID_HANDLE_VALUE &&
      (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION)) {
    deletable = false;
    handle = open(kAccess);
  }
  if (handle == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_ACCESS_DENIED && IsPipeName(name))
    handle = open(GENERIC_WRITE);
  if (handle != INVALID_HANDLE_VALUE) return handle;
  const DWORD failure = ::GetLastError();
  if (failure == ERROR_SHARING_VIOLATION &&
      std::any_of(inputs.begin(), inputs.end(), [&name, &seams](HANDLE input) {
        return NameLeadsTo(name, input, Leading::kThroughLinks, seams);
      }))
    throw IoError::OutputIsInput(path);
  ::SetLastError(failure);
  ThrowLastError(path);
}

bool IsDiskFile(HANDLE handle) { return ::GetFileType(handle) == FILE_TYPE_DISK; }

void Truncate(HANDLE handle, const std::filesystem::path& path) {
  FILE_END_OF_FILE_INFO empty{};
  if (!::SetFileInformationByHandle(handle, FileEndOfFileInfo, &empty, sizeof empty))
    ThrowLastError(path);
}

// Removes the name of the file that handle has open, through the handle. At
// once where the system has POSIX semantics (Windows 10 1709 and later, on
// NTFS), even while a scanner has the file open; elsewhere, as documented for
// FileDispositionInfo, once the last handle to it is closed. When the system
// refuses both, an empty file stays.
void DeleteThroughHandle(HANDLE handle) {
  // mingw-w64 declares the class only for a _WIN32_WINNT that cannot be set;
  // its value is the system's.
  constexpr auto kFileDispositionInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);
  FILE_DISPOSITION_INFO_EX now{};
  now.Flags = FILE_DISPOSITION_FLAG_DELETE | FILE_DISPOSITION_FLAG_POSIX_SEMANTICS;
  if (::SetFileInformationByHandle(handle, kFileDispositionInfoEx, &now, sizeof now)) return;
  FILE_DISPOSITION_INFO onClose{};
  onClose.DeleteFile = TRUE;
  ::SetFileInformationByHandle(handle, FileDispositionInfo, &onClose, sizeof onClose);
}

// Closes handle, open on path, and forgets it; false when the system
// reports a failure.
bool CloseFile(std::intptr_t& handle, const std::filesystem::path& path, const FileSeams& seams) {
  const std::intptr_t closing = std::exchange(handle, Stored(INVALID_HANDLE_VALUE));
  if (Native(closing) == INVALID_HANDLE_VALUE) return true;
  if (seams.close) return seams.close(closing, path);
  return ::CloseHandle(Native(closing)) != 0;
}

DWORD ChunkSize(std::size_t size) {
  return static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
}

// Refuses, with the sharing-violation code, an output handle that has the
// input's file open: the share modes cannot tell it when another program
// opened one of them, as for the standard streams. Only files on a disk have
// an identity to compare; a pipe, a console or a device is no input's file.
// An identity that cannot be read either way is not taken for a different
// file.
void RefuseSameFile(std::intptr_t output, std::intptr_t input,
                    const std::filesystem::path& outputPath, const FileSeams& seams) {
  if (!IsDiskFile(Native(output)) || !IsDiskFile(Native(input))) return;
  bool same = false;
  if (!CompareFiles(Native(output), Native(input), same, seams)) ThrowLastError(outputPath);
  if (same) throw IoError::OutputIsInput(outputPath);
}

// A handle of our own on a standard stream; a process started without one
// has none to duplicate.
std::intptr_t Duplicate(DWORD stream, const std::filesystem::path& name) {
  const HANDLE standard = ::GetStdHandle(stream);
  if (standard == nullptr || standard == INVALID_HANDLE_VALUE)
    throw IoError(ERROR_INVALID_HANDLE, name);
  HANDLE copy = nullptr;
  if (!::DuplicateHandle(::GetCurrentProcess(), standard, ::GetCurrentProcess(), &copy, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
    throw LastSystemError(name);
  return Stored(copy);
}

}  // namespace

std::filesystem::path FullPath(const std::filesystem::path& path) {
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD size =
        ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (size == 0) return {};
    if (size < full.size()) {
      full.resize(size);
      return full;
    }
    full.resize(size);  // the size needed, with the terminating null
  }
}

// A folder named as a file is refused as denied access; a name that ends in
// a separator names a folder, and is refused as an invalid name when there
// is no such folder (wine gives that code for the missing folder itself).
IoError LastSystemError(const std::filesystem::path& path) {
  const int code = CodeFromLastError();
  if (code == ERROR_PATH_NOT_FOUND) return IoError::NoSuchFolder(path);
  if (IsStandardStreamName(path)) return {code, path};
  if (code == ERROR_ACCESS_DENIED && IsFolder(path)) return IoError::IsAFolder(path);
  if (code == ERROR_INVALID_NAME && EndsInSeparator(path) && !IsFolder(path))
    return IoError::NoSuchFolder(path);
  return {code, path};
}

// A pipe or a console that standard output writes to has no name that
// could be given as an output; only a file on a disk has.
bool LeadsToStandardOutput(const std::filesystem::path& path, const FileSeams& seams) {
  const HANDLE standard = ::GetStdHandle(STD_OUTPUT_HANDLE);
  if (standard == nullptr || standard == INVALID_HANDLE_VALUE || !IsDiskFile(standard))
    return false;
  return NameLeadsTo(LongName(path), standard, Leading::kThroughLinks, seams);
}

// Others may write to the input meanwhile, but not read it.
InputFile::InputFile(const std::filesystem::path& path, const FileSeams& seams)
    : seams_(seams), path_(path), handle_(Stored(OpenInputHandle(path, seams))) {}

// The standard streams' handles are read and written directly, so the image
// passes in binary, never through the C runtime's text mode.
InputFile::InputFile(StandardStream, const FileSeams& seams)
    : seams_(seams),
      path_(kStandardInputName),
      handle_(Duplicate(STD_INPUT_HANDLE, kStandardInputName)) {}

// A pipe whose writer has closed its end reports that as an error; for the
// reader it is the end of the input.
std::size_t InputFile::Read(char* buffer, std::size_t size) {
  DWORD got = 0;
  if (::ReadFile(Native(handle_), buffer, ChunkSize(size), &got, nullptr)) return got;
  if (::GetLastError() == ERROR_BROKEN_PIPE) return 0;
  ThrowLastError(path_);
}

bool InputFile::IsDiskFile() const noexcept { return quarvell::IsDiskFile(Native(handle_)); }

// A console or another device holds nothing that can be read without
// waiting; a pipe says what it holds.
std::size_t InputFile::ReadArrived(char* buffer, std::size_t size) const noexcept {
  const HANDLE handle = Native(handle_);
  DWORD wanted = ChunkSize(size);
  if (!IsDiskFile()) {
    DWORD held = 0;
    if (::GetFileType(handle) != FILE_TYPE_PIPE ||
        !::PeekNamedPipe(handle, nullptr, 0, nullptr, &held, nullptr))
      return 0;
    wanted = std::min(wanted, held);
  }
  DWORD got = 0;
  if (wanted == 0 || !::ReadFile(handle, buffer, wanted, &got, nullptr)) return 0;
  return got;
}

void InputFile::Close() noexcept { CloseFile(handle_, path_, seams_); }

// Opened for reading too, which the input's share mode refuses: naming the
// input as the output fails with a sharing violation before the truncation.
// Standard input has the share mode that another program chose, so its file
// is told apart by its identity, also before the truncation.
OutputFile::OutputFile(const std::filesystem::path& path, std::span<const InputFile* const> inputs)
    : OutputFile(*inputs.front(), path, Stored(INVALID_HANDLE_VALUE)) {
  const std::wstring name = SystemName(path, seams_);
  bool deletable = false;
  std::vector<HANDLE> inputHandles;
  for (const InputFile* const input : inputs) inputHandles.push_back(Native(input->handle_));
  handle_ = Stored(OpenOutputHandle(name, path, inputHandles, deletable, seams_));
  for (const InputFile* const input : inputs)
    RefuseSameFile(handle_, input->handle_, path_, seams_);
  if (IsDiskFile(Native(handle_))) {
    Truncate(Native(handle_), path_);
    emptyIfFailed_ = true;
    // Asked once, right after the open: as its share mode lets nobody
    // rename or delete the file while it is open, the answer holds until
    // the clean-up.
    removeIfFailed_ = deletable && NameLeadsTo(name, Native(handle_), Leading::kItself, seams_);
  }
}

OutputFile::OutputFile(StandardStream, std::span<const InputFile* const> inputs)
    : OutputFile(*inputs.front(), kStandardOutputName,
                 Duplicate(STD_OUTPUT_HANDLE, kStandardOutputName)) {
  for (const InputFile* const input : inputs)
    RefuseSameFile(handle_, input->handle_, path_, seams_);
}

// Cleans up through the handle while it is still open: what was written is
// emptied wherever a link led, and the name goes if it was the file itself.
OutputFile::~OutputFile() {
  if (!kept_ && emptyIfFailed_) {
    FILE_END_OF_FILE_INFO empty{};
    ::SetFileInformationByHandle(Native(handle_), FileEndOfFileInfo, &empty, sizeof empty);
    if (removeIfFailed_) DeleteThroughHandle(Native(handle_));
  }
  CloseFile(handle_, path_, seams_);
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

// The file system reports late write errors (a network share, a removable
// disk with write caching) at the flush, as the close of a handle that is not
// the last one does not reach it. The close then goes through a second handle
// of the same open file, which keeps the file and its share mode: when the
// flush or the close reports a failed write, the destructor can still empty
// and remove what was written. A pipe's flush would wait for its reader, and
// a console has nothing to flush.
void OutputFile::Close() {
  if (IsDiskFile(Native(handle_))) {
    const bool flushed =
        seams_.flush ? seams_.flush(handle_) : ::FlushFileBuffers(Native(handle_)) != 0;
    if (!flushed) ThrowLastError(path_);
  }
  HANDLE spare = nullptr;
  const HANDLE process = ::GetCurrentProcess();
  if (!::DuplicateHandle(process, Native(handle_), process, &spare, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
    ThrowLastError(path_);
  std::intptr_t closing = std::exchange(handle_, Stored(spare));
  if (!CloseFile(closing, path_, seams_)) ThrowLastError(path_);
  kept_ = true;
  CloseFile(handle_, path_, seams_);
}

}  // namespace quarvell
