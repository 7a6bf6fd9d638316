# Sourced by the scripts that take a build folder: sets root (the source
# folder), build (the build folder, made absolute) and cxx (clang 14).
if [[ $# -ne 1 ]]; then
  echo "usage: $0 BUILD_DIR" >&2
  exit 2
fi
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
mkdir -p "$1"
build=$(cd "$1" && pwd)
# clang 14, by its versioned name where another clang is the default.
cxx=clang++
command -v clang++-14 >/dev/null && cxx=clang++-14
