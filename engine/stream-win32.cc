#include <windows.h>

#include "file_layer.h"
#include "io_codes.h"
#include "same_file-win32.h"

// The standard streams as a conversion's input and output, beside the file
// layer's named files. Their handles are read and written directly, so the
// image passes in binary, never through the C runtime's text mode.

namespace quarvell {
namespace {

HANDLE Native(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// A handle of our own on the stream; a process started without one has
// none to duplicate.
std::intptr_t Duplicate(DWORD stream, const std::filesystem::path& name) {
  const HANDLE standard = ::GetStdHandle(stream);
  if (standard == nullptr || standard == INVALID_HANDLE_VALUE)
    throw IoError(ERROR_INVALID_HANDLE, name);
  HANDLE copy = nullptr;
  if (!::DuplicateHandle(::GetCurrentProcess(), standard, ::GetCurrentProcess(), &copy, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
    throw LastSystemError(name);
  return reinterpret_cast<std::intptr_t>(copy);
}

}  // namespace

InputFile::InputFile(StandardStream)
    : path_(kStandardInputName), handle_(Duplicate(STD_INPUT_HANDLE, kStandardInputName)) {}

OutputFile::OutputFile(StandardStream, const InputFile& input)
    : path_(kStandardOutputName), handle_(Duplicate(STD_OUTPUT_HANDLE, kStandardOutputName)) {
  try {
    RefuseSameFile(handle_, input.handle_, path_);
  } catch (...) {
    ::CloseHandle(Native(handle_));
    handle_ = reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE);
    throw;
  }
}

}  // namespace quarvell
