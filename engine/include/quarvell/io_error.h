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
  // For a system code outside the table whose number happens to equal a
  // table code: the text is "I/O error N" all the same.
  static IoError Unlisted(int code, std::filesystem::path path);
  // For a system code outside the table, in the system's own words.
  static IoError Unlisted(int code, std::filesystem::path path, const std::string& systemText);

  int code() const noexcept { return code_; }
  const std::filesystem::path& path() const noexcept { return path_; }

 private:
  IoError(int code, std::filesystem::path path, const std::string& text);

  int code_;
  std::filesystem::path path_;
};

}  // namespace quarvell
