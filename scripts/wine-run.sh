#!/usr/bin/env bash
# Runs a Windows program under wine as wine64 would: scripts/wine-run.sh
# PROGRAM ARGS..., with the same standard input, output and exit code. The
# scripts run every Windows program through it, and the cross-build's CTest
# takes it as its emulator.
#
# Now and then, more often on a busy machine (about one start in 1,500 with
# six at a time), wine fails to start a process: it ends with exit code 1
# before the program's first instruction, saying either that the place that
# Windows programs expect the system's shared data at was taken ("failed to
# map the shared user data", which WINEDEBUG=-all hides) or that the
# wineserver dropped the connection before the process had its first thread
# ("wine client error:0:", thread 0). Such a start is told apart from a
# failing program by those words and made again, three starts at most. Each new start is said, as "wine did not start ...", in the file
# that QUARVELL_WINE_LOG names (the scripts show it), or else on standard
# error; so is each line of that kind that the program wrote, as a test does
# that starts programs of its own. The program's standard error is passed on
# when it ends.
set -uo pipefail

wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
# wine's word that the process did not start, whatever else WINEDEBUG hides.
export WINEDEBUG=${WINEDEBUG:+$WINEDEBUG,}err+virtual
not_started='^(err:virtual:[a-z_]* wine: failed to map the shared user data|wine client error:0: )'
tries=3

say() {
  if [[ -n ${QUARVELL_WINE_LOG:-} ]]; then
    echo "$1" >>"$QUARVELL_WINE_LOG"
  else
    echo "$1" >&2
  fi
}

# The Windows programs that the program starts are no children of this
# script: wine starts each apart. A test that times out has this script and
# its children killed (by CTest, with SIGKILL, which no trap sees), and would
# leave those programs running, and the prefix's wineserver waiting for them.
# So every program started from here carries this run's mark in its
# environment, and a watcher outside this script's process tree and process
# group waits on a pipe for the script's end: unless the script says it
# finished, the watcher ends the programs with the mark. Wine's own programs,
# which the first program in a prefix starts (its services, the desktop),
# carry the mark too and are left alone. The watcher also removes the file
# that holds the program's standard error, which the script's own trap would.
export QUARVELL_WINE_RUN=$$.$EPOCHREALTIME
errors=$(mktemp) || exit 125
trap 'rm -f "$errors"' EXIT
end_what_the_run_left() {
  local word entry ended=0
  read -r word
  [[ $word == finished ]] && return
  rm -f "$errors"
  for entry in /proc/[0-9]*; do
    [[ ${entry#/proc/} == "$$" ]] && continue
    grep -qxzF "QUARVELL_WINE_RUN=$QUARVELL_WINE_RUN" "$entry/environ" 2>/dev/null || continue
    case $(cat "$entry/comm" 2>/dev/null) in
      wineserver* | services.exe | explorer.exe | winedevice.exe | plugplay.exe | svchost.exe | rpcss.exe) ;;
      *) kill -KILL "${entry#/proc/}" 2>/dev/null && ended=$((ended + 1)) ;;
    esac
  done
  say "wine-run.sh $* was ended before its program; programs it had started, left running and now ended: $ended"
}
pipe_folder=$(mktemp -d) && mkfifo "$pipe_folder/pipe" || exit 125
# Opened for reading and writing, which does not wait for a reader; the
# watcher's own end is opened before the name goes.
exec {alive}<>"$pipe_folder/pipe" {watcher}<"$pipe_folder/pipe"
rm -r "$pipe_folder"
(errors=$errors setsid bash -c "$(declare -f say end_what_the_run_left)"' && end_what_the_run_left "$@"' watcher "$@" \
  <&"$watcher" {alive}>&- {watcher}<&- >/dev/null 2>&1 &)
exec {watcher}<&-

for ((try = 1; ; try++)); do
  "$wine" "$@" 2>"$errors" {alive}>&-
  status=$?
  if [[ $status -ne 1 || $try -eq $tries ]] || ! grep -qE "$not_started" "$errors"; then
    cat "$errors" >&2
    if [[ -n ${QUARVELL_WINE_LOG:-} ]]; then
      grep '^wine did not start ' "$errors" >>"$QUARVELL_WINE_LOG"
    fi
    echo finished >&"$alive"
    exit "$status"
  fi
  say "wine did not start $* ($(grep -m 1 -E "$not_started" "$errors" | sed 's/^err:[^ ]* //')): starting it again, start $((try + 1)) of $tries"
done
