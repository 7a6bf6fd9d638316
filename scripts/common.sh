# Sourced by the scripts that take a build folder: sets root (the source
# folder), build (the build folder, made absolute), the clang tools and jobs,
# and defines stage and entries. Sourced with --tools, it sets the clang
# tools alone, for scripts/setup.sh, which installs them.

# The one clang of every check, by its versioned names, where another clang
# may be the default: the compiler of the sanitizer and lint builds,
# clang-format and clang-tidy, and the sanitizers' runtime.
clang_version=14
cxx=clang++-$clang_version
clang_format=clang-format-$clang_version
clang_tidy=clang-tidy-$clang_version
clang_packages=("clang-$clang_version" "libclang-rt-$clang_version-dev" "$clang_format" "$clang_tidy")
[[ $# -eq 1 && $1 == --tools ]] && return

if [[ $# -ne 1 ]]; then
  echo "usage: $0 BUILD_DIR" >&2
  exit 2
fi
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
mkdir -p "$1"
build=$(cd "$1" && pwd)
# How many builds, tests and checks run at once: the processors this process
# may use (nproc follows taskset), or QUARVELL_JOBS. Every script takes it.
jobs=${QUARVELL_JOBS:-$(nproc)}
[[ $jobs =~ ^[1-9][0-9]*$ ]] || { echo "QUARVELL_JOBS must be a count, not $jobs" >&2; exit 2; }

# Names a stage in the log with the time since the first script of the run
# (./run-tests or the script run alone) started and the clock time.
export QUARVELL_RUN_START=${QUARVELL_RUN_START:-$(date +%s)}
stage() { echo "== $* ($(($(date +%s) - QUARVELL_RUN_START)) s, $(date +%T))"; }

# What folder $1 holds, $2 levels deep: a path a line, sorted, each quoted as
# the shell quotes it, so that a name with bytes that are not UTF-8 or with a
# line break shows as it is.
entries() {
  find "$1" -mindepth 1 -maxdepth "$2" -printf '%P\0' | sort -z | xargs -0r printf '%q\n'
}
