#!/usr/bin/env bash
# Takes screenshots of both windows on a virtual X display: the Qt window of
# a native build, and the Windows window, Quarvell.exe, under wine; and of the
# page in headless Chromium. Writes OUT_DIR/window-qt.png,
# OUT_DIR/window-windows.png and OUT_DIR/page.png. Needs xvfb, xdotool and
# imagemagick besides what the builds need.
#
# Usage: scripts/screenshots.sh OUT_DIR
set -euo pipefail

# Run on the virtual display: waits for the program's window, then captures.
if [[ ${1:-} == --capture ]]; then
  kind=$2 out=$3
  shift 3
  "$@" &
  program=$!
  if [[ $kind == qt ]]; then
    window=$(xdotool search --sync --onlyvisible --name '^Quarvell$' | head -n 1)
    sleep 1
    import -window "$window" "$out"
  else
    # The window shows inside wine's desktop, which fills the display and
    # has frames drawn by wine; the desktop's plain background is cut away.
    sleep 6
    import -window root -trim +repage "$out"
  fi
  kill "$program"
  exit 0
fi

out=$(mkdir -p "${1:?usage: $0 OUT_DIR}" && cd "$1" && pwd)
source "$(dirname "$0")/common.sh" build/screenshots
"$root/scripts/setup.sh" windows
source "$root/scripts/wine.sh"
screen='-screen 0 480x260x24'

stage "the Qt window"
cmake -S "$root" -B "$build/native" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DQUARVELL_TESTS=OFF -DQUARVELL_BENCH=OFF >/dev/null
cmake --build "$build/native" -j "$jobs" --target Quarvell
xvfb-run -a -s "$screen" "$0" --capture qt "$out/window-qt.png" "$build/native/ui/qt/Quarvell"

stage "the Windows window"
cmake -S "$root" -B "$build/cross" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DQUARVELL_TESTS=OFF -DQUARVELL_BENCH=OFF >/dev/null
cmake --build "$build/cross" -j "$jobs" --target Quarvell
start_display
make_prefix
desktop_size 480x260
stop_wine_and_display
trap - EXIT
xvfb-run -a -s "$screen" "$0" --capture windows "$out/window-windows.png" \
  "$wine" "$build/cross/ui/win32/Quarvell.exe"
wineserver -k || true

stage "the page"
"$root/scripts/web.sh" "$build/web" screenshot "$out/page.png"
echo "Screenshots in $out"
