// The page's conversion call, natively: the same quarvell_convert that the
// page's module runs (ReadHexText and ImageFileOf on text already in memory),
// timed as bench/page.mjs times it in the page: three calls first, then runs
// calls, the median of their times printed in milliseconds.
//
//   quarvell-engine-time HEXFILE [RUNS]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "page_glue.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: quarvell-engine-time HEXFILE [RUNS]\n");
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "quarvell-engine-time: cannot read %s\n", argv[1]);
    return 2;
  }
  const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  const int runs = argc == 3 ? std::max(1, std::atoi(argv[2])) : 9;
  constexpr int kWarmUp = 3;
  std::vector<double> times;
  for (int i = 0; i < kWarmUp + runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    quarvell_free_conversion(quarvell_convert(text.data(), text.size(), 0));
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    if (i >= kWarmUp) times.push_back(took.count());
  }
  std::sort(times.begin(), times.end());
  std::printf("%.3f\n", times[times.size() / 2]);
  return 0;
}
