/*
 * Builds exceptions that carry an I/O error code, the path concerned and a finished message. The
 * static makers choose the wording: the table's text or the bare code number with words in
 * brackets after it, or the system's words alone. Each ends in the constructor that takes a text,
 * which hands it to std::runtime_error, so what() returns it.
 */
#include "quarvell/io_error.h"

#include <utility>

#include "io_codes.h"

namespace quarvell {
namespace {

std::string UnlistedText(int code) { return "I/O error " + std::to_string(code); }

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

}  // namespace

IoError::IoError(int code, std::filesystem::path path)
    : IoError(code, std::move(path), IoErrorText(code)) {}

IoError::IoError(int code, std::filesystem::path path, const std::string& text)
    : std::runtime_error(text), code_(code), path_(std::move(path)) {}

IoError IoError::Explained(int code, std::filesystem::path path, const std::string& words) {
  return {code, std::move(path), IoErrorText(code) + " (" + words + ")"};
}

// Passes over the table even for a code listed there: code 5 with "x" gives "I/O error 5 (x)",
// where Explained gives "File access denied (x)".
IoError IoError::Unlisted(int code, std::filesystem::path path, const std::string& systemWords) {
  return {code, std::move(path), UnlistedText(code) + " (" + systemWords + ")"};
}

IoError IoError::InSystemWords(int code, std::filesystem::path path,
                               const std::string& systemWords) {
  return {code, std::move(path), systemWords};
}

IoError IoError::OutputIsInput(std::filesystem::path path) {
  return Explained(kSharingViolation, std::move(path), "the output is the input file");
}

// Carries code 3, not 2, so the message is "Invalid filename (no such folder)".
IoError IoError::NoSuchFolder(std::filesystem::path path) {
  return Explained(kInvalidFilename, std::move(path), "no such folder");
}

IoError IoError::IsAFolder(std::filesystem::path path) {
  return Explained(kFileAccessDenied, std::move(path), "a folder, not a file");
}

}  // namespace quarvell
