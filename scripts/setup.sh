#!/usr/bin/env bash
# Installs the Debian/Ubuntu packages that building needs, when missing.
# Usage: scripts/setup.sh cli|run|test|windows|web
#   cli: quarvell-cli alone (no Qt); run: with the window; test: ./run-tests
# Another apt or dpkg at work (a second set-up, unattended upgrades) is waited
# for, up to QUARVELL_APT_LOCK_WAIT seconds (default 600).
set -euo pipefail
# The clang tools, as the checks name them.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh" --tools

cli_packages=(cmake ninja-build g++ nlohmann-json3-dev)
run_packages=("${cli_packages[@]}" qt6-base-dev)
test_packages=("${run_packages[@]}" googletest libgtest-dev libbenchmark-dev
  "${clang_packages[@]}" binutils srecord
  dpkg-dev file lintian desktop-file-utils appstream shared-mime-info xdg-utils
  libfile-mimeinfo-perl libglib2.0-bin cmark)
# The cross-build for Windows and what runs it: wine on a virtual display,
# and xdotool to drive windows there.
windows_packages=("${cli_packages[@]}" googletest "$clang_tidy" g++-mingw-w64-x86-64-posix wine wine64
  xvfb xauth xdotool unzip)
# The page: emscripten for the engine in WebAssembly, and the two browsers
# its tests drive, Chromium and Firefox ESR, with node and npm.
web_packages=(emscripten chromium firefox-esr nodejs)

case "${1:-}" in
  cli) wanted=("${cli_packages[@]}") ;;
  run) wanted=("${run_packages[@]}") ;;
  test) wanted=("${test_packages[@]}") ;;
  windows) wanted=("${windows_packages[@]}") ;;
  # Some builds of nodejs carry npm themselves.
  web) wanted=("${web_packages[@]}"); command -v npm >/dev/null || wanted+=(npm) ;;
  *) echo "usage: $0 cli|run|test|windows|web" >&2; exit 2 ;;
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
lock_wait=${QUARVELL_APT_LOCK_WAIT:-600}
[[ $lock_wait =~ ^[0-9]+$ ]] || { echo "QUARVELL_APT_LOCK_WAIT must be seconds, not $lock_wait" >&2; exit 2; }
retry_seconds=2

# apt-get update does not wait for the package lists' lock as install waits
# for dpkg's (DPkg::Lock::Timeout): it is tried again while another holds it.
update_package_lists() {
  local waited=0 output
  until output=$("${sudo[@]}" apt-get update -qq 2>&1); do
    if ! grep -q 'Could not get lock' <<<"$output" || ((waited >= lock_wait)); then
      echo "$output" >&2
      return 1
    fi
    ((waited > 0)) || echo "Waiting for another apt to finish (up to $lock_wait s)" >&2
    sleep "$retry_seconds"
    waited=$((waited + retry_seconds))
  done
  [[ -z $output ]] || echo "$output"
}

update_package_lists
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get -o DPkg::Lock::Timeout="$lock_wait" \
  install -y -qq --no-install-recommends "${missing[@]}"
