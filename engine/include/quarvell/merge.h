#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quarvell/convert.h"
#include "quarvell/file.h"
#include "quarvell/image.h"
#include "quarvell/report.h"

namespace quarvell {

// What a conversion of several hex files into one image found: a bootloader
// and an application, say. Each input is read as ConvertHexFile reads one,
// as if alone (nothing of an earlier input, such as its address, carries
// over), to its own end-of-file record, into an image of its own; then, in
// the order given, the words that each placed go into the one image, over
// those that an earlier input placed.
struct MergeReport {
  // Each input's report, in the order given: what ConvertHexFile reports of
  // it alone, its imageLength that of its own image and, when asked, the
  // sums those of the image file written; and, added to it, the image words
  // that it writes over an earlier input's: a kInputsOverlap warning for
  // each earlier input and, under Checking::kEveryRecord and kStrict, a
  // problem for each of its records that writes them ("... written by input
  // 1 at line 2", the inputs counted from 1, as they are given).
  std::vector<ConversionReport> inputs{};
  // The image written: its length, and its sums when asked.
  ImageFileSums image{};
  // Of all the inputs; under Checking::kStrict a conversion with any is
  // refused.
  std::int64_t problemCount = 0;

  bool operator==(const MergeReport&) const = default;
};

// Called with what the conversion found once every input is read, before the
// output is created.
using MergeReadHandler = std::function<void(const MergeReport&)>;

// Converts the hex files inputs, at most one of them standard input, into the
// one image file output, which is none of them; all are read before the
// output is created. One input gives exactly what ConvertHexFile gives: its
// image file, and its report as inputs[0]. Raises IoError on any file
// failure, as ConvertHexFile does; under Checking::kStrict refuses inputs
// with a problem, never opening the output. inputNames, the inputs' names as
// the front shows them, name them in the problems, as InputName does.
MergeReport ConvertHexFiles(std::span<const FileOrStream> inputs, const FileOrStream& output,
                            Encoding encoding = Encoding::kPlain,
                            Checking checking = Checking::kForWarnings,
                            const MergeReadHandler& onRead = {}, Sums sums = Sums::kSkipped,
                            std::span<const std::string> inputNames = {});

// Reads hex texts held in memory as ConvertHexFiles reads files, into image
// (normally a fresh one). One text gives exactly what ReadHexText gives.
MergeReport ReadHexTexts(std::span<const std::string_view> texts, ProgramImage& image,
                         Checking checking = Checking::kForWarnings);

}  // namespace quarvell
