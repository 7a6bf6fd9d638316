# Sourced, after common.sh, by the scripts that run the Windows programs: wine
# in a prefix of its own inside the build folder, on a virtual X display of
# its own. Sets wine and what wine reads; start_display starts the display
# and, when the script exits, ends it and the prefix's programs; make_prefix
# makes the prefix on the first run; desktop_size sizes its desktop and
# prefix_dpi sets its screen's dpi.
# Every Windows program through wine-run.sh, which starts again one that
# wine failed to start and says so in the log below, shown at the end.
wine=$root/scripts/wine-run.sh
export QUARVELL_WINE_LOG=$build/wine-starts.log
rm -f "$QUARVELL_WINE_LOG"
export WINEPREFIX=$build/wine-prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# wine turns the command line into UTF-16 by the locale's character set.
export LC_ALL=C.UTF-8

# Waits for the prefix's programs and its wineserver to end, a minute at
# most: a program that does not end would keep the wineserver, and this
# wait, forever. Past the minute they are ended, and the wait fails.
wine_ended() {
  local status=0
  timeout 60 wineserver -w 2>/dev/null || status=$?
  [[ $status -ne 124 ]] && return
  echo "programs in the wine prefix $WINEPREFIX were still running after a minute: ending them" >&2
  wineserver -k 2>/dev/null || true
  return 1
}

# Debian's wine keeps the wineserver's socket in a folder of its own under
# TMPDIR (or /tmp), whose name the prefix holds; once the wineserver has
# ended it is removed, and the next start makes it again.
remove_server_folder() {
  local name
  name=$(cat "$WINEPREFIX/wineserver" 2>/dev/null) || return 0
  if [[ $name == wine-* && $name != */* ]]; then rm -rf "${TMPDIR:-/tmp}/$name"; fi
}

xvfb_pid=
# The prefix's wineserver first, so that nothing wine started outlives the
# run; after a failure its programs are ended rather than waited for. A
# program left running fails a run that had passed. The display is waited
# for, so that its socket and lock in /tmp are gone when the script is.
stop_wine_and_display() {
  local status=$?
  if [[ -s $QUARVELL_WINE_LOG ]]; then
    local failed
    failed=$(grep -c '^wine did not start ' "$QUARVELL_WINE_LOG" || true)
    [[ $failed -gt 0 ]] && echo "Wine failed to start programs $failed times:"
    cat "$QUARVELL_WINE_LOG"
  fi
  if [[ $status -ne 0 ]]; then wineserver -k 2>/dev/null || true; fi
  if wine_ended; then remove_server_folder; else status=1; fi
  if [[ -n $xvfb_pid ]]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  xvfb_pid=
  return "$status"
}

start_display() {
  stage "virtual display"
  local number=$build/display
  rm -f "$number"
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$number" 2>"$build/xvfb.log" &
  xvfb_pid=$!
  trap stop_wine_and_display EXIT
  for _ in $(seq 100); do
    [[ -s $number ]] && break
    sleep 0.1
  done
  [[ -s $number ]] || { echo "Xvfb did not start, see $build/xvfb.log" >&2; exit 1; }
  export DISPLAY=:$(cat "$number")
}

# Its programs run in one virtual desktop, where wine draws the windows'
# frames itself and no window manager is needed.
make_prefix() {
  [[ -f $WINEPREFIX/system.reg ]] && return
  stage "wine prefix $WINEPREFIX"
  "$wine" wineboot --init >"$build/wineboot.log" 2>&1
  "$wine" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
  desktop_size 1024x768
}

# Sets the size of the prefix's virtual desktop, e.g. 1024x768.
desktop_size() {
  "$wine" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d "$1" /f >/dev/null 2>&1
  wine_ended
}

# Sets the dpi of the prefix's screen (wine's LogPixels), read when wine starts.
prefix_dpi() {
  "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
  wine_ended
}
