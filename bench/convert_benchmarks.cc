/*
 * Registers in-process benchmarks of the whole conversion and of the text reading alone. Both
 * public functions wrap their work in a closure and hand it to RegisterInputBenchmark, which adds
 * the throughput counter. The work is not timed until the benchmark library runs what was
 * registered.
 */
#include "convert_benchmarks.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "quarvell/convert.h"
#include "quarvell/image.h"

namespace quarvell::bench {
namespace {

// Registers an in-process benchmark of run, which reads input once, reporting
// the input's bytes per second as MB/s.
template <typename Run>
void RegisterInputBenchmark(const std::string& name, const std::filesystem::path& input, Run run) {
  const auto inputBytes = static_cast<double>(std::filesystem::file_size(input));
  // The lambda copies run and inputBytes, because it is called after this function has returned.
  benchmark::RegisterBenchmark(name.c_str(),
                               [=](benchmark::State& state) {
                                 for (auto _ : state) run();
                                 state.counters["MB/s"] = benchmark::Counter(
                                     inputBytes * static_cast<double>(state.iterations()) / 1e6,
                                     benchmark::Counter::kIsRate);
                               })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
}

}  // namespace

void RegisterConvertBenchmark(const std::string& name, const std::filesystem::path& input,
                              const std::filesystem::path& output, bool encode) {
  RegisterInputBenchmark(name, input, [=] {
    ConvertHexFile(input, output, encode ? Encoding::kEncoded : Encoding::kPlain);
  });
}

void RegisterReadTextBenchmark(const std::string& name, const std::filesystem::path& input) {
  std::ifstream file(input, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  RegisterInputBenchmark(name, input, [text] {
    // A new image for each iteration, so that none starts from what the last one read; its
    // allocation is part of the measured time.
    const auto image = std::make_unique<ProgramImage>();
    ReadHexText(text, *image);
    // Keeps the compiler from dropping the read as unused.
    benchmark::DoNotOptimize(image->ImageLength);
  });
}

}  // namespace quarvell::bench
