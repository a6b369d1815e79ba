#!/usr/bin/env bash
# Takes the pictures that the README shows: the program under Xvfb with an example file opened
# from the command line, the main window written to docs/main-window.png and the records view,
# with a disagreeing TL record selected and plotted against temperature, to
# docs/records-window.png. Run as root, the file lies
# in a tidy folder (/mnt/lab, in a mount namespace of the script's own) rather than in a
# temporary one.
# Usage: scripts/screenshot.sh [PROGRAM]   (default build/release/ui/binx-deadtime)
# Needs Xvfb, xdotool and ImageMagick's import (scripts/install-deps.sh test installs them).
set -euo pipefail
cd "$(dirname "$0")/.."

program=$(realpath "${1:-build/release/ui/binx-deadtime}")
example=examples/LMtest_with_and_withoutDT.binx
picture=docs/main-window.png
records_picture=docs/records-window.png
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

Xvfb -displayfd 3 -screen 0 1600x1000x24 -dpi 96 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
wait_until "Xvfb to start" test -s "$work/display"
export DISPLAY=":$(head -n 1 "$work/display")"

mkdir -m 700 "$work/runtime"
start_program() {
  exec env -u QT_QPA_PLATFORMTHEME -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u QT_SCALE_FACTOR \
    QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" \
    ASAN_OPTIONS=detect_leaks=0 "$program" "$1" >"$work/program.log" 2>&1
}
example_abs=$(realpath "$example")
if [ "$(id -u)" = 0 ] && command -v unshare >/dev/null; then
  export -f start_program
  export work program
  unshare --mount --propagation private bash -c '
    mount -t tmpfs -o size=16m tmpfs /mnt && mkdir /mnt/lab && cp "$1" /mnt/lab/ &&
    cd /mnt/lab && start_program "/mnt/lab/$(basename "$1")"' unshare "$example_abs" &
else
  mkdir -p "$work/data" && cp "$example" "$work/data/"
  (cd "$work/data" && start_program "$work/data/$(basename "$example")") &
fi
app_pid=$!

main_title='^Program for changing dead time correction \(V\.1\.2\)$'
wait_until "the main window" has_window "$main_title"
main=$(window_named "$main_title")
focus_window "$main"
# The open runs once the window is up; its verdict label is then the last thing drawn.
sleep 1

mkdir -p "$(dirname "$picture")"
import -window "$main" "$picture"
echo "wrote $picture"

# Records, below Help; then the fourth record, a TL record that disagrees with the first.
xdotool mousemove --window "$main" 645 60 click 1
records_title="^Records of $(basename "$example")\$"
wait_until "the records view" has_window "$records_title"
records=$(window_named "$records_title")
focus_window "$records"
xdotool key Down Down Down Down
sleep 1
import -window "$records" "$records_picture"
echo "wrote $records_picture"
