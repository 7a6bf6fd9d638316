#include "convert_benchmarks.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "quarvell/convert.h"
#include "quarvell/file.h"
#include "read_records.h"

namespace quarvell::bench {
namespace {

// Registers an in-process benchmark of run, which reads input once, reporting
// the input's bytes per second as MB/s.
template <typename Run>
void RegisterInputBenchmark(const std::string& name, const std::filesystem::path& input, Run run) {
  const auto inputBytes = static_cast<double>(std::filesystem::file_size(input));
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
  RegisterInputBenchmark(name, input, [=] { ConvertHexFile(input, output, encode); });
}

void RegisterOneThreadReadBenchmark(const std::string& name, const std::filesystem::path& input) {
  RegisterInputBenchmark(name, input, [=] {
    const std::uint64_t whole[] = {0};
    InputFile file(input);
    const auto image = std::make_unique<MarkedImage>();
    ReadHexRecords(file, *image, nullptr, whole);
    benchmark::DoNotOptimize(image->image.ImageLength);
  });
}

}  // namespace quarvell::bench
