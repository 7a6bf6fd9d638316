#!/usr/bin/env bash
# Cross-builds the engine, quarvell-cli, the window and the tests for 64-bit
# Windows with mingw-w64 and checks them under wine (scripts/wine.sh: a prefix
# of its own inside BUILD_DIR, on a virtual display of its own): the programs'
# imports, resources and hardening, the suite through CTest (the window's
# layout again at 144 dpi) and that it left no temporary file, a
# byte-for-byte comparison with the Linux build on the example and on
# generated inputs, the ZIP; and clang-tidy on the sources that only Windows
# compiles. Each stage is a function; the list at the end
# runs them in order. Tests of the Windows build belong to the cross-build's
# CTest, which run_suite runs.
#
# Usage: scripts/windows.sh BUILD_DIR
#   QUARVELL_COMPARE_INPUTS  how many generated inputs to compare (default 300)
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
"$root/scripts/setup.sh" windows
# The ZIP holds the page.
"$root/scripts/setup.sh" web

source "$root/scripts/wine.sh"

compare_inputs=${QUARVELL_COMPARE_INPUTS:-300}
cross=$build/cross
linux=$build/linux

build_googletest() {
  [[ -f $build/googletest/lib/cmake/GTest/GTestConfig.cmake ]] && return
  stage "GoogleTest for Windows from /usr/src/googletest"
  cmake -S /usr/src/googletest -B "$build/googletest-build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_GMOCK=OFF -DCMAKE_INSTALL_PREFIX="$build/googletest" >/dev/null
  cmake --build "$build/googletest-build" -j "$jobs" >/dev/null
  cmake --install "$build/googletest-build" >/dev/null
}

# With default options and no GoogleTest for the target, the cross-build
# still configures, says that the tests are left out, and names no Linux
# package.
configure_with_defaults() {
  stage "cross-build configured with default options"
  local messages
  messages=$(cmake -S "$root" -B "$build/defaults" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" 2>&1)
  grep -qF "GoogleTest not found for this target: the tests are not built" <<<"$messages" ||
    { echo "$messages" >&2; echo "no message about the tests being left out" >&2; exit 1; }
  if grep -E -- '-dev\b|apt' <<<"$messages"; then
    echo "the cross-build's messages name Linux packages" >&2
    exit 1
  fi
}

cross_build() {
  stage "cross-build, warnings as errors"
  cmake -S "$root" -B "$cross" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUARVELL_WERROR=ON \
    -DGTest_DIR="$build/googletest/lib/cmake/GTest" \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$wine" >/dev/null
  cmake --build "$cross" -j "$jobs"
}

# clang-tidy on the sources that only the Windows build compiles (the Linux
# lint never sees them), with the target's own headers. Two checks are off for
# them: Windows handle types are pointer typedefs, so "const HANDLE" is the
# const handle that is meant, and the file layer keeps its handle in an
# integer.
tidy_windows_sources() {
  stage "clang-tidy on the Windows-only sources"
  local gcc=x86_64-w64-mingw32-g++-posix includes=() sources=()
  # The C++ library's and the system's headers, not GCC's own intrinsics.
  mapfile -t includes < <(echo | "$gcc" -E -x c++ - -v 2>&1 |
    sed -n '/^#include <...> search starts here:$/,/^End of search list\.$/s/^ //p' |
    grep -vE '/include(-fixed)?$' | sed 's/^/--extra-arg-before=-isystem/')
  mapfile -t sources < <(grep -o '"file": "[^"]*"' "$cross/compile_commands.json" | cut -d'"' -f4 |
    grep -F "$root/" | grep -v "^$build/" | grep -E 'win32.*\.cc$' | sort -u)
  local root_pattern
  root_pattern=$(sed 's/[][\.^$*+?(){}|]/\\&/g' <<<"$root")
  printf '%s\n' "${sources[@]}" | xargs -P "$jobs" -n 1 "$clang_tidy" -p "$cross" --quiet \
    "${includes[@]}" --extra-arg=--target=x86_64-w64-mingw32 \
    --checks=-misc-misplaced-const,-performance-no-int-to-ptr --warnings-as-errors='*' \
    --header-filter="^$root_pattern/(engine|cli|ui|win32|tests)/" 2>&1 |
    { grep -v '^[0-9]* warnings\? generated\.$' || true; }
  echo "clang-tidy: ${#sources[@]} Windows-only files without findings"
}

# Only DLLs that every Windows has: the programs are linked statically.
check_imports() {
  stage "imports of the .exe files"
  local system='^(kernel32|user32|gdi32|shell32|comdlg32|comctl32|advapi32|ole32|msvcrt|ws2_32)\.dll$'
  local exe dll dlls bad=0
  while IFS= read -r exe; do
    dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p')
    echo "${exe#"$cross"/}:" $dlls
    while IFS= read -r dll; do
      if ! grep -qiE "$system" <<<"$dll"; then
        echo "${exe#"$cross"/} imports $dll, which is not a system DLL" >&2
        bad=1
      fi
    done <<<"$dlls"
  done < <(find "$cross" -name '*.exe' -not -path '*/CMakeFiles/*')
  return "$bad"
}

# What each program file says it is: the icon, the version resource with the
# project's version and the licence, and a manifest that declares long paths
# and the supported systems; quarvell-cli's also asks for UTF-8 as its code page.
check_resources() {
  stage "resources of the .exe files"
  local version exe dump bad=0
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$cross/CMakeCache.txt")
  for exe in "$cross/ui/win32/Quarvell.exe" "$cross/cli/quarvell-cli.exe"; do
    # The dump doubles the manifest's quotes.
    dump=$(x86_64-w64-mingw32-windres -i "$exe" -O rc | sed 's/""/"/g')
    local wanted=('RT_GROUP_ICON' 'VERSIONINFO' "VALUE \"FileVersion\", \"$version\""
      "VALUE \"ProductVersion\", \"$version\"" 'VALUE "ProductName", "Quarvell"'
      'VALUE "FileDescription", "Quarvell' 'VALUE "LegalCopyright", ".*MIT License'
      'RT_MANIFEST' '<longPathAware[^>]*>true</longPathAware>' '<supportedOS Id=')
    if [[ $exe == *quarvell-cli.exe ]]; then
      wanted+=('<activeCodePage[^>]*>UTF-8</activeCodePage>')
    fi
    local pattern lacking=0
    for pattern in "${wanted[@]}"; do
      # Not through a pipe: grep -q would leave early and fail its writer.
      if ! grep -q -- "$pattern" <<<"$dump"; then
        echo "${exe#"$cross"/} lacks $pattern" >&2
        lacking=1
      fi
    done
    [[ $lacking -eq 0 ]] && echo "${exe#"$cross"/}: icon, version $version, manifest"
    bad=$((bad | lacking))
  done
  return "$bad"
}

# The hardening that the linker gives Windows programs: address space
# randomisation, with the high addresses, and no running of data.
check_hardening() {
  stage "hardening of the .exe files"
  local exe flags flag bad=0
  while IFS= read -r exe; do
    flags=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n '/^DllCharacteristics/,/^[A-Z]/p')
    for flag in DYNAMIC_BASE HIGH_ENTROPY_VA NX_COMPAT; do
      if ! grep -qw "$flag" <<<"$flags"; then
        echo "${exe#"$cross"/} is not $flag" >&2
        bad=1
      fi
    done
  done < <(find "$cross" -name '*.exe' -not -path '*/CMakeFiles/*')
  [[ $bad == 0 ]] && echo "every .exe: DYNAMIC_BASE HIGH_ENTROPY_VA NX_COMPAT"
  return "$bad"
}

# A test that CTest ends at its time limit leaves no program running. This
# one starts quarvell-cli.exe from cmd, as a test starts the programs it
# checks, on an input that never ends: a pipe that is held open and never
# written to, whose opening also says that the program started.
check_timed_out_test_leaves_nothing() {
  stage "a test timed out under wine leaves no program running"
  local folder=$build/timeout-check
  rm -rf "$folder"
  mkdir -p "$folder"
  cp "$cross/cli/quarvell-cli.exe" "$folder/"
  mkfifo "$folder/input.hex"
  printf '%s\n' "add_test(hangs \"$wine\" cmd /c \"quarvell-cli.exe convert input.hex out.bin\")" \
    "set_tests_properties(hangs PROPERTIES TIMEOUT 20 ENVIRONMENT QUARVELL_TIMEOUT_CHECK=$$)" \
    >"$folder/CTestTestfile.cmake"
  (exec 3>"$folder/input.hex" && touch "$folder/opened" && exec sleep 600) &
  local holder=$! status=0
  ctest --test-dir "$folder" >"$folder/ctest.log" 2>&1 || status=$?
  # Until the programs have been looked for: it ends the program's wait.
  trap 'kill "$holder" 2>/dev/null || true' RETURN
  if [[ $status -eq 0 ]] || ! grep -q 'Timeout' "$folder/ctest.log"; then
    cat "$folder/ctest.log" >&2
    echo "the test did not time out" >&2
    return 1
  fi
  [[ -f $folder/opened ]] ||
    { echo "quarvell-cli.exe did not start within the test's time limit" >&2; return 1; }
  local left=() entry
  # Wine's own programs, which the test's first program started, end once
  # the test's have: a few seconds.
  for _ in $(seq 150); do
    left=()
    for entry in /proc/[0-9]*; do
      grep -qxzF "QUARVELL_TIMEOUT_CHECK=$$" "$entry/environ" 2>/dev/null &&
        left+=("${entry#/proc/} $(cat "$entry/comm" 2>/dev/null)")
    done
    [[ ${#left[@]} -eq 0 ]] && break
    sleep 0.2
  done
  if [[ ${#left[@]} -ne 0 ]]; then
    echo "left running after the test timed out: ${left[*]}" >&2
    wineserver -k 2>/dev/null || true
    return 1
  fi
  echo "quarvell-cli.exe started, the test timed out, nothing was left running"
}

# The Windows tests make their temporary folders in the prefix's own, which
# nothing else uses: what is new there after them, a test left behind.
prefix_temporaries() {
  find "$WINEPREFIX/drive_c/users" -mindepth 2 -maxdepth 2 -name Temp -print -quit
}
temporaries_before=
note_prefix_temporaries() {
  local folder
  folder=$(prefix_temporaries)
  [[ -n $folder ]] || { echo "the wine prefix has no temporary folder" >&2; return 1; }
  temporaries_before=$(entries "$folder" 1)
}
check_prefix_temporaries() {
  stage "the Windows tests left no temporary file"
  local folder left
  folder=$(prefix_temporaries)
  left=$(grep -vxF -f <(echo "$temporaries_before") <(entries "$folder" 1) || true)
  if [[ -n $left ]]; then
    echo "left in $folder by the tests:" >&2
    echo "$left" >&2
    return 1
  fi
  echo "nothing new in $folder"
}

# The window's tests one at a time: they find the dialogs and boxes on the
# one desktop by their titles.
run_suite() {
  stage "the suite under wine"
  prefix_dpi 96
  ctest --test-dir "$cross" --output-on-failure --no-tests=error -j "$jobs" -LE window
  stage "the window's tests under wine"
  ctest --test-dir "$cross" --output-on-failure --no-tests=error -L window
}

# The window's layout, pictures and fonts again at 144 dpi (150 %), as
# Windows scales them at that setting; the prefix is at 96 dpi again after.
run_window_tests_at_144_dpi() {
  stage "the window's layout tests at 144 dpi"
  prefix_dpi 144
  local status=0
  ctest --test-dir "$cross" --output-on-failure --no-tests=error -L window \
    -R 'DpiTest|Pictures|ControlsKeepTheirPlacesAndShowTheirTextsWhole|HasItsPictures' || status=$?
  prefix_dpi 96
  return "$status"
}

linux_build() {
  stage "Linux quarvell-cli to compare with"
  cmake -S "$root" -B "$linux" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUARVELL_TESTS=OFF \
    -DQUARVELL_UI=OFF -DQUARVELL_BENCH=OFF -DQUARVELL_WEB=OFF >/dev/null
  cmake --build "$linux" -j "$jobs" --target quarvell-cli
}

windows_cli() { "$wine" "$cross/cli/quarvell-cli.exe" "$@"; }
linux_cli() { "$linux/cli/quarvell-cli" "$@"; }

# Random record lines of every kind the reader meets: data records of any
# count and address, type-04 records, end-of-file records, other types,
# short, long and unmarked lines, lower case, every line end, a stray 0x1A.
generate_inputs() {
  local folder=$1 count=$2
  awk -v folder="$folder" -v count="$count" 'BEGIN {
    srand(20240611)
    ends[0] = "\r\n"; ends[1] = "\r\n"; ends[2] = "\r\n"; ends[3] = "\n"; ends[4] = "\r"
    for (n = 0; n < count; n++) {
      file = sprintf("%s/%03d.hex", folder, n)
      printf "" > file
      lines = int(rand() * 80)
      lineEnd = ends[int(rand() * 5)]
      for (l = 0; l < lines; l++) {
        kind = rand()
        if (kind < 0.6) {
          size = int(rand() * 10) * 4 + (rand() < 0.2 ? int(rand() * 4) : 0)
          line = sprintf(":%02X%04X00", size, int(rand() * 65536))
          for (b = 0; b < size; b++) line = line sprintf("%02X", int(rand() * 256))
          line = line sprintf("%02X", int(rand() * 256))
        } else if (kind < 0.75) {
          upper = rand() < 0.8 ? int(rand() * 2) : int(rand() * 65536)
          line = sprintf(":02000004%04X%02X", upper, int(rand() * 256))
        } else if (kind < 0.8) {
          line = sprintf(":0000000%dFF", int(rand() * 6))
        } else if (kind < 0.85) {
          line = ":00000001FF"
        } else if (kind < 0.9) {
          line = substr(":10000000000102030405060708090A0B0C0D0E0F78", 1, int(rand() * 14))
        } else if (kind < 0.95) {
          line = ":"
          for (b = 0; b < 60; b++) line = line sprintf("%02x", int(rand() * 256))
        } else {
          line = sprintf("x%d junk %c", int(rand() * 1000), 32 + int(rand() * 95))
        }
        if (rand() < 0.1) line = tolower(line)
        if (rand() < 0.01) line = line sprintf("%c", 26)
        printf "%s%s", line, (rand() < 0.05 ? ends[int(rand() * 5)] : lineEnd) > file
      }
      close(file)
    }
  }'
}

# Writes the image of every input in folder $2 (plain and encoded) into
# folder $3 with converter $1. What the converter says of the inputs (the
# generated ones warn) goes to $3.messages, input by input, not into the
# log: each input's messages to a file of their own first, as conversions
# running at once would mix their lines in one.
convert_all() {
  local converter=$1 inputs=$2 outputs=$3
  mkdir -p "$outputs" "$outputs.said"
  export -f windows_cli linux_cli
  export wine cross linux
  find "$inputs" -name '*.hex' -printf '%f\n' | sort |
    xargs -P "$jobs" -I{} bash -c '{ "$0" convert "$1/$3" "$2/$3.bin" &&
      "$0" convert --encode "$1/$3" "$2/$3.encoded.bin"; } 2>"$2.said/$3"' \
      "$converter" "$inputs" "$outputs" {} || { cat "$outputs.said"/* >&2; return 1; }
  cat "$outputs.said"/* >"$outputs.messages"
}

# A file's lines without carriage returns.
lines_of() { tr -d '\r' <"$1"; }

compare_with_linux() {
  stage "Windows and Linux quarvell-cli on $compare_inputs generated inputs and the examples"
  local folder=$build/compare
  rm -rf "$folder"
  mkdir -p "$folder/in"
  generate_inputs "$folder/in" "$compare_inputs"
  cp "$root"/examples/*.hex "$root"/fuzz/corpus/*.hex "$folder/in/"
  convert_all linux_cli "$folder/in" "$folder/linux"
  convert_all windows_cli "$folder/in" "$folder/windows"
  local images
  images=$(find "$folder/linux" -name '*.bin' | wc -l)
  [[ $images -eq $((2 * $(find "$folder/in" -name '*.hex' | wc -l))) ]] ||
    { echo "Linux made only $images images" >&2; exit 1; }
  diff -r "$folder/linux" "$folder/windows"
  if ! diff <(lines_of "$folder/linux.messages") <(lines_of "$folder/windows.messages") >&2
  then
    echo "Windows and Linux quarvell-cli warn differently (< Linux, > Windows)" >&2
    exit 1
  fi
  echo "$images images, byte for byte the same; the same $(wc -l <"$folder/linux.messages")" \
    "warnings on the inputs, in $folder/linux.messages"
}

# The ZIP for Windows users: the two programs, the page, the licence and the
# read-me.
package_zip() {
  stage "the Windows ZIP"
  rm -rf "$cross/packages"
  cpack --config "$cross/CPackConfig.cmake" -B "$cross/packages" -G ZIP >/dev/null
  local zip expected listed
  zip=$(find "$cross/packages" -maxdepth 1 -name 'quarvell-*-win64.zip')
  local top
  top=$(basename "$zip" .zip)
  expected=$(printf '%s\n' "$top/LICENSE.txt" "$top/Quarvell.exe" "$top/README.txt" \
    "$top/quarvell-cli.exe" "$top/quarvell.html" | sort)
  listed=$(unzip -Z1 "$zip" | grep -v '/$' | sort)
  if [[ $listed != "$expected" ]]; then
    echo "$zip holds:" >&2
    echo "$listed" >&2
    exit 1
  fi
  echo "$(basename "$zip"): $(du -k "$zip" | cut -f1) KiB," $(unzip -Z1 "$zip" | grep -v '/$')
}

start_display
make_prefix
configure_with_defaults
build_googletest
cross_build
tidy_windows_sources
check_imports
check_resources
check_hardening
check_timed_out_test_leaves_nothing
note_prefix_temporaries
run_suite
run_window_tests_at_144_dpi
check_prefix_temporaries
linux_build
compare_with_linux
package_zip
stop_wine_and_display
trap - EXIT
stage "Windows checks done"
