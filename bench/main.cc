// Measures the converter against the targets it has to meet and prints them
// side by side: on a generated 100 MB toolchain-shaped file against `wc -l`
// and `objcopy -I ihex -O binary`, on a generated 370 KB file and on any hex
// files given as arguments against objcopy and srec_cat, each with the
// converter's peak memory. Then runs in-process benchmarks unless
// --table-only is given. Exits 1 when a target is missed.
//
//   quarvell-bench [--table-only] [--benchmark_...] [HEXFILE...]

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"
#include "comparison.h"
#include "convert_benchmarks.h"
#include "hex_generator.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using quarvell::bench::Comparison;
using quarvell::bench::LineEnding;

constexpr std::uintmax_t kLargeSize = 100'000'000;
constexpr std::uintmax_t kRealisticSize = 370'000;
constexpr long kRssLimitKiB = 8L * 1024;  // whatever the size
// Odd counts, so that the median has as many runs on each side: for 21 it is the eleventh of the
// sorted times, for 51 the twenty-sixth.
constexpr std::size_t kLargeRepetitions = 21;
constexpr std::size_t kSmallRepetitions = 51;

struct GeneratedFiles {
  fs::path largeCrLf, largeLf, realisticCrLf, realisticLf, withoutConfiguration;
};

// Writes all files in full before any measuring starts. The returned paths are of use only as long
// as folder exists.
GeneratedFiles Generate(const fs::path& folder) {
  using quarvell::bench::WriteToolchainHex;
  GeneratedFiles files{folder / "large-crlf.hex", folder / "large-lf.hex",
                       folder / "realistic-crlf.hex", folder / "realistic-lf.hex",
                       folder / "no-configuration.hex"};
  WriteToolchainHex(files.largeCrLf, {kLargeSize, LineEnding::CrLf});
  WriteToolchainHex(files.largeLf, {kLargeSize, LineEnding::Lf});
  WriteToolchainHex(files.realisticCrLf, {kRealisticSize, LineEnding::CrLf});
  WriteToolchainHex(files.realisticLf, {kRealisticSize, LineEnding::Lf});
  // The false turns off the configuration block, which the other four files get by default.
  WriteToolchainHex(files.withoutConfiguration, {kRealisticSize, LineEnding::CrLf, false});
  return files;
}

// Within 4 x the time of `wc -l`.
Comparison AgainstLineCount(const std::string& label, const fs::path& input) {
  // 4.0 with true: a median ratio of exactly 4 still passes.
  return {
      label, input, Comparison::Reference::LineCount, 4.0, true, kRssLimitKiB, kLargeRepetitions};
}

// Shown beside the converter, with no target for the time.
Comparison ShownBeside(Comparison::Reference reference, const std::string& label,
                       const fs::path& input, std::size_t repetitions) {
  // The empty maxRatio makes the time target hold whatever the ratio, but the memory limit still
  // decides between pass and FAIL.
  return {label, input, reference, {}, false, kRssLimitKiB, repetitions};
}

// Faster than objcopy.
Comparison FasterThanObjcopy(const std::string& label, const fs::path& input) {
  // 1.0 with false: equal medians miss the target.
  return {
      label, input, Comparison::Reference::Objcopy, 1.0, false, kRssLimitKiB, kSmallRepetitions};
}

std::vector<Comparison> Comparisons(const GeneratedFiles& files,
                                    const std::vector<fs::path>& realFiles) {
  using Reference = Comparison::Reference;
  // The order here is the order of the table's rows. The label "generated, CRLF" stands for both
  // the large and the realistic file, which the size column tells apart.
  std::vector<Comparison> comparisons{
      AgainstLineCount("generated, CRLF", files.largeCrLf),
      ShownBeside(Reference::Objcopy, "generated, CRLF", files.largeCrLf, kLargeRepetitions),
      AgainstLineCount("generated, LF", files.largeLf),
      FasterThanObjcopy("generated, CRLF", files.realisticCrLf),
      ShownBeside(Reference::SrecCat, "generated, CRLF", files.realisticCrLf, kSmallRepetitions),
      FasterThanObjcopy("generated, LF", files.realisticLf),
      FasterThanObjcopy("generated, no config", files.withoutConfiguration),
  };
  // Files from the command line get two rows each and no time target, so only the memory limit can
  // mark them FAIL.
  for (const fs::path& file : realFiles) {
    const std::string label = file.filename().string();
    comparisons.push_back(ShownBeside(Reference::Objcopy, label, file, kSmallRepetitions));
    comparisons.push_back(ShownBeside(Reference::SrecCat, label, file, kSmallRepetitions));
  }
  return comparisons;
}

void PrintExplanation() {
  // `true` does almost no work, so its peak shows how much of the converter's figure comes merely
  // from being started by this process.
  const auto timings = quarvell::bench::MeasureInTurn({{"true"}}, 3);
  std::printf(
      "quarvell and the reference command run in turn, after one warm-up run each.\n"
      "time, ratio: medians of the wall-clock times; the target is checked on them.\n"
      "min-min: the ratio of the two fastest runs; cpu: the ratio of the median user\n"
      "and system times. Both are less disturbed by other load on the machine.\n"
      "peak RSS: ru_maxrss of the converter's process (`true`, started the same way,\n"
      "peaks at %.1f MiB).\n\n",
      static_cast<double>(timings[0].peakRssKiB) / 1024);
}

void RegisterBenchmarks(const GeneratedFiles& files, const fs::path& folder) {
  using quarvell::bench::RegisterConvertBenchmark;
  using quarvell::bench::RegisterReadTextBenchmark;
  // The conversion benchmarks share this one output, and each iteration writes it anew.
  const fs::path output = folder / "in-process.bin";
  RegisterConvertBenchmark("ConvertHexFile/370KB_CRLF", files.realisticCrLf, output, false);
  RegisterConvertBenchmark("ConvertHexFile/370KB_LF", files.realisticLf, output, false);
  RegisterConvertBenchmark("ConvertHexFile/370KB_CRLF_encoded", files.realisticCrLf, output, true);
  RegisterConvertBenchmark("ConvertHexFile/100MB_CRLF", files.largeCrLf, output, false);
  RegisterReadTextBenchmark("ReadHexText/370KB_CRLF", files.realisticCrLf);
}

int Run(int argc, char** argv) {
  // Has to come before the loop: it removes the --benchmark_ options it knows from argv and lowers
  // argc, so that the loop does not take them for hex files.
  benchmark::Initialize(&argc, argv);
  bool tableOnly = false;
  std::vector<fs::path> realFiles;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--table-only") == 0) {
      tableOnly = true;
    } else {
      realFiles.emplace_back(argv[i]);
    }
  }

  // Has to outlive RunSpecifiedBenchmarks, as the conversion benchmarks open the generated files
  // only when they run.
  const quarvell::testing::TempDir folder("quarvell-bench-");
  const GeneratedFiles files = Generate(folder.path());
  PrintExplanation();
  // The table comes before the benchmarks are registered: RegisterReadTextBenchmark keeps a file's
  // text in this process's memory, which would count towards the peak of children forked after it.
  const bool allHold = RunComparisons(Comparisons(files, realFiles), folder.path());
  if (!tableOnly) {
    std::printf("\n");
    RegisterBenchmarks(files, folder.path());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
  }
  // The in-process benchmarks have no targets and do not change the exit status.
  return allHold ? EXIT_SUCCESS : EXIT_FAILURE;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "quarvell-bench: %s\n", error.what());
    // Tells a run that broke off, for example because a reference tool is not installed, from one
    // that finished and missed a target, which exits with 1.
    return 2;
  }
}
