#!/usr/bin/env bash
# scripts/setup.sh waits for another apt: with apt-get and dpkg-query stubbed,
# a package list locked for two tries is waited out and dpkg's lock is given
# a timeout; a lock held past the wait fails with apt's message, and so does
# any other failure of the update, at once. Its test set-up installs the
# clang of scripts/common.sh.
# Usage: setup_test.sh SOURCE_DIR
set -euo pipefail
setup=$1/scripts/setup.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"

# Nothing is installed; apt-get notes each call and holds the lists' lock for
# the first $LOCKED updates; with $UNREACHABLE set, every update fails as
# without a reachable registry.
cat >"$work/bin/dpkg-query" <<'STUB'
#!/bin/sh
exit 1
STUB
cat >"$work/bin/apt-get" <<'STUB'
#!/bin/sh
echo "$*" >>"$WORK/calls"
if [ "$*" = "update -qq" ] && [ -n "${UNREACHABLE:-}" ]; then
  echo "E: Failed to fetch http://deb.debian.org/debian/dists/bookworm/InRelease  Temporary failure resolving 'deb.debian.org'" >&2
  exit 100
fi
if [ "$*" = "update -qq" ]; then
  tries=$(grep -c '^update' "$WORK/calls")
  if [ "$tries" -le "$LOCKED" ]; then
    echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 1 (apt-get)" >&2
    exit 100
  fi
fi
STUB
printf '#!/bin/sh\nexec "$@"\n' >"$work/bin/sudo"
chmod +x "$work/bin"/*
export WORK=$work PATH=$work/bin:$PATH

fail() {
  echo "FAIL: $*" >&2
  [[ ! -f $work/calls ]] || sed 's/^/  apt-get /' "$work/calls" >&2
  exit 1
}

LOCKED=2 "$setup" cli >"$work/out" 2>&1 || fail "set-up did not wait: $(cat "$work/out")"
[[ $(grep -c '^update' "$work/calls") -eq 3 ]] || fail "the package lists were not tried again"
grep -qx -- '-o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends cmake ninja-build g++ nlohmann-json3-dev' \
  "$work/calls" || fail "install does not wait for dpkg's lock"

rm "$work/calls"
if LOCKED=1000 QUARVELL_APT_LOCK_WAIT=2 "$setup" cli >"$work/out" 2>&1; then
  fail "a lock held past the wait did not fail"
fi
grep -q 'Could not get lock' "$work/out" || fail "the failure does not say why: $(cat "$work/out")"
! grep -q install "$work/calls" || fail "install ran without the package lists"

# Any other failure is not waited for: it is said at once, as apt said it.
rm "$work/calls"
if UNREACHABLE=1 QUARVELL_APT_LOCK_WAIT=4 "$setup" cli >"$work/out" 2>&1; then
  fail "an update that failed did not fail the set-up"
fi
[[ $(grep -c '^update' "$work/calls") -eq 1 ]] || fail "an update that failed was tried again"
! grep -q 'Waiting for another apt' "$work/out" || fail "set-up waited for an apt that was not there"
grep -q 'Temporary failure resolving' "$work/out" || fail "the failure does not say why: $(cat "$work/out")"
! grep -q install "$work/calls" || fail "install ran without the package lists"

# The test set-up installs the clang that the checks run, by its versioned
# names, and no other.
rm "$work/calls"
LOCKED=0 "$setup" test >"$work/out" 2>&1 || fail "the test set-up failed: $(cat "$work/out")"
source "$1/scripts/common.sh" --tools
installed=$(sed -n 's/.* --no-install-recommends //p' "$work/calls" | tr ' ' '\n')
for package in "${clang_packages[@]}"; do
  grep -qxF -- "$package" <<<"$installed" || fail "the test set-up does not install $package"
done
! grep -xE 'clang|clang-format|clang-tidy|libclang-rt-dev' <<<"$installed" ||
  fail "the test set-up installs a clang that may not be the checks' own"
echo "setup.sh waits for the package lock, and for nothing else, and installs the checks' clang"
