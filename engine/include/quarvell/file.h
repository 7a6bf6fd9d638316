#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "quarvell/io_error.h"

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

// Created only once the input is read, so that a failed or interrupted read
// leaves an earlier file of that name as it was.
class OutputFile {
 public:
  // Creates path for writing, replacing an existing file, while others may
  // only read it; a second writer of the same file is refused with the
  // sharing-violation code. So is path when it is the file that input has
  // open, before anything is truncated.
  OutputFile(const std::filesystem::path& path, const InputFile& input);
  // Unless Close() succeeded, empties the file that it wrote (wherever a link
  // led) and deletes path if path still is that file, then closes it. A device
  // is left alone.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Writes all of data; a short write raises "Disk full".
  void Write(const void* data, std::size_t size);
  void Close();

 private:
  std::filesystem::path path_;
  std::intptr_t handle_ = -1;
  bool regularFile_ = false;  // created or truncated by this conversion, not a device
  bool kept_ = false;
};

// The I/O error for the system's last failed call, named by path: for a
// file that the engine did not open, such as standard output.
IoError LastSystemError(const std::filesystem::path& path);

}  // namespace quarvell
