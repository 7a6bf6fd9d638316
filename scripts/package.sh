#!/usr/bin/env bash
# Installs a build into a temporary prefix and runs the installed quarvell-cli
# on the example, then makes the .deb and the .tar.gz and checks their files,
# the package's metadata, and lintian's verdict (errors fail, warnings show).
# A folder that holds no build yet gets a release build with the window.
#
# Usage: scripts/package.sh BUILD_DIR    (the packages go to BUILD_DIR/packages)
set -euo pipefail

source "$(dirname "$0")/common.sh"

if [[ ! -f $build/CMakeCache.txt ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DQUARVELL_TESTS=OFF -DQUARVELL_BENCH=OFF >/dev/null
fi
cmake --build "$build"
if [[ ! -x $build/ui/qt/Quarvell ]]; then
  echo "$0: the packages hold the window, which needs Qt 6 Widgets (qt6-base-dev)" >&2
  exit 1
fi
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")

# Every file of an installation, relative to its prefix.
expected_files=$(sort <<'EOF_FILES'
bin/Quarvell
bin/quarvell-cli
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
share/man/man1/quarvell-cli.1.gz
share/metainfo/org.quarvell.Quarvell.metainfo.xml
EOF_FILES
)

fail() {
  echo "$0: $*" >&2
  exit 1
}

same_files() {
  local what=$1 actual=$2 prefix=$3
  if ! diff -u <(sed "s|^|$prefix|" <<<"$expected_files") <(sort <<<"$actual") >&2; then
    fail "$what does not hold the expected files (- expected, + found)"
  fi
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "== cmake --install into a temporary prefix"
cmake --install "$build" --prefix "$work/prefix" >/dev/null
same_files "the installation" "$(cd "$work/prefix" && find . -type f -o -type l | sed 's|^\./||')" ""
installed_cli=$work/prefix/bin/quarvell-cli
[[ $("$installed_cli" --version | head -n 1) == "quarvell-cli $version" ]] ||
  fail "the installed quarvell-cli does not say version $version"
"$installed_cli" convert --strict "$root/examples/blink.hex" "$work/installed.bin"
"$build/cli/quarvell-cli" convert "$root/examples/blink.hex" "$work/built.bin"
cmp "$work/installed.bin" "$work/built.bin" || fail "the installed quarvell-cli wrote another image"
desktop-file-validate "$work/prefix/share/applications/org.quarvell.Quarvell.desktop"
appstreamcli validate --no-net "$work/prefix/share/metainfo/org.quarvell.Quarvell.metainfo.xml"

echo "== cpack: .deb and .tar.gz"
cpack_output=$(cpack --config "$build/CPackConfig.cmake" -B "$build/packages" -G "DEB;TGZ" 2>&1) ||
  fail "cpack failed:"$'\n'"$cpack_output"
deb=$build/packages/quarvell_${version}_$(dpkg --print-architecture).deb
tgz=$build/packages/quarvell-$version-Linux.tar.gz
[[ -f $deb && -f $tgz ]] || fail "cpack did not write $deb and $tgz"

same_files "$deb" "$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }')" "./usr/"
same_files "$tgz" "$(tar -tzf "$tgz" | grep -v '/$')" "quarvell-$version-Linux/"

control=$(dpkg-deb -I "$deb" control)
field() { sed -n "s/^$1: //p" <<<"$control"; }
[[ $(field Package) == quarvell ]] || fail "Package is not quarvell"
[[ $(field Version) == "$version" ]] || fail "Version is not $version"
[[ $(field Architecture) == "$(dpkg --print-architecture)" ]] || fail "wrong Architecture"
[[ -n $(field Maintainer) ]] || fail "no Maintainer"
# The libraries the programs link, as dpkg-shlibdeps finds them.
depends=$(field Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//')
for library in libc6 libstdc++6 libqt6core6 libqt6widgets6; do
  grep -qxF "$library" <<<"$depends" || fail "Depends lacks $library: $(field Depends)"
done

echo "== lintian $(basename "$deb")"
lintian --fail-on error "$deb" 2>&1 | { grep -v '^running with root privileges' || true; }
echo "Packages: $deb $tgz"
