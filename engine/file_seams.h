#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>

#include "quarvell/convert.h"
#include "quarvell/file.h"

namespace quarvell {

// Seams through which tests make the system give its rare answers, passed to
// the file layer at each open (an output takes its input's) and read for as
// long as the file is open. Empty, as outside the tests, each leaves the
// system's own behaviour.
struct FileSeams {
  // Closes the handle that the file layer has open on path in place of the
  // system; false, with the system's last error set, for a failed close. The
  // handle is released either way, as the systems release it.
  std::function<bool(std::intptr_t handle, const std::filesystem::path& path)> close;
  // Windows: waits, in place of the system's sleep, before each retry of an
  // input that another program holds; retries are numbered from 1.
  std::function<void(int retry, unsigned long milliseconds)> sharingWait;
  // Windows: asked before each open of an output with the access it asks
  // for; a nonzero system error code makes that open fail with it.
  std::function<unsigned long(unsigned long access)> outputOpen;
  // Windows: asked before each read of a handle's file identity, and before
  // each read of its file id, the other way to tell its file; a nonzero
  // system error code makes that read fail with it.
  std::function<unsigned long(std::intptr_t handle)> identity;
  std::function<unsigned long(std::intptr_t handle)> fileId;
  // Windows: flushes the output's handle in place of the system before its
  // close; false, with the system's last error set, for a failed flush.
  std::function<bool(std::intptr_t handle)> flush;
  // Windows: told of each name as it is given to the system.
  std::function<void(const std::filesystem::path& systemName)> systemName;
};

// Every seam empty: what the engine's public calls pass.
inline const FileSeams kNoSeams{};

// ConvertHexFile (quarvell/convert.h) through the file layer with seams.
ConversionReport ConvertHexFile(const FileSeams& seams, const FileOrStream& input,
                                const FileOrStream& output, Encoding encoding = Encoding::kPlain,
                                Checking checking = Checking::kForWarnings,
                                const ReadHandler& onRead = {}, Sums sums = Sums::kSkipped);

// LeadsToStandardOutput (quarvell/file.h) through the file layer with seams.
bool LeadsToStandardOutput(const std::filesystem::path& path, const FileSeams& seams);

}  // namespace quarvell
