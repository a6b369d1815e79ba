#!/usr/bin/env bash
# Takes the picture of the main window that the README shows: the program under Xvfb, an
# example file opened through the open dialog, the window written to docs/main-window.png.
# Usage: scripts/screenshot.sh [PROGRAM]   (default build/release/ui/binx-deadtime)
# Needs Xvfb, xdotool and ImageMagick's import (scripts/install-deps.sh test installs them).
set -euo pipefail
cd "$(dirname "$0")/.."

program=$(realpath "${1:-build/release/ui/binx-deadtime}")
example=examples/LMtest_withoutDT.binx
picture=docs/main-window.png
[ -x "$program" ] || { echo "no program at $program: build it first (scripts/run.sh does)" >&2; exit 1; }
[ -f "$example" ] || { echo "no example file at $example" >&2; exit 1; }
for tool in Xvfb xdotool import; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: scripts/install-deps.sh test" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb_pid=''
app_pid=''
cleanup() {
  if [ -n "$app_pid" ]; then kill "$app_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

wait_until() {
  local what=$1
  shift
  for _ in $(seq 200); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  echo "timed out waiting for $what" >&2
  exit 1
}
window_named() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1; }
has_window() { [ -n "$(window_named "$1")" ]; }
has_no_window() { [ -z "$(window_named "$1")" ]; }
is_focused() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }
focus_window() {
  xdotool windowfocus "$1" 2>/dev/null || true
  wait_until "the focus on window $1" is_focused "$1"
}

Xvfb -displayfd 3 -screen 0 1024x768x24 -dpi 96 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
wait_until "Xvfb to start" test -s "$work/display"
export DISPLAY=":$(head -n 1 "$work/display")"

mkdir -p "$work/data" && cp "$example" "$work/data/"
mkdir -m 700 "$work/runtime"
(
  cd "$work/data"
  exec env -u QT_QPA_PLATFORMTHEME -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u QT_SCALE_FACTOR \
    QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" \
    ASAN_OPTIONS=detect_leaks=0 "$program" >"$work/program.log" 2>&1
) &
app_pid=$!

main_title='^Program for changing dead time correction \(V\.1\.2\)$'
wait_until "the main window" has_window "$main_title"
main=$(window_named "$main_title")
focus_window "$main"
xdotool key Tab space
wait_until "the open dialog" has_window '^Open$'
focus_window "$(window_named '^Open$')"
xdotool type --delay 10 "$(basename "$example")"
xdotool key Return
wait_until "the open dialog to close" has_no_window '^Open$'
# Without a window manager the file name's completion list can outlive its dialog.
focus_window "$main"
xdotool key Escape
wait_until "the completion list to close" has_no_window '^binx-deadtime$'

mkdir -p "$(dirname "$picture")"
import -window "$main" "$picture"
echo "wrote $picture"
