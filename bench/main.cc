// Measures the converter against the targets it has to meet and prints them
// side by side: on a generated 100 MB toolchain-shaped file against `wc -l`
// and `objcopy -I ihex -O binary`, and with --strict, --verbose and --json
// against itself plain; on a generated 370 KB file and on any hex files given
// as arguments against objcopy and srec_cat; with --earlier-build, plain and
// --encode against that build of quarvell-cli (the one before the warnings,
// 57db4f2) on the 100 MB files and the files given; each with the
// converter's peak memory. Then runs in-process benchmarks unless
// --table-only is given. Exits 1 when a target is missed.
//
//   quarvell-bench [--table-only] [--earlier-build=QUARVELL_CLI] [--benchmark_...] [HEXFILE...]

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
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
constexpr long kRssLimitKiB = 6L * 1024;  // whatever the size and the mode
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

// Within 3 x the time of `wc -l`.
Comparison AgainstLineCount(const std::string& label, const fs::path& input) {
  return {
      label, input, Comparison::Reference::LineCount, 3.0, true, kRssLimitKiB, kLargeRepetitions};
}

// Every check and its report within 2 x the plain conversion's time.
Comparison CheckingAgainstPlain(const std::string& option, const fs::path& input) {
  return {"generated, CRLF", input,   Comparison::Reference::Plain, 2.0, true, kRssLimitKiB,
          kLargeRepetitions, {option}};
}

// Within 1.05 x the time of the build before the warnings, with the same options.
Comparison AgainstEarlierBuild(const std::string& label, const fs::path& input,
                               const std::vector<std::string>& options,
                               const fs::path& earlierBuild, std::size_t repetitions) {
  return {label,       input,   Comparison::Reference::EarlierBuild,
          1.05,        true,    kRssLimitKiB,
          repetitions, options, earlierBuild};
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
                                    const std::vector<fs::path>& realFiles,
                                    const fs::path& earlierBuild) {
  using Reference = Comparison::Reference;
  std::vector<Comparison> comparisons{
      AgainstLineCount("generated, CRLF", files.largeCrLf),
      ShownBeside(Reference::Objcopy, "generated, CRLF", files.largeCrLf, kLargeRepetitions),
      AgainstLineCount("generated, LF", files.largeLf),
      FasterThanObjcopy("generated, CRLF", files.realisticCrLf),
      ShownBeside(Reference::SrecCat, "generated, CRLF", files.realisticCrLf, kSmallRepetitions),
      FasterThanObjcopy("generated, LF", files.realisticLf),
      FasterThanObjcopy("generated, no config", files.withoutConfiguration),
      CheckingAgainstPlain("--strict", files.largeCrLf),
      CheckingAgainstPlain("--verbose", files.largeCrLf),
      CheckingAgainstPlain("--json", files.largeCrLf),
  };
  for (const fs::path& file : realFiles) {
    const std::string label = file.filename().string();
    comparisons.push_back(ShownBeside(Reference::Objcopy, label, file, kSmallRepetitions));
    comparisons.push_back(ShownBeside(Reference::SrecCat, label, file, kSmallRepetitions));
  }
  if (earlierBuild.empty()) return comparisons;
  for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"--encode"}}) {
    comparisons.push_back(AgainstEarlierBuild("generated, CRLF", files.largeCrLf, options,
                                              earlierBuild, kLargeRepetitions));
    comparisons.push_back(AgainstEarlierBuild("generated, LF", files.largeLf, options, earlierBuild,
                                              kLargeRepetitions));
    for (const fs::path& file : realFiles)
      comparisons.push_back(AgainstEarlierBuild(file.filename().string(), file, options,
                                                earlierBuild, kSmallRepetitions));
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
  benchmark::Initialize(&argc, argv);
  bool tableOnly = false;
  std::vector<fs::path> realFiles;
  fs::path earlierBuild;
  constexpr std::string_view kEarlierBuild = "--earlier-build=";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--table-only") == 0) {
      tableOnly = true;
    } else if (std::string_view(argv[i]).starts_with(kEarlierBuild)) {
      earlierBuild = std::string_view(argv[i]).substr(kEarlierBuild.size());
    } else {
      realFiles.emplace_back(argv[i]);
    }
  }

  const quarvell::testing::TempDir folder("quarvell-bench-");
  const GeneratedFiles files = Generate(folder.path());
  PrintExplanation();
  const bool allHold = RunComparisons(Comparisons(files, realFiles, earlierBuild), folder.path());
  if (!tableOnly) {
    std::printf("\n");
    RegisterBenchmarks(files, folder.path());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
  }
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
