#!/usr/bin/env bash
# The real Windows window, driven from outside through Wine's own open and save dialogs as a
# user would: open an example, type 24.7 with the locale's decimal separator, save, read the
# success box; the file stored is the Linux command line's rewrite byte for byte. Then a file
# given on the command line, as the file association starts the program.
# Usage: window_e2e.sh GUI_EXE INSPECTOR_EXE LINUX_CLI EXAMPLES_DIR SCRATCH
#        (WINEPREFIX set, on an X display; WINDOW_LOCALE=de_DE.UTF-8, say, gives the Windows
#        side that locale, whose separator Wine takes from it, the Linux side staying as it is)
set -euo pipefail
# Every start of a Windows program goes through wine-run.sh, which makes again a start that Wine
# itself lost now and then.
wine_run=$(cd "$(dirname "$0")/../../cmake" && pwd)/wine-run.sh
wine() { "$wine_run" "$@"; }
gui=$1
inspector=$2
linux_cli=$3
examples=$4
scratch=$5
if [ -z "${DISPLAY:-}" ]; then
  echo "window_e2e.sh drives the window: it needs an X display" >&2
  exit 1
fi

rm -rf "$scratch"
# A lab's folder names hold blanks and letters beyond ASCII.
input_dir="$scratch/Messung Läufe"
mkdir -p "$input_dir" "$scratch/out" "$scratch/linux"
cp "$examples/LMtest_withoutDT.binx" "$examples/LMtest_with_and_withoutDT.binx" "$input_dir/"

failed=0
fail() {
  echo "FAILED: $*" >&2
  failed=1
}
windows_locale=()
if [ -n "${WINDOW_LOCALE:-}" ]; then
  windows_locale=("LC_ALL=$WINDOW_LOCALE")
fi
inspect() { env "${windows_locale[@]}" "$wine_run" "$inspector" "$@" | tr -d '\r'; }
windows_path() { winepath -w "$1" 2>/dev/null; }

title='Program for changing dead time correction (V.1.2)'
main="TForm1/$title"
# A save that succeeds is told in an information box, not the error box of the program's title.
box_title=Information

# Whatever happens, no window of this run outlives it.
gui_pid=
stop_window() {
  if [ -n "$gui_pid" ] && kill -0 "$gui_pid" 2>/dev/null; then
    inspect close "$main" >/dev/null 2>&1 || true
    sleep 2
    kill "$gui_pid" 2>/dev/null || true
  fi
}
trap stop_window EXIT

start_window() {
  env "${windows_locale[@]}" wine "$gui" "$@" >"$scratch/window.out" 2>"$scratch/window.err" &
  gui_pid=$!
  inspect find TForm1 "$title" 30000 >/dev/null
}
close_window() {
  inspect close "$main"
  inspect gone TForm1 "$title" 10000 || fail "the window did not close"
  wait "$gui_pid" || fail "the window ended with status $?"
  gui_pid=
}

input=$(windows_path "$input_dir/LMtest_withoutDT.binx")
output=$(windows_path "$scratch/out")\\run1_DTmod.binx
separator=$(inspect decimal-separator)
dead_time="24${separator}7"

# Open through the real open dialog.
start_window
inspect expect "$main" "Button:Open BIN file" visible=1 enabled=1 || fail "no Open button"
inspect click "$main" "Button:Open BIN file"
inspect file-dialog - "$input" 20000 >/dev/null || fail "the open dialog did not take $input"
inspect expect "$main" "Static:$input" visible=1 || fail "the window does not show the path $input"
inspect expect "$main" "Static:Dead time correction consistent throughout the BIN file" visible=1 ||
  fail "no verdict after the open"
inspect expect "$main" "Button:Correct and save" visible=1 enabled=1 || fail "no save offered after the open"

# The output settings as a user sets them: the second check box (the first is the input's
# display) and the second edit.
inspect click "$main" "Button:Dead time correction enabled#2"
inspect expect "$main" "Button:Dead time correction enabled#2" checked=1 || fail "the output check box did not tick"
inspect type "$main" Edit#2 "$dead_time" || fail "the output dead time did not take $dead_time"

# Save through the real save dialog, which proposes the input's name with _DTmod beside it.
inspect click "$main" "Button:Correct and save"
proposed=$(inspect file-dialog - "$output" 20000) || fail "the save dialog did not take $output"
case $proposed in
  *LMtest_withoutDT_DTmod.binx) ;;
  *) fail "the save dialog proposed \"$proposed\"" ;;
esac
told=$(inspect message-box "$box_title" 20000) || told="(no box)"
[ "$told" = "$output with modified dead time correction successfully stored" ] ||
  fail "the success box says \"$told\""
inspect gone '#32770' "$box_title" 10000 || fail "the success box did not close"
close_window

"$linux_cli" rewrite "$input_dir/LMtest_withoutDT.binx" "$scratch/linux/run1_DTmod.binx" --dead-time 24.7 >/dev/null
if ! cmp "$scratch/linux/run1_DTmod.binx" "$scratch/out/run1_DTmod.binx"; then
  fail "the window's file differs from the Linux rewrite --dead-time 24.7"
fi

# A file given on the command line is open when the window appears.
given=$(windows_path "$input_dir/LMtest_with_and_withoutDT.binx")
start_window "$given"
inspect expect "$main" "Static:$given" visible=1 || fail "the window does not show the path $given"
inspect expect "$main" "Static:Dead time correction is not consistent throughout the BIN file" visible=1 ||
  fail "no verdict for the file given on the command line"
close_window

if [ "$failed" -ne 0 ]; then
  inspect controls "$main" 2>/dev/null || true
  exit 1
fi
rm -rf "$scratch"
echo "window: open, save with $dead_time as the Linux rewrite, and a file given on the command line"
