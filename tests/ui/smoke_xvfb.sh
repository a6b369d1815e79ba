#!/usr/bin/env bash
# The real program in a real X server, driven from outside with the keyboard as a user would:
# open an example file through the open dialog, save it corrected with 24.7 ns through the
# save dialog, check the saved file, close the main window and see the program end.
# Usage: smoke_xvfb.sh PROGRAM CLI CLOSE_WINDOW EXAMPLE_FILE
set -euo pipefail

program=$1 cli=$2 close_window=$3 example=$4
suppressions="$(cd "$(dirname "$0")" && pwd)/lsan.supp"
[ -f "$example" ] || { echo "no example file at $example" >&2; exit 1; }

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

fail() {
  echo "smoke test failed: $*" >&2
  if [ -n "${SMOKE_SHOT:-}" ]; then import -window root "$SMOKE_SHOT" 2>/dev/null || true; fi
  [ -f "$work/program.log" ] && sed 's/^/  program: /' "$work/program.log" >&2
  exit 1
}

# Polls until a command succeeds, for at most 20 seconds.
wait_until() {
  local what=$1
  shift
  for _ in $(seq 200); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  fail "timed out waiting for $what"
}

window_named() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1; }
has_window() { [ -n "$(window_named "$1")" ]; }
has_no_window() { [ -z "$(window_named "$1")" ]; }
# Without a window manager a closed dialog leaves the keyboard nowhere: the window that is
# to take the keys must have the input focus first.
is_focused() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }
focus_window() {
  xdotool windowfocus "$1" 2>/dev/null || true
  wait_until "the focus on window $1" is_focused "$1"
}
program_ended() { ! kill -0 "$app_pid" 2>/dev/null; }

# Two servers started at once may both be offered the same free display, and the loser
# ends; a server that is gone by the time its socket should be there is started again.
xvfb_listens() { [ -S "/tmp/.X11-unix/X$1" ] && kill -0 "$xvfb_pid" 2>/dev/null; }
for attempt in 1 2 3; do
  rm -f "$work/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -dpi 96 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  wait_until "Xvfb to start" test -s "$work/display"
  display=$(head -n 1 "$work/display")
  sleep 0.5
  if xvfb_listens "$display"; then break; fi
  [ "$attempt" = 3 ] && fail "Xvfb did not stay up: $(cat "$work/xvfb.log")"
done
export DISPLAY=":$display"

input_name=$(basename "$example")
cp "$example" "$work/$input_name"
mkdir -m 700 "$work/runtime"
main_title='^Program for changing dead time correction \(V\.1\.2\)$'

# The open dialog starts in the working folder.
(
  cd "$work"
  exec env -u QT_QPA_PLATFORMTHEME -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u QT_SCALE_FACTOR \
    QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" \
    LSAN_OPTIONS="suppressions=$suppressions:print_suppressions=0" \
    "$program" >"$work/program.log" 2>&1
) &
app_pid=$!

wait_until "the main window" has_window "$main_title"
main=$(window_named "$main_title")
eval "$(xdotool getwindowgeometry --shell "$main")"
[ "$WIDTH" = 704 ] && [ "$HEIGHT" = 351 ] || fail "main window is ${WIDTH}x${HEIGHT}, not 704x351"

# Open: the focus starts on Help, the next control is Open BIN file.
focus_window "$main"
xdotool key Tab space
wait_until "the open dialog" has_window '^Open$'
focus_window "$(window_named '^Open$')"
xdotool type --delay 10 "$input_name"
xdotool key Return
wait_until "the open dialog to close" has_no_window '^Open$'
has_no_window '^Information$' || fail "the open was refused"

# Save: the mouse ticks the output check box at once (nothing the open dialog left may take
# the click), then 24.7 ns, then Correct and save. The window's client area is at 0,0.
focus_window "$main"
xdotool mousemove --window "$main" 52 244 click 1
xdotool mousemove --window "$main" 394 244 click 1
xdotool key ctrl+a
xdotool type --delay 10 "24.7"
xdotool mousemove --window "$main" 500 297 click 1
wait_until "the save dialog" has_window '^Save As$'
focus_window "$(window_named '^Save As$')"
xdotool key Return
wait_until "the saved message" has_window '^Information$'
focus_window "$(window_named '^Information$')"
xdotool key Return
wait_until "the saved message to close" has_no_window '^Information$'

output="$work/${input_name%.*}_DTmod.binx"
[ -f "$output" ] || fail "no file at the proposed name $output"
cmp -s "$example" "$work/$input_name" || fail "the input file was changed"
! cmp -s "$example" "$output" || fail "the saved file has the input's bytes"
[ "$(stat -c %s "$output")" = "$(stat -c %s "$example")" ] || fail "the saved file has another size"
survey=$("$cli" survey "$output") || fail "the saved file does not survey: $survey"
grep -qx 'Dead time correction enabled: yes' <<<"$survey" || fail "saved file not corrected: $survey"
grep -qx 'Dead time (ns):  24.7' <<<"$survey" || fail "saved file has another dead time: $survey"

# Close the main window as a window manager's close button would; the program must end.
"$close_window" "$main" || fail "could not ask the main window to close"
wait_until "the program to end" program_ended
status=0
wait "$app_pid" || status=$?
app_pid=''
[ "$status" = 0 ] || fail "the program ended with status $status"
echo "smoke test passed: $output surveyed as corrected with 24.7 ns; the program ended"
