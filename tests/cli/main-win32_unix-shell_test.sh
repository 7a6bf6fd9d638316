#!/usr/bin/env bash
# quarvell-cli.exe run under wine from a Unix shell, whose redirections wine
# hands the program as handles of which it gives no identity (their file id
# only): standard input and output redirected to files convert, an output
# that is the file standard output writes to is standard output, and the
# input's file is never the output.
# Usage: main-win32_unix-shell_test.sh WINE QUARVELL_CLI_EXE
set -uo pipefail
wine=$1
cli=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}

# The hex file of two program words and its image, made by the program from
# named files alone.
printf ':080000000102030004050600E3\r\n:00000001FF\r\n' >fw.hex
cp fw.hex original.hex
"$wine" "$cli" convert fw.hex expected.bin 2>err.txt || fail "no image of named files: $(cat err.txt)"

# Runs quarvell-cli.exe with the arguments and redirections of the shell
# line $1; expects exit code $2 and standard error $3, and fw.hex unchanged.
check() {
  local line=$1 code=$2 err=$3 status=0
  eval "\"\$wine\" \"\$cli\" $line" 2>err.txt || status=$?
  [[ $status -eq $code ]] || fail "$line: exit code $status, not $code: $(cat err.txt)"
  [[ $(cat err.txt) == "$err" ]] || fail "$line: said '$(cat err.txt)', not '$err'"
  cmp -s fw.hex original.hex || fail "$line: changed fw.hex"
}

# Checks that out.bin holds the image alone.
check_image() {
  cmp -s out.bin expected.bin || fail "$1: out.bin is not the image"
  rm -f out.bin
}

check 'convert - out.bin <fw.hex' 0 ''
check_image 'convert - out.bin <fw.hex'
check 'convert fw.hex - >out.bin' 0 ''
check_image 'convert fw.hex - >out.bin'
check 'convert - - <fw.hex >out.bin' 0 ''
check_image 'convert - - <fw.hex >out.bin'
# The summary goes to standard error, headed by the output it names.
"$wine" "$cli" convert --verbose fw.hex out.bin >out.bin 2>err.txt ||
  fail "--verbose to the file of standard output: $(cat err.txt)"
[[ $(head -1 err.txt) == 'fw.hex -> standard output' ]] ||
  fail "--verbose to the file of standard output said '$(cat err.txt)'"
check_image 'convert --verbose fw.hex out.bin >out.bin'

same='I/O error 32 (the output is the input file).'
check 'convert - fw.hex <fw.hex' 1 "quarvell-cli: fw.hex: $same"
check 'convert fw.hex - >>fw.hex' 1 "quarvell-cli: standard output: $same"
check 'convert - - <fw.hex >>fw.hex' 1 "quarvell-cli: standard output: $same"

exit "$failed"
