#!/usr/bin/env bash
# Installs a build into a temporary prefix and runs the installed quarvell-cli
# on the example, then makes the two .deb packages (quarvell-cli, and the
# window's quarvell) and the .tar.gz and checks their files, the packages'
# metadata, the type that the desktop gives hex files, and lintian's verdict
# (errors and missing hardening fail, other tags show). A build without the
# window (-DQUARVELL_UI=OFF) makes and checks quarvell-cli's package alone.
# A folder that holds no build yet gets a release build with the window.
#
# Usage: scripts/package.sh BUILD_DIR    (the packages go to BUILD_DIR/packages)
set -euo pipefail

source "$(dirname "$0")/common.sh"

if [[ ! -f $build/CMakeCache.txt ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DQUARVELL_TESTS=OFF -DQUARVELL_BENCH=OFF >/dev/null
fi
cmake --build "$build" -j "$jobs"
window=false
[[ -x $build/ui/qt/Quarvell ]] && window=true
if $window && [[ ! -f $build/web-page/web/quarvell.html ]]; then
  echo "$0: the window's package holds the page, which needs emscripten (scripts/setup.sh web)" >&2
  exit 1
fi
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
homepage=$(sed -n 's/^QUARVELL_HOMEPAGE:STRING=//p' "$build/CMakeCache.txt")

# Every file of each package, relative to the prefix; an installation and the
# .tar.gz hold both.
cli_files=$(sort <<'EOF_FILES'
bin/quarvell-cli
share/doc/quarvell-cli/changelog.gz
share/doc/quarvell-cli/copyright
share/man/man1/quarvell-cli.1.gz
EOF_FILES
)
window_files=$(sort <<'EOF_FILES'
bin/Quarvell
share/applications/org.quarvell.Quarvell.desktop
share/doc/quarvell/changelog.gz
share/doc/quarvell/copyright
share/icons/hicolor/128x128/apps/quarvell.png
share/icons/hicolor/16x16/apps/quarvell.png
share/icons/hicolor/256x256/apps/quarvell.png
share/icons/hicolor/32x32/apps/quarvell.png
share/icons/hicolor/48x48/apps/quarvell.png
share/icons/hicolor/64x64/apps/quarvell.png
share/icons/hicolor/scalable/apps/quarvell.svg
share/man/man1/Quarvell.1.gz
share/metainfo/org.quarvell.Quarvell.metainfo.xml
share/mime/packages/quarvell.xml
share/quarvell/quarvell.html
EOF_FILES
)
all_files=$cli_files
$window && all_files=$(sort <<<"$cli_files"$'\n'"$window_files")

fail() {
  echo "$0: $*" >&2
  exit 1
}

same_files() {
  local what=$1 expected=$2 actual=$3 prefix=$4
  if ! diff -u <(sed "s|^|$prefix|" <<<"$expected") <(sort <<<"$actual") >&2; then
    fail "$what does not hold the expected files (- expected, + found)"
  fi
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The type that the shared MIME database and the desktop's database give
# files and the program they open them with, from the files under a prefix's
# share/, once the databases are made as the packages' triggers make them:
# by xdg-mime, with its generic tools and with GNOME's.
check_file_type() {
  local share=$1 home=$work/home
  mkdir -p "$home" "$work/types"
  # The prefix's databases and the system's, never the user's.
  on_prefix() { XDG_DATA_HOME=$home XDG_CONFIG_HOME=$home XDG_DATA_DIRS=$share:/usr/share "$@"; }
  on_prefix update-mime-database "$share/mime"
  on_prefix update-desktop-database "$share/applications"
  # One known by its name alone, one by its leading colon alone.
  echo "not a record" >"$work/types/fw.hex"
  cp "$root/examples/blink.hex" "$work/types/firmware"
  local file desktop type
  for desktop in "" GNOME; do
    for file in fw.hex firmware; do
      type=$(XDG_CURRENT_DESKTOP=$desktop on_prefix xdg-mime query filetype "$work/types/$file")
      [[ $type == text/x-ihex ]] || fail "xdg-mime (${desktop:-generic}) takes $file for ${type:-nothing}"
    done
  done
  type=$(on_prefix xdg-mime query default text/x-ihex)
  [[ $type == org.quarvell.Quarvell.desktop ]] || fail "hex files open with ${type:-nothing}"
}

# The metainfo points at the configured page and its screenshots, or, with
# none, at nothing; appstreamcli checks with the network what it points at.
check_metainfo() {
  local metainfo=$1 page=$2
  if [[ -n $page ]]; then
    grep -qF "<url type=\"homepage\">$page</url>" "$metainfo" || fail "$metainfo: no <url> of $page"
    [[ $(grep -c "<image type=\"source\">${page%/}/docs/" "$metainfo") -eq 3 ]] ||
      fail "$metainfo: not the three screenshots under $page"
    # Whether the page is up is its publisher's to check.
    appstreamcli validate --no-net "$metainfo"
  else
    ! grep -qE '<url|<screenshot|https?:' "$metainfo" || fail "$metainfo points at a page"
    appstreamcli validate "$metainfo"
  fi
}

stage "cmake --install into a temporary prefix"
cmake --install "$build" --prefix "$work/prefix" >/dev/null
same_files "the installation" "$all_files" \
  "$(cd "$work/prefix" && find . -type f -o -type l | sed 's|^\./||')" ""
installed_cli=$work/prefix/bin/quarvell-cli
[[ $("$installed_cli" --version | head -n 1) == "quarvell-cli $version" ]] ||
  fail "the installed quarvell-cli does not say version $version"
"$installed_cli" convert --strict "$root/examples/blink.hex" "$work/installed.bin"
"$build/cli/quarvell-cli" convert "$root/examples/blink.hex" "$work/built.bin"
cmp "$work/installed.bin" "$work/built.bin" || fail "the installed quarvell-cli wrote another image"
if $window; then
  desktop-file-validate "$work/prefix/share/applications/org.quarvell.Quarvell.desktop"
  check_metainfo "$work/prefix/share/metainfo/org.quarvell.Quarvell.metainfo.xml" "$homepage"
  if [[ -z $homepage ]]; then
    # What a configured page gives, from a build folder configured only.
    cmake -S "$root" -B "$work/with-page" -G Ninja -DQUARVELL_TESTS=OFF -DQUARVELL_BENCH=OFF \
      -DQUARVELL_HOMEPAGE=https://page.invalid/quarvell/ >/dev/null
    check_metainfo "$work/with-page/dist/org.quarvell.Quarvell.metainfo.xml" \
      https://page.invalid/quarvell/
  fi
fi

stage "cpack: the .deb packages and one .tar.gz"
rm -rf "$build/packages"
cpack_output=$(cpack --config "$build/CPackConfig.cmake" -B "$build/packages" -G "DEB;TGZ" 2>&1) ||
  fail "cpack failed:"$'\n'"$cpack_output"
architecture=$(dpkg --print-architecture)
cli_deb=$build/packages/quarvell-cli_${version}_$architecture.deb
window_deb=$build/packages/quarvell_${version}_$architecture.deb
tgz=$build/packages/quarvell-$version-Linux.tar.gz
packages=("$cli_deb" "$tgz")
$window && packages+=("$window_deb")
for package in "${packages[@]}"; do
  [[ -f $package ]] || fail "cpack did not write $package"
done
$window || [[ ! -e $window_deb ]] || fail "a build without the window made $window_deb"
deb_files() { dpkg-deb -c "$1" | awk '$1 !~ /^d/ { print $6 }'; }
same_files "$cli_deb" "$cli_files" "$(deb_files "$cli_deb")" "./usr/"
$window && same_files "$window_deb" "$window_files" "$(deb_files "$window_deb")" "./usr/"
same_files "$tgz" "$all_files" "$(tar -tzf "$tgz" | grep -v '/$')" "quarvell-$version-Linux/"

# The packages Depends names, one a line, without versions.
depended() { dpkg-deb -f "$1" Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//'; }
check_control() {
  local deb=$1 package=$2
  [[ $(dpkg-deb -f "$deb" Package) == "$package" ]] || fail "$deb: Package is not $package"
  [[ $(dpkg-deb -f "$deb" Source) == quarvell ]] || fail "$deb: Source is not quarvell"
  [[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || fail "$deb: Version is not $version"
  [[ $(dpkg-deb -f "$deb" Architecture) == "$architecture" ]] || fail "$deb: wrong Architecture"
  [[ -n $(dpkg-deb -f "$deb" Maintainer) ]] || fail "$deb: no Maintainer"
  [[ $(dpkg-deb -f "$deb" Homepage) == "$homepage" ]] ||
    fail "$deb: Homepage is '$(dpkg-deb -f "$deb" Homepage)', not the configured '$homepage'"
}
check_control "$cli_deb" quarvell-cli
$window && check_control "$window_deb" quarvell
# The libraries the programs link, as dpkg-shlibdeps finds them, and for the
# window the converter of its own version; the converter needs no Qt.
for library in libc6 libstdc++6; do
  depended "$cli_deb" | grep -qxF "$library" ||
    fail "$cli_deb: Depends lacks $library: $(dpkg-deb -f "$cli_deb" Depends)"
done
if depended "$cli_deb" | grep -qi qt; then
  fail "$cli_deb: Depends names Qt: $(dpkg-deb -f "$cli_deb" Depends)"
fi
check_window_package() {
  for library in libc6 libstdc++6 libqt6core6 libqt6widgets6; do
    depended "$window_deb" | grep -qxF "$library" ||
      fail "$window_deb: Depends lacks $library: $(dpkg-deb -f "$window_deb" Depends)"
  done
  dpkg-deb -f "$window_deb" Depends | tr ',' '\n' | sed 's/^ *//' | grep -qxF "quarvell-cli (= $version)" ||
    fail "$window_deb: Depends lacks quarvell-cli (= $version): $(dpkg-deb -f "$window_deb" Depends)"

  stage "the type of hex files, from $(basename "$window_deb")"
  dpkg-deb -x "$window_deb" "$work/root"
  check_file_type "$work/root/usr/share"
}
$window && check_window_package

# Every tag shows, down to the pedantic and informational ones; errors fail,
# and so does any tag of hardening left out, as Debian builds with all of it.
# lintian leaves the databases of its checks of programs (mldbm-elf-*) in
# TMPDIR: here the script's own folder, which goes with the script.
debs=("$cli_deb")
$window && debs+=("$window_deb")
for deb in "${debs[@]}"; do
  stage "lintian --pedantic $(basename "$deb")"
  tags=$(TMPDIR=$work lintian --pedantic --display-info --fail-on error "$deb" 2>&1) ||
    fail "lintian failed on $deb:"$'\n'"$tags"
  tags=$(grep -v '^running with root privileges' <<<"$tags" || true)
  [[ -z $tags ]] || echo "$tags"
  if grep -q ' hardening-' <<<"$tags"; then
    fail "$deb: a program lacks some of the hardening"
  fi
done
echo "Packages: ${packages[*]}"
