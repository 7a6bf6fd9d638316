#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace quarvell {

// The engine's own thin layer over the operating system's files. Every
// operation is checked at once and raises IoError on failure; destructors
// release without checking, for the paths that are already failing.

class InputFile {
 public:
  // Opens path for reading. Others may write to it meanwhile, but (where the
  // system enforces it) not read it.
  explicit InputFile(const std::filesystem::path& path);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Reads up to size bytes; returns 0 only at the end of the file.
  std::size_t Read(char* buffer, std::size_t size);
  void Close();

  const std::filesystem::path& path() const noexcept { return path_; }

 private:
  friend class OutputFile;
  std::filesystem::path path_;
  std::intptr_t handle_ = -1;
};

class OutputFile {
 public:
  // Creates path for writing, replacing an existing file, while others may
  // only read it. Refuses with the sharing-violation code when path is the
  // file that input has open, before anything is truncated.
  OutputFile(const std::filesystem::path& path, const InputFile& input);
  // Unless Close() succeeded, closes the file and deletes it if it is a
  // regular file, so that no partial image is left behind.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Writes all of data; a short write raises "Disk full".
  void Write(const void* data, std::size_t size);
  void Close();

 private:
  std::filesystem::path path_;
  std::intptr_t handle_ = -1;
  bool removeOnFailure_ = false;  // a regular file that this conversion truncated
  bool kept_ = false;
};

}  // namespace quarvell
