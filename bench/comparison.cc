/*
 * Measures the converter against a reference command for each comparison, prints one table row per
 * pair and reports whether all targets were met. Measure builds both command lines, has
 * MeasureInTurn run them alternately and derives ratios and verdicts into a Row. PrintRow only
 * formats that Row, and RunComparisons combines the verdicts into its result.
 */
#include "comparison.h"

#include <algorithm>
#include <cstdio>

#include "child_process.h"

namespace quarvell::bench {
namespace {

// Ratios are converter over reference, so a value below 1 means the converter was faster.
struct Row {
  Timing converter;
  Timing reference;
  double medianRatio;
  double minRatio;
  double cpuRatio;
  bool ratioHolds;
  bool rssHolds;
};

// The converter's exit status when --strict finds problems: a run like any
// other for the table.
constexpr int kProblemsFound = 3;

// Options go between the subcommand and the two paths, with the output last.
Command ConverterCommand(const std::string& program, const std::vector<std::string>& options,
                         const Comparison& comparison, const std::filesystem::path& output) {
  Command command{program, "convert"};
  command.insert(command.end(), options.begin(), options.end());
  command.push_back(comparison.input.string());
  command.push_back(output.string());
  return command;
}

// Each reference that writes an image gets its own file name in workFolder, so it does not
// overwrite the converter's quarvell.bin.
Command ReferenceCommand(const Comparison& comparison, const std::filesystem::path& workFolder) {
  const std::string input = comparison.input.string();
  switch (comparison.reference) {
    case Comparison::Reference::Plain:
      return ConverterCommand(QUARVELL_CLI_PATH, {}, comparison, workFolder / "plain.bin");
    case Comparison::Reference::EarlierBuild:
      return ConverterCommand(comparison.referenceProgram.string(), comparison.options, comparison,
                              workFolder / "earlier.bin");
    case Comparison::Reference::LineCount: return {"wc", "-l", input};
    case Comparison::Reference::Objcopy:
      return {
          "objcopy", "-I", "ihex", "-O", "binary", input, (workFolder / "objcopy.bin").string()};
    case Comparison::Reference::SrecCat:
      // The toolchain's files may place the same address twice, later over
      // earlier, which srec_cat refuses unless told.
      return {"srec_cat", "-multiple", "-disable-sequence-warnings",           input,
              "-Intel",   "-o",        (workFolder / "srec_cat.bin").string(), "-Binary"};
  }
  // Reached only by a value outside the enumerators, as every case above returns.
  return {};
}

const char* ReferenceName(Comparison::Reference reference) {
  switch (reference) {
    case Comparison::Reference::LineCount: return "wc -l";
    case Comparison::Reference::Objcopy: return "objcopy";
    case Comparison::Reference::SrecCat: return "srec_cat";
    case Comparison::Reference::Plain: return "plain";
    case Comparison::Reference::EarlierBuild: return "earlier";
  }
  return "";
}

Row Measure(const Comparison& comparison, const std::filesystem::path& workFolder) {
  const Command converter = ConverterCommand(QUARVELL_CLI_PATH, comparison.options, comparison,
                                             workFolder / "quarvell.bin");
  // Only the exact option --strict makes status 3 acceptable. MeasureInTurn takes one such status
  // for both commands, so it then applies to the reference as well.
  const bool strict = std::find(comparison.options.begin(), comparison.options.end(), "--strict") !=
                      comparison.options.end();
  const std::vector<Timing> timings =
      MeasureInTurn({converter, ReferenceCommand(comparison, workFolder)}, comparison.repetitions,
                    strict ? kProblemsFound : 0);
  Row row{};
  // Timings come back in the order of the command list: converter first, reference second.
  row.converter = timings[0];
  row.reference = timings[1];
  row.medianRatio = row.converter.medianSeconds / row.reference.medianSeconds;
  row.minRatio = row.converter.minSeconds / row.reference.minSeconds;
  row.cpuRatio = row.converter.medianCpuSeconds / row.reference.medianCpuSeconds;
  // Without a maxRatio the time target always holds. With 3.0 and equality allowed, a median ratio
  // of exactly 3.0 passes; with 1.0 and no equality, exactly 1.0 misses. The minimum and CPU
  // ratios are shown but never decide.
  row.ratioHolds = !comparison.maxRatio ||
                   (comparison.ratioMayEqualMax ? row.medianRatio <= *comparison.maxRatio
                                                : row.medianRatio < *comparison.maxRatio);
  // The limit itself already misses: a peak of 6144 KiB fails a limit of 6144.
  row.rssHolds = row.converter.peakRssKiB < comparison.rssLimitKiB;
  return row;
}

// Uses decimal units, unlike the MiB of the memory columns: 370,000 bytes give "370 KB" and
// 100,000,000 give "100.0 MB". file_size throws when the size cannot be read.
std::string SizeText(const std::filesystem::path& file) {
  char text[32];
  const auto size = static_cast<double>(std::filesystem::file_size(file));
  if (size >= 1e6) {
    std::snprintf(text, sizeof text, "%.1f MB", size / 1e6);
  } else {
    std::snprintf(text, sizeof text, "%.0f KB", size / 1e3);
  }
  return text;
}

// A maxRatio of 3 that may be equalled gives "<= 3.00".
std::string TargetText(const Comparison& comparison) {
  if (!comparison.maxRatio) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%s %.2f", comparison.ratioMayEqualMax ? "<=" : "<",
                *comparison.maxRatio);
  return text;
}

// Rounds to whole MiB for display, while the check in Measure compares KiB.
std::string RssTargetText(const Comparison& comparison) {
  char text[32];
  std::snprintf(text, sizeof text, "< %.0f MiB",
                static_cast<double>(comparison.rssLimitKiB) / 1024);
  return text;
}

// The label, with the converter's options.
std::string LabelText(const Comparison& comparison) {
  std::string label = comparison.label;
  for (const std::string& option : comparison.options) label += " " + option;
  return label;
}

// The widths must match those in PrintRow, where a unit counts towards its column: 11 here is 8
// digits' width plus " ms" there.
void PrintHeader() {
  std::printf("%-38s %9s %11s %-8s %11s %6s %7s %8s %6s %9s %10s %s\n", "file", "size", "quarvell",
              "versus", "time", "ratio", "target", "min-min", "cpu", "peak RSS", "RSS target",
              "result");
}

// The temporary strings behind the c_str() calls live until printf returns.
void PrintRow(const Comparison& comparison, const Row& row) {
  std::printf("%-38s %9s %8.2f ms %-8s %8.2f ms %6.2f %7s %8.2f %6.2f %5.1f MiB %10s %s\n",
              LabelText(comparison).c_str(), SizeText(comparison.input).c_str(),
              row.converter.medianSeconds * 1e3, ReferenceName(comparison.reference),
              row.reference.medianSeconds * 1e3, row.medianRatio, TargetText(comparison).c_str(),
              row.minRatio, row.cpuRatio, static_cast<double>(row.converter.peakRssKiB) / 1024,
              RssTargetText(comparison).c_str(), row.ratioHolds && row.rssHolds ? "pass" : "FAIL");
  // Shows each row as soon as it is measured, even when the output is a pipe or a file.
  std::fflush(stdout);
}

}  // namespace

bool RunComparisons(const std::vector<Comparison>& comparisons,
                    const std::filesystem::path& workFolder) {
  PrintHeader();
  bool allHold = true;
  for (const Comparison& comparison : comparisons) {
    const Row row = Measure(comparison, workFolder);
    PrintRow(comparison, row);
    // A missed target does not stop the loop, so the remaining rows are still measured and
    // printed. A command that fails throws instead and ends the table.
    allHold = allHold && row.ratioHolds && row.rssHolds;
  }
  return allHold;
}

}  // namespace quarvell::bench
