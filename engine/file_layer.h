#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <utility>

#include "quarvell/file.h"

namespace quarvell {

struct FileSeams;

// The engine's own thin layer over the operating system's files. Every
// operation is checked at once and raises IoError on failure; destructors
// release without checking, for the paths that are already failing. A file
// reads the seams it is opened with (file_seams.h) for as long as it is
// open: they must outlive it.

class InputFile {
 public:
  // Opens path for reading. Others may write to it meanwhile, but (where the
  // system enforces it) not read it; a reader that holds it already is
  // waited for (up to about two seconds) before the sharing violation.
  InputFile(const std::filesystem::path& path, const FileSeams& seams);
  // Reads standard input through a handle of its own, so that closing it
  // leaves the process's stream open.
  InputFile(StandardStream, const FileSeams& seams);
  ~InputFile() { Close(); }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Reads up to size bytes; returns 0 only at the end of the file.
  std::size_t Read(char* buffer, std::size_t size);
  // Reads up to size bytes of what has arrived, never waiting for more: all
  // of a file on a disk, and what a pipe or a device holds now. Returns 0
  // when nothing has, at the end, and on a failure: a caller that has what it
  // needs only looks on.
  std::size_t ReadArrived(char* buffer, std::size_t size) const noexcept;
  // Whether the input is a file on a disk, whose end is known.
  bool IsDiskFile() const noexcept;
  // Releases the file once everything needed is read. A failing close then
  // has lost nothing, so it is not an error.
  void Close() noexcept;

  const std::filesystem::path& path() const noexcept { return path_; }

 private:
  friend class OutputFile;
  const FileSeams& seams_;
  std::filesystem::path path_;
  std::intptr_t handle_ = -1;
};

// Created only once the input is read, so that a failed or interrupted read
// leaves an earlier file of that name as it was.
class OutputFile {
 public:
  // Creates path for writing, replacing an existing file, while others may
  // only read it, through the input's seams; a second writer of the same file is refused with the
  // sharing-violation code. So is path when it is the file that input has
  // open, before anything is truncated.
  OutputFile(const std::filesystem::path& path, const InputFile& input)
      : OutputFile(path, std::array{&input}) {}
  // The same for an output made of several inputs: refused when it is the
  // file that any of them has open.
  OutputFile(const std::filesystem::path& path, std::span<const InputFile* const> inputs);
  // Writes standard output, through a handle of its own, as a device is
  // written: never truncated (an appending redirection keeps what it held),
  // locked, emptied or removed, as what went into a pipe cannot be taken
  // back. Refused, as a named output is, when it is the file that input has
  // open.
  OutputFile(StandardStream, const InputFile& input)
      : OutputFile(StandardStream{}, std::array{&input}) {}
  OutputFile(StandardStream, std::span<const InputFile* const> inputs);
  // Unless Close() succeeded, empties the file that it wrote (wherever a link
  // led) and deletes path if path still is that file, then closes it. A device
  // is left alone.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Writes all of data; a short write raises "Disk full".
  void Write(const void* data, std::size_t size);
  // Closing is the last part of the write: a failing close (a network file
  // system reports late write errors there) raises, and the destructor then
  // cleans up as after any failed write.
  void Close();

 private:
  // Holds handle, open on path: from here on a constructor that fails
  // leaves it to the destructor to close.
  OutputFile(const InputFile& input, std::filesystem::path path, std::intptr_t handle)
      : seams_(input.seams_), path_(std::move(path)), handle_(handle) {}

  const FileSeams& seams_;
  std::filesystem::path path_;
  std::intptr_t handle_ = -1;
  // What a failed write undoes: a file that this conversion created or
  // truncated, not a device, is emptied; its name is removed unless it was
  // only a link to it.
  bool emptyIfFailed_ = false;
  bool removeIfFailed_ = false;
  bool kept_ = false;
};

// Opens the input or creates the output that name gives.
std::unique_ptr<InputFile> OpenInput(const FileOrStream& name, const FileSeams& seams);
std::unique_ptr<OutputFile> CreateOutput(const FileOrStream& name, const InputFile& input);
// The output of several inputs, which is none of their files.
std::unique_ptr<OutputFile> CreateOutput(const FileOrStream& name,
                                         std::span<const InputFile* const> inputs);

// Whether path is the name that errors on a standard stream carry.
bool IsStandardStreamName(const std::filesystem::path& path);

}  // namespace quarvell
