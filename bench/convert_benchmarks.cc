#include "convert_benchmarks.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "quarvell/convert.h"
#include "quarvell/file.h"
#include "read_records.h"

namespace quarvell::bench {

void RegisterConvertBenchmark(const std::string& name, const std::filesystem::path& input,
                              const std::filesystem::path& output, bool encode) {
  const auto inputBytes = static_cast<double>(std::filesystem::file_size(input));
  benchmark::RegisterBenchmark(name.c_str(),
                               [=](benchmark::State& state) {
                                 for (auto _ : state) ConvertHexFile(input, output, encode);
                                 state.counters["MB/s"] = benchmark::Counter(
                                     inputBytes * static_cast<double>(state.iterations()) / 1e6,
                                     benchmark::Counter::kIsRate);
                               })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
}

void RegisterOneThreadReadBenchmark(const std::string& name, const std::filesystem::path& input) {
  const auto inputBytes = static_cast<double>(std::filesystem::file_size(input));
  benchmark::RegisterBenchmark(name.c_str(),
                               [=](benchmark::State& state) {
                                 const std::uint64_t whole[] = {0};
                                 for (auto _ : state) {
                                   InputFile file(input);
                                   const auto image = std::make_unique<MarkedImage>();
                                   ReadHexRecords(file, *image, nullptr, whole);
                                   benchmark::DoNotOptimize(image->image.ImageLength);
                                 }
                                 state.counters["MB/s"] = benchmark::Counter(
                                     inputBytes * static_cast<double>(state.iterations()) / 1e6,
                                     benchmark::Counter::kIsRate);
                               })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
}

}  // namespace quarvell::bench
