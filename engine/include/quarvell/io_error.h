#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace quarvell {

// Codes of the I/O error table that the engine raises itself; every other
// code is the operating system's own.
inline constexpr int kFileNotFound = 2;
inline constexpr int kInvalidFilename = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kFileAccessDenied = 5;
inline constexpr int kSharingViolation = 32;
inline constexpr int kReadBeyondEndOfFile = 100;
inline constexpr int kDiskFull = 101;
inline constexpr int kInvalidNumericInput = 106;

// The user-facing text for an I/O error code, e.g. "File not found" for 2 and
// "I/O error 32" for a code without a text of its own.
std::string IoErrorText(int code);

// A failed file operation. what() is IoErrorText(code()); path() names the
// file it failed on, for fronts that show it.
class IoError : public std::runtime_error {
 public:
  IoError(int code, std::filesystem::path path);
  // The code's text followed by words that say more: "Invalid filename (no
  // such folder)".
  static IoError Explained(int code, std::filesystem::path path, const std::string& words);
  // For a system code outside the table, whose number may happen to equal a
  // table code: "I/O error 40 (Too many levels of symbolic links)".
  static IoError Unlisted(int code, std::filesystem::path path, const std::string& systemWords);
  // For a system code outside the table, in the system's words alone.
  static IoError InSystemWords(int code, std::filesystem::path path,
                               const std::string& systemWords);
  // An output that is the very file the conversion reads, under the code of
  // a sharing violation.
  static IoError OutputIsInput(std::filesystem::path path);

  int code() const noexcept { return code_; }
  const std::filesystem::path& path() const noexcept { return path_; }

 private:
  IoError(int code, std::filesystem::path path, const std::string& text);

  int code_;
  std::filesystem::path path_;
};

}  // namespace quarvell
