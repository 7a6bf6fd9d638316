#!/usr/bin/env bash
# Installs the Debian/Ubuntu packages that building needs, when missing.
# Usage: scripts/setup.sh run|test|windows|web
set -euo pipefail

run_packages=(cmake ninja-build g++ qt6-base-dev)
test_packages=("${run_packages[@]}" googletest libgtest-dev libbenchmark-dev
  clang libclang-rt-14-dev clang-format clang-tidy binutils srecord
  dpkg-dev file lintian desktop-file-utils appstream shared-mime-info xdg-utils
  libfile-mimeinfo-perl libglib2.0-bin)
# The cross-build for Windows and what runs it: wine on a virtual display,
# and xdotool to drive windows there.
windows_packages=(cmake ninja-build g++ googletest clang-tidy g++-mingw-w64-x86-64-posix wine wine64
  xvfb xauth xdotool unzip)
# The page: emscripten for the engine in WebAssembly, and Chromium with node
# and npm for its tests.
web_packages=(emscripten chromium nodejs)

case "${1:-}" in
  run) wanted=("${run_packages[@]}") ;;
  test) wanted=("${test_packages[@]}") ;;
  windows) wanted=("${windows_packages[@]}") ;;
  # Some builds of nodejs carry npm themselves.
  web) wanted=("${web_packages[@]}"); command -v npm >/dev/null || wanted+=(npm) ;;
  *) echo "usage: $0 run|test|windows|web" >&2; exit 2 ;;
esac

if ! command -v dpkg-query >/dev/null || ! command -v apt-get >/dev/null; then
  for tool in cmake ninja c++; do
    command -v "$tool" >/dev/null || echo "missing: $tool" >&2
  done
  echo "Not a Debian or Ubuntu system: install the equivalents of: ${wanted[*]}" >&2
  exit 0
fi

missing=()
for package in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
