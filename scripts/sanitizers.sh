#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer, runs
# the whole test suite in that build, then fuzzes the converter for a bounded
# time. Fails on any failing test and on any sanitizer or fuzzer finding.
#
# Usage: scripts/sanitizers.sh BUILD_DIR
#   QUARVELL_FUZZ_SECONDS  how long to fuzz (default 60)
#   QUARVELL_UI            OFF to build and test without the window (default ON)
set -euo pipefail

source "$(dirname "$0")/common.sh"
fuzz_seconds=${QUARVELL_FUZZ_SECONDS:-60}

stage "sanitizer build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUARVELL_SANITIZE=ON -DQUARVELL_WERROR=ON -DQUARVELL_BENCH=OFF \
  -DQUARVELL_UI="${QUARVELL_UI:-ON}" -DQUARVELL_WEB=OFF
cmake --build "$build" -j "$jobs"

# Leak detection stays on, for the window's tests too.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen
stage "the suite under the sanitizers"
ctest --test-dir "$build" --output-on-failure -j "$jobs"

# The fuzzer adds what it finds to its corpus, so it works on a copy.
corpus="$build/fuzz/corpus"
findings="$build/fuzz/findings"
mkdir -p "$corpus" "$findings"
cp "$root"/fuzz/corpus/* "$corpus"/
stage "fuzzing"
echo "Fuzzing for ${fuzz_seconds} s; findings go to $findings"
"$build/fuzz/convert_fuzzer" -max_total_time="$fuzz_seconds" -timeout=25 -print_final_stats=1 \
  -artifact_prefix="$findings/" "$corpus"
