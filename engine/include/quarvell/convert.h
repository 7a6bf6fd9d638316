#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "quarvell/file.h"
#include "quarvell/image.h"
#include "quarvell/report.h"

namespace quarvell {

// Called with what a conversion found once the input is read, before the
// output is created: a front that prints its warnings then has them said
// even when the output fails.
using ReadHandler = std::function<void(const ConversionReport&)>;

// Whether the image file's bytes are encoded; its header never is.
enum class Encoding { kPlain, kEncoded };

// Whether a conversion notes the CRC-32s of the image file it writes in its
// report: only a caller that shows them needs them.
enum class Sums { kSkipped, kComputed };

// Converts the hex file input into the image file output; either may be the
// standard stream. The whole input is read before the output is created.
// Raises IoError on any file failure, after closing the files and undoing
// what it wrote to a file (a pipe or a device keeps what it was given).
// Returns what the input held, with the outcome; under Checking::kStrict an
// input is refused when the report's problemCount is above 0.
ConversionReport ConvertHexFile(const FileOrStream& input, const FileOrStream& output,
                                Encoding encoding = Encoding::kPlain,
                                Checking checking = Checking::kForWarnings,
                                const ReadHandler& onRead = {}, Sums sums = Sums::kSkipped);

// Reads hex text held in memory as ConvertHexFile reads a file, into image
// (normally a fresh one). Cannot fail.
ConversionReport ReadHexText(std::string_view text, ProgramImage& image,
                             Checking checking = Checking::kForWarnings);

// The image file that ConvertHexFile writes of image, for a caller that keeps
// it in memory: the four-byte length header, then the used image bytes,
// encoded when encoding says so.
std::vector<std::uint8_t> ImageFileOf(const ProgramImage& image, Encoding encoding);

}  // namespace quarvell
