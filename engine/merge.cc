#include "quarvell/merge.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "file_layer.h"
#include "file_seams.h"
#include "hex_input.h"
#include "image_file.h"
#include "quarvell/warning_words.h"
#include "record_checks.h"
#include "report_builder.h"

namespace quarvell {
namespace {

using Kind = ConversionWarning::Kind;

// Puts the inputs' images into one, in the order they come, each over the
// words of those before it, noting in each input's report where it does.
class ImageMerger {
 public:
  ImageMerger(ProgramImage& merged, std::span<const std::string> names)
      : merged_(merged), names_(names) {}

  // The image that input report was read into, with the reading's writers
  // (by image word, the line that last wrote it, or 0).
  void Add(const ProgramImage& image, const std::vector<std::int64_t>& writers,
           ConversionReport& report, bool everyCheck);

 private:
  // Where the input writes over an earlier one: its first word and both lines.
  struct Overlap {
    std::int64_t words = 0;
    std::size_t firstWord = 0;
    std::int64_t line = 0;
    std::int64_t earlierLine = 0;
  };

  static void Warn(std::int64_t input, const std::map<std::int64_t, Overlap>& overlaps,
                   ConversionReport& report);

  ProgramImage& merged_;
  std::span<const std::string> names_;
  std::int64_t inputs_ = 0;
  // By image word: the input that placed it, counted from 1, or 0; and that
  // input's line.
  std::vector<std::int64_t> placedBy_ = std::vector<std::int64_t>(ImageCapacity / 3, 0);
  std::vector<std::int64_t> lines_ = std::vector<std::int64_t>(ImageCapacity / 3, 0);
};

void ImageMerger::Add(const ProgramImage& image, const std::vector<std::int64_t>& writers,
                      ConversionReport& report, bool everyCheck) {
  const std::int64_t input = inputs_++;
  // By earlier input.
  std::map<std::int64_t, Overlap> overlaps;
  // By line and earlier input: the first word and the earlier line.
  std::map<std::pair<std::int64_t, std::int64_t>, std::pair<std::size_t, std::int64_t>> records;
  for (std::size_t word = 0; word < writers.size(); ++word) {
    const std::int64_t line = writers[word];
    if (line == 0) continue;
    if (const std::int64_t earlier = placedBy_[word] - 1; earlier >= 0) {
      Overlap& overlap = overlaps[earlier];
      if (overlap.words++ == 0) overlap = {1, word, line, lines_[word]};
      if (everyCheck) records.try_emplace({line, earlier}, word, lines_[word]);
    }
    placedBy_[word] = input + 1;
    lines_[word] = line;
    std::copy_n(image.bytes.begin() + static_cast<std::ptrdiff_t>(3 * word), 3,
                merged_.bytes.begin() + static_cast<std::ptrdiff_t>(3 * word));
  }
  merged_.ImageLength = std::max(merged_.ImageLength, image.ImageLength);
  Warn(input, overlaps, report);
  for (const auto& [at, first] : records) {
    const auto& [line, earlier] = at;
    AddProblem(report, line,
               "data record overwrites program address " +
                   ProgramAddressText(static_cast<std::uint32_t>(2 * first.first)) +
                   ", written by " + InputName(names_, earlier) + " at line " +
                   std::to_string(first.second));
  }
}

// The warnings go among the input's own, in the order of their kinds.
void ImageMerger::Warn(std::int64_t input, const std::map<std::int64_t, Overlap>& overlaps,
                       ConversionReport& report) {
  std::vector<ConversionWarning>& warnings = report.outcome.warnings;
  auto at = std::upper_bound(
      warnings.begin(), warnings.end(), Kind::kInputsOverlap,
      [](Kind kind, const ConversionWarning& warning) { return kind < warning.kind; });
  for (const auto& [earlier, overlap] : overlaps) {
    at = warnings.insert(at, {.kind = Kind::kInputsOverlap,
                              .count = overlap.words,
                              .firstLine = overlap.line,
                              .firstAddress = static_cast<std::uint32_t>(2 * overlap.firstWord),
                              .earlierLine = overlap.earlierLine,
                              .input = input,
                              .earlierInput = earlier}) +
         1;
  }
}

// The line buffer as the first input found it, for every input: a short
// line decodes what earlier lines left there (see LineBuffer), which must
// not be another input's, so that each reads as it would alone.
class LineBufferAtStart {
 public:
  LineBufferAtStart() { std::memcpy(start_, LineBuffer, sizeof start_); }
  void Restore() const { std::memcpy(LineBuffer, start_, sizeof start_); }

 private:
  char start_[LineBufferSize];
};

MergeReport Finished(std::vector<ConversionReport> inputs, const ProgramImage& image) {
  MergeReport merge;
  merge.inputs = std::move(inputs);
  merge.image.imageLength = image.ImageLength;
  for (const ConversionReport& report : merge.inputs) merge.problemCount += report.problemCount;
  return merge;
}

}  // namespace

MergeReport ConvertHexFiles(std::span<const FileOrStream> inputs, const FileOrStream& output,
                            Encoding encoding, Checking checking, const MergeReadHandler& onRead,
                            Sums sums, std::span<const std::string> inputNames) {
  std::vector<std::unique_ptr<InputFile>> files;
  const auto merged = std::make_unique<ProgramImage>();
  ImageMerger merger(*merged, inputNames);
  std::vector<ConversionReport> reports;
  const LineBufferAtStart lineBuffer;
  for (const FileOrStream& name : inputs) {
    lineBuffer.Restore();
    files.push_back(OpenInput(name, kNoSeams));
    const auto image = std::make_unique<ProgramImage>();
    ReadWords words;
    words.keepDropped = false;
    ConversionReport report = ReadHexInput(*files.back(), *image, checking, &words);
    merger.Add(*image, words.writers, report, checking != Checking::kForWarnings);
    reports.push_back(std::move(report));
  }
  MergeReport merge = Finished(std::move(reports), *merged);
  if (onRead) onRead(merge);
  const auto closeInputs = [&files] {
    for (const std::unique_ptr<InputFile>& file : files) file->Close();
  };
  if (checking == Checking::kStrict && merge.problemCount > 0) {
    closeInputs();
    return merge;
  }
  // Created only now, as ConvertHexFile creates its output.
  if (encoding == Encoding::kEncoded) EncodeImage(merged->used());
  std::vector<const InputFile*> opened;
  opened.reserve(files.size());
  for (const std::unique_ptr<InputFile>& file : files) opened.push_back(file.get());
  const std::unique_ptr<OutputFile> outputFile = CreateOutput(output, opened);
  WriteImageFile(*outputFile, merged->used());
  closeInputs();
  outputFile->Close();
  if (sums == Sums::kSkipped) return merge;
  merge.image = SumsOfImageFile(merged->used());
  for (ConversionReport& report : merge.inputs) {
    report.imageFileCrc32 = merge.image.fileCrc32;
    report.imageCrc32 = merge.image.imageCrc32;
  }
  return merge;
}

MergeReport ReadHexTexts(std::span<const std::string_view> texts, ProgramImage& image,
                         Checking checking) {
  ImageMerger merger(image, {});
  std::vector<ConversionReport> reports;
  const LineBufferAtStart lineBuffer;
  for (const std::string_view text : texts) {
    lineBuffer.Restore();
    const auto own = std::make_unique<ProgramImage>();
    ReadWords words;
    words.keepDropped = false;
    ConversionReport report = ReadHexInMemory(text, *own, checking, &words);
    merger.Add(*own, words.writers, report, checking != Checking::kForWarnings);
    reports.push_back(std::move(report));
  }
  return Finished(std::move(reports), image);
}

}  // namespace quarvell
