#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace quarvell {

// A failed file operation. what() is the text of code() in the I/O error
// table, e.g. "File not found" for 2 and "I/O error 32" for a code without a
// text of its own; path() names the file it failed on, for fronts that show it.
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
  // A name whose folder does not exist (a name ending in a separator is that
  // folder's own), under the code of an invalid name, on every system.
  static IoError NoSuchFolder(std::filesystem::path path);
  // A folder named where a file is read or written, under the code of denied
  // access, as the systems refuse it.
  static IoError IsAFolder(std::filesystem::path path);

  int code() const noexcept { return code_; }
  const std::filesystem::path& path() const noexcept { return path_; }

 private:
  IoError(int code, std::filesystem::path path, const std::string& text);

  int code_;
  std::filesystem::path path_;
};

}  // namespace quarvell
