#include "quarvell/io_error.h"

#include <utility>

namespace quarvell {
namespace {

std::string UnlistedText(int code) { return "I/O error " + std::to_string(code); }

}  // namespace

std::string IoErrorText(int code) {
  switch (code) {
    case kFileNotFound: return "File not found";
    case kInvalidFilename: return "Invalid filename";
    case kTooManyOpenFiles: return "Too many open files";
    case kFileAccessDenied: return "File access denied";
    case kReadBeyondEndOfFile: return "Read beyond end of file";
    case kDiskFull: return "Disk full";
    case kInvalidNumericInput: return "Invalid numeric input";
    default: return UnlistedText(code);
  }
}

IoError::IoError(int code, std::filesystem::path path)
    : IoError(code, std::move(path), IoErrorText(code)) {}

IoError::IoError(int code, std::filesystem::path path, const std::string& text)
    : std::runtime_error(text), code_(code), path_(std::move(path)) {}

IoError IoError::Unlisted(int code, std::filesystem::path path) {
  return {code, std::move(path), UnlistedText(code)};
}

IoError IoError::Unlisted(int code, std::filesystem::path path, const std::string& systemText) {
  return {code, std::move(path), systemText};
}

}  // namespace quarvell
