// Measures the converter against the targets it has to meet and prints them
// side by side: on a generated 100 MB toolchain-shaped file against `wc -l`
// (time and peak memory), on a generated 370 KB file and on any hex files
// given as arguments against `objcopy -I ihex -O binary`. Then runs in-process
// benchmarks of ConvertHexFile unless --table-only is given. Exits 1 when a
// target is missed.
//
//   quarvell-bench [--table-only] [--benchmark_...] [HEXFILE...]

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "child_process.h"
#include "comparison.h"
#include "convert_benchmarks.h"
#include "hex_generator.h"

namespace {

namespace fs = std::filesystem;
using quarvell::bench::Comparison;
using quarvell::bench::LineEnding;

constexpr std::uintmax_t kLargeSize = 100'000'000;
constexpr std::uintmax_t kRealisticSize = 370'000;
constexpr long kLargeRssLimitKiB = 8L * 1024;
constexpr std::size_t kLargeRepetitions = 21;
constexpr std::size_t kSmallRepetitions = 51;

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "quarvell-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

struct GeneratedFiles {
  fs::path largeCrLf, largeLf, realisticCrLf, realisticLf, withoutConfiguration;
};

GeneratedFiles Generate(const fs::path& folder) {
  using quarvell::bench::WriteToolchainHex;
  GeneratedFiles files{folder / "large-crlf.hex", folder / "large-lf.hex",
                       folder / "realistic-crlf.hex", folder / "realistic-lf.hex",
                       folder / "no-configuration.hex"};
  WriteToolchainHex(files.largeCrLf, {kLargeSize, LineEnding::CrLf});
  WriteToolchainHex(files.largeLf, {kLargeSize, LineEnding::Lf});
  WriteToolchainHex(files.realisticCrLf, {kRealisticSize, LineEnding::CrLf});
  WriteToolchainHex(files.realisticLf, {kRealisticSize, LineEnding::Lf});
  WriteToolchainHex(files.withoutConfiguration, {kRealisticSize, LineEnding::CrLf, false});
  return files;
}

// Within 3 x the time of `wc -l`, in less than 8 MiB.
Comparison AgainstLineCount(const std::string& label, const fs::path& input) {
  return {label,
          input,
          Comparison::Reference::LineCount,
          3.0,
          true,
          kLargeRssLimitKiB,
          kLargeRepetitions};
}

// Faster than objcopy.
Comparison AgainstObjcopy(const std::string& label, const fs::path& input) {
  return {label, input, Comparison::Reference::Objcopy, 1.0, false, {}, kSmallRepetitions};
}

std::vector<Comparison> Comparisons(const GeneratedFiles& files,
                                    const std::vector<fs::path>& realFiles) {
  std::vector<Comparison> comparisons{
      AgainstLineCount("generated, CRLF", files.largeCrLf),
      AgainstLineCount("generated, LF", files.largeLf),
      AgainstObjcopy("generated, CRLF", files.realisticCrLf),
      AgainstObjcopy("generated, LF", files.realisticLf),
      AgainstObjcopy("generated, no config", files.withoutConfiguration),
  };
  for (const fs::path& file : realFiles) {
    comparisons.push_back(AgainstObjcopy(file.filename().string(), file));
  }
  return comparisons;
}

void PrintExplanation() {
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
  using quarvell::bench::RegisterOneThreadReadBenchmark;
  const fs::path output = folder / "in-process.bin";
  RegisterConvertBenchmark("ConvertHexFile/370KB_CRLF", files.realisticCrLf, output, false);
  RegisterConvertBenchmark("ConvertHexFile/370KB_LF", files.realisticLf, output, false);
  RegisterConvertBenchmark("ConvertHexFile/370KB_CRLF_encoded", files.realisticCrLf, output, true);
  RegisterConvertBenchmark("ConvertHexFile/100MB_CRLF", files.largeCrLf, output, false);
  RegisterOneThreadReadBenchmark("ReadHexRecords/100MB_CRLF_one_thread", files.largeCrLf);
}

int Run(int argc, char** argv) {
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

  const TempFolder folder;
  const GeneratedFiles files = Generate(folder.path());
  PrintExplanation();
  const bool allHold = RunComparisons(Comparisons(files, realFiles), folder.path());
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
    return 2;
  }
}
