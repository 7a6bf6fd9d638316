#!/usr/bin/env bash
# Builds the page (the engine in WebAssembly, one self-contained HTML file)
# and quarvell-cli, installs the tests' one npm package from the lock file,
# and runs the page's tests in headless Chromium and Firefox ESR against
# quarvell-cli's bytes; or, given screenshot FILE, takes the page's picture
# instead.
# A folder that holds no build yet gets a release build without the window.
#
# Usage: scripts/web.sh BUILD_DIR [screenshot FILE]
#   QUARVELL_HEX_FILES  folders of more hex files to compare on, ':' between
#   QUARVELL_BROWSERS   which browsers, of "chromium firefox" (both by default)
#   QUARVELL_CHROMIUM, QUARVELL_FIREFOX  the browsers, when not chromium and
#                       firefox-esr on PATH
#   QUARVELL_SCREENSHOTS  a folder to keep the layout's screenshots in
set -euo pipefail

screenshot=
if [[ ${2:-} == screenshot ]]; then
  screenshot=$(realpath -m "${3:?usage: $0 BUILD_DIR [screenshot FILE]}")
  set -- "$1"
fi
source "$(dirname "$0")/common.sh"
"$root/scripts/setup.sh" web

stage "the page, built with emscripten"
if [[ ! -f $build/CMakeCache.txt ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUARVELL_WERROR=ON \
    -DQUARVELL_UI=OFF -DQUARVELL_TESTS=OFF -DQUARVELL_BENCH=OFF >/dev/null
fi
cmake --build "$build" -j "$jobs" --target quarvell-cli quarvell_page
page=$build/web-page/web/quarvell.html
echo "$page: $(stat -c %s "$page") bytes, $(gzip -9 -n -c "$page" | wc -c) gzip'd"

stage "the page's tests: npm ci"
cd "$root/web/test"
# Each request gives up after a minute and is tried twice more, so that a
# registry out of reach fails the stage instead of holding it.
if ! timeout 600 npm ci --ignore-scripts --no-audit --no-fund --fetch-timeout=60000 \
  --fetch-retries=2 --loglevel=error; then
  echo "$0: npm ci failed: is the registry reachable ($(npm config get registry))?" >&2
  exit 1
fi

export QUARVELL_PAGE=$page QUARVELL_CLI=$build/cli/quarvell-cli
if [[ -n $screenshot ]]; then
  node screenshot.mjs "$screenshot"
  exit 0
fi
stage "the page's tests in headless Chromium and Firefox ESR"
node --test --test-reporter=spec page.test.mjs
