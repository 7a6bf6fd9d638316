#!/usr/bin/env bash
# Cross-builds the Windows window, Quarvell.exe, with its GUI tests, checks
# that the program imports only system DLLs, and runs the tests under wine on
# a virtual X display, in a wine prefix of the build's own.
#
# Usage: scripts/windows-gui.sh BUILD_DIR
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# wine quietly, without the .NET and HTML engines it would offer to install.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

# Builds GoogleTest for Windows from Debian's sources into DIR/install.
windows_googletest() {
  local dir=$1
  cmake -S /usr/src/googletest -B "$dir/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DBUILD_GMOCK=OFF \
    -DCMAKE_INSTALL_PREFIX="$dir/install" >/dev/null
  cmake --build "$dir/build" -j 6 >/dev/null
  cmake --install "$dir/build" >/dev/null
}

# A wine prefix at PREFIX, made once. Its programs run in one virtual
# desktop, where wine draws the windows' frames itself and no window manager
# is needed.
windows_prefix() {
  local prefix=$1
  if [[ ! -f $prefix/system.reg ]]; then
    WINEPREFIX=$prefix xvfb-run -a wineboot --init >/dev/null 2>&1
    WINEPREFIX=$prefix wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f \
      >/dev/null 2>&1
    WINEPREFIX=$prefix wineserver -w
  fi
}

# Sets the virtual desktop's size, e.g. 1024x768.
windows_desktop_size() {
  local prefix=$1 size=$2
  WINEPREFIX=$prefix wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d "$size" \
    /f >/dev/null 2>&1
  WINEPREFIX=$prefix wineserver -w
}

# Configures and builds the window and its tests for Windows in BUILD.
windows_build_window() {
  local build=$1
  windows_googletest "$build/googletest"
  cmake -S "$root" -B "$build/project" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
    -DCMAKE_CROSSCOMPILING_EMULATOR=wine \
    -DGTest_DIR="$build/googletest/install/lib/cmake/GTest" \
    -DQUARVELL_WERROR=ON -DQUARVELL_BENCH=OFF >/dev/null
  cmake --build "$build/project" -j 6 --target Quarvell quarvell_win32_gui_tests
}

# Fails unless the program imports system DLLs alone.
windows_check_imports() {
  local program=$1
  local system='^(kernel32|user32|gdi32|comdlg32|comctl32|shell32|msvcrt)\.dll$'
  local imports
  imports=$(x86_64-w64-mingw32-objdump -p "$program" | sed -n 's/^\s*DLL Name: //p')
  echo "$(basename "$program") imports:" $imports
  if grep -viE "$system" <<<"$imports"; then
    echo "$program imports DLLs that Windows does not have" >&2
    return 1
  fi
}

# Builds in BUILD and runs the window's tests with the wine prefix PREFIX.
windows_gui_tests() {
  local build=$1 prefix=$2
  windows_build_window "$build"
  windows_check_imports "$build/project/ui/win32/Quarvell.exe"
  windows_prefix "$prefix"
  windows_desktop_size "$prefix" 1024x768
  WINEPREFIX=$prefix xvfb-run -a -s '-screen 0 1024x768x24' \
    ctest --test-dir "$build/project" -L window --output-on-failure
  WINEPREFIX=$prefix wineserver -w
}

if [[ ${BASH_SOURCE[0]} == "$0" ]]; then
  windows_gui_tests "$build" "$build/wine"
fi
