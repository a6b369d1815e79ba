#!/usr/bin/env bash
# Runs a command under an X display of its own, for the windows' suite under Wine:
#   WINEPREFIX=DIR with_xvfb.sh [--dpi N] [--decimal SEPARATOR] CMD...
# Xvfb picks a free display itself. The prefix is the suite's alone: Wine's desktop process
# keeps the display of the program that started it, so the prefix's server is ended with the
# display. Wine finds Tahoma only in the prefix's own Fonts folder, so it is copied there from
# fonts-wine. The prefix's logical density (LogPixels) is set to N, 96 unless told, and
# BINX_EXPECTED_DPI tells the suite which one to expect. --decimal sets the decimal separator
# of the prefix's user (sDecimal), as the regional settings do; without it the prefix's is
# left as it is.
set -euo pipefail
dpi=96
decimal=
while :; do
  case "${1:-}" in
    --dpi) dpi=$2; shift 2 ;;
    --decimal) decimal=$2; shift 2 ;;
    *) break ;;
  esac
done
: "${WINEPREFIX:?with_xvfb.sh needs WINEPREFIX}"
export BINX_EXPECTED_DPI=$dpi

held=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 2560x1600x24 -nolisten tcp 3>"$held/display" 2>"$held/xvfb.log" &
xvfb=$!
finish() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  rm -rf "$held"
}
trap finish EXIT
for _ in $(seq 200); do
  [ -s "$held/display" ] && break
  if ! kill -0 "$xvfb" 2>/dev/null; then
    cat "$held/xvfb.log" >&2
    exit 1
  fi
  sleep 0.05
done
DISPLAY=:$(head -1 "$held/display")
export DISPLAY

# A server left from another display would give this run's windows no driver.
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
if [ ! -d "$WINEPREFIX/drive_c/windows" ]; then
  wineboot -i >/dev/null 2>&1 || true
fi
fonts=$WINEPREFIX/drive_c/windows/Fonts
mkdir -p "$fonts"
for font in tahoma.ttf tahomabd.ttf; do
  [ -e "$fonts/$font" ] || cp "/usr/share/wine/fonts/$font" "$fonts/"
done
# Wine now and then loses a program's start (see cmake/wine-run.sh): a setting is made again,
# and what went wrong is told if it never takes.
set_value() {
  for _ in 1 2 3; do
    wine reg add "$@" /f >/dev/null 2>"$held/reg.log" && return 0
  done
  echo "with_xvfb.sh: wine reg add $* failed:" >&2
  cat "$held/reg.log" >&2
  return 1
}
for key in 'HKCU\Control Panel\Desktop' 'HKCC\Software\Fonts'; do
  set_value "$key" /v LogPixels /t REG_DWORD /d "$dpi"
done
if [ -n "$decimal" ]; then
  set_value 'HKCU\Control Panel\International' /v sDecimal /t REG_SZ /d "$decimal"
fi
# Without a window manager Wine would wait two seconds for one at every window it hides.
set_value 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N

status=0
"$@" || status=$?
exit "$status"
