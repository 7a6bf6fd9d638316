#!/usr/bin/env bash
# Checks the project's own sources: every heading of the Markdown pages must
# render as a heading, clang-format must leave the code as it is, and
# clang-tidy must find nothing (the clang of scripts/common.sh), using the
# compile commands of a clang build configured in BUILD_DIR (its own, not the
# sanitizer build's).
#
# Usage: scripts/lint.sh BUILD_DIR
set -euo pipefail

source "$(dirname "$0")/common.sh"
cd "$root"

stage "Markdown headings"
# What a reader of the source takes for a heading must render as one. Read
# plainly, a line that starts with ``` or ~~~ opens a code block or closes the
# open one of the same fence, whatever follows it, and a line outside code
# that starts with one to six # and a space is a heading. CommonMark (cmark)
# closes a block only on a fence alone on its line: a closing fence with text
# after it leaves the block open, and the headings after it render as code.
# Both readings must find the same heading lines.
plain_headings() {
  awk '
    fence == "" && /^(   |  | )?(```|~~~)/ { fence = substr($0, match($0, /[`~]/), 1); next }
    fence != "" && /^(   |  | )?(```|~~~)/ { if (substr($0, match($0, /[`~]/), 1) == fence) fence = ""; next }
    fence == "" && /^(   |  | )?#(#|##|###|####|#####)?( |\t|$)/ { print NR }
  ' "$1"
}
rendered_headings() {
  cmark --to xml --sourcepos "$1" | sed -n 's/^ *<heading sourcepos="\([0-9]*\):.*/\1/p'
}
command -v cmark >/dev/null || { echo "cmark is missing: scripts/setup.sh test installs it" >&2; exit 1; }
markdown=(README.md docs/manual.md docs/windows.md docs/design.md)
unrendered=0
for page in "${markdown[@]}"; do
  if ! difference=$(diff <(plain_headings "$page") <(rendered_headings "$page")); then
    sed -n 's/^< \([0-9]*\)$/\1/p' <<<"$difference" | while read -r line; do
      echo "$page:$line: does not render as a heading: $(sed -n "${line}p" "$page")"
    done
    sed -n 's/^> \([0-9]*\)$/\1/p' <<<"$difference" | while read -r line; do
      echo "$page:$line: renders as a heading, but reads as code or text: $(sed -n "${line}p" "$page")"
    done
    unrendered=1
  fi
done
[[ $unrendered -eq 0 ]] || exit 1
echo "Markdown: every heading of ${#markdown[@]} pages renders as one"

stage "clang-format"
mapfile -t sources < <(git ls-files -- engine cli ui win32 web tests bench fuzz | grep -E '\.(cc|h)$')
"$clang_format" --dry-run --Werror "${sources[@]}"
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
printf '%s\n' "${tidy[@]}" | xargs -P "$jobs" -n 1 "$clang_tidy" -p "$build" --quiet \
  --warnings-as-errors='*' --header-filter="^$root_pattern/(engine|cli|ui|win32|web|tests|bench|fuzz)/" 2>&1 |
  { grep -v '^[0-9]* warnings\? generated\.$' || true; }
echo "clang-tidy: ${#tidy[@]} files without findings"
