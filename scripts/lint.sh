#!/usr/bin/env bash
# Checks the project's own sources: clang-format 14 must leave them as they
# are, and clang-tidy 14 must find nothing, using the compile commands of a
# clang build configured in BUILD_DIR (its own, not the sanitizer build's).
#
# Usage: scripts/lint.sh BUILD_DIR
set -euo pipefail

source "$(dirname "$0")/common.sh"
cd "$root"

stage "clang-format"
mapfile -t sources < <(git ls-files -- engine cli ui win32 web tests bench fuzz | grep -E '\.(cc|h)$')
clang-format-14 --dry-run --Werror "${sources[@]}"
echo "clang-format: ${#sources[@]} files as formatted"

stage "clang-tidy"
# Sanitizers on, so that the fuzzer's sources get compile commands too.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" \
  -DQUARVELL_SANITIZE=ON -DQUARVELL_BENCH=ON >/dev/null
# The window's sources include headers that Qt's tools generate.
mapfile -t autogen < <(ninja -C "$build" -t targets | sed -n 's/^\([A-Za-z0-9_]*_autogen\): phony$/\1/p')
if [[ ${#autogen[@]} -gt 0 ]]; then
  cmake --build "$build" -j "$jobs" --target "${autogen[@]}" >/dev/null
fi

# Only files that this platform compiles (not the Win32 file layer).
compiled=$(grep -o '"file": "[^"]*"' "$build/compile_commands.json" | cut -d'"' -f4 | sort -u)
tidy=()
for source in "${sources[@]}"; do
  if [[ $source =~ \.cc$ ]] && grep -qxF "$root/$source" <<<"$compiled"; then
    tidy+=("$source")
  fi
done
# Findings in the project's own headers count too, not those in Qt's or in
# the headers generated into the build folder.
root_pattern=$(sed 's/[][\.^$*+?(){}|]/\\&/g' <<<"$root")
# clang-tidy counts the warnings it suppressed in system headers on every
# file; only its findings are worth showing.
printf '%s\n' "${tidy[@]}" | xargs -P "$jobs" -n 1 clang-tidy-14 -p "$build" --quiet \
  --warnings-as-errors='*' --header-filter="^$root_pattern/(engine|cli|ui|win32|web|tests|bench|fuzz)/" 2>&1 |
  { grep -v '^[0-9]* warnings\? generated\.$' || true; }
echo "clang-tidy: ${#tidy[@]} files without findings"
