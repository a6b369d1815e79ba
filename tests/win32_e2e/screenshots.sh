#!/usr/bin/env bash
# The pictures of the Windows windows for README: the main window after opening an example, the
# help window, and the records window with the example's first TL record selected, under Wine
# with Tahoma in the prefix, each cut from the screen to its client area.
# Usage: screenshots.sh GUI_EXE INSPECTOR_EXE EXAMPLE OUT_DIR (WINEPREFIX set, on an X display;
#        tests/win32/with_xvfb.sh gives both)
set -euo pipefail
gui=$1
inspector=$2
example=$3
out=$4
if [ -z "${DISPLAY:-}" ]; then
  echo "screenshots.sh needs an X display" >&2
  exit 1
fi
inspect() { wine "$inspector" "$@" | tr -d '\r'; }

main_title='Program for changing dead time correction (V.1.2)'
# From a folder as a lab's would be, not from the build machine's.
shown="$WINEPREFIX/drive_c/Messungen/$(basename "$example")"
mkdir -p "$(dirname "$shown")"
cp "$example" "$shown"
name=$(basename "$example")
wine "$gui" "C:\\Messungen\\$name" >/dev/null 2>&1 &
gui_pid=$!
trap 'kill "$gui_pid" 2>/dev/null || true' EXIT
inspect find TForm1 "$main_title" 30000 >/dev/null
inspect expect "TForm1/$main_title" "Static:Dead time correction consistent throughout the BIN file" visible=1

# The screen shows a window a moment after the program has drawn it: a picture counts once the
# next one, half a second later, is the same.
shoot() {
  local window=$1 picture=$2 last=$out/.last.png now=$out/.now.png geometry
  # The client area alone: the frame is Wine's own drawing, not Windows'.
  geometry=$(inspect client-area "$window")
  import -window root -crop "$geometry" +repage "$last"
  for _ in $(seq 20); do
    sleep 0.5
    import -window root -crop "$geometry" +repage "$now"
    if compare -metric AE "$last" "$now" null: 2>/dev/null; then
      break
    fi
    mv "$now" "$last"
  done
  # No time or other text chunk, so that a picture taken again of the same window is the same file.
  convert "$now" -strip "$picture"
  rm -f "$last" "$now"
  echo "$picture: $geometry"
}

mkdir -p "$out"
shoot "TForm1/$main_title" "$out/windows-main-window.png"
inspect click "TForm1/$main_title" Button:Help
inspect find TfrmHelp - 10000 >/dev/null
shoot TfrmHelp/- "$out/windows-help-window.png"
inspect close TfrmHelp/-
inspect click "TForm1/$main_title" Button:Records
records="TfrmRecords/Records of $name"
inspect find TfrmRecords "Records of $name" 10000 >/dev/null
# Home, then Down: the second record, the first TL one of the examples, plotted against temperature.
inspect key "$records" SysListView32:Records 36 40
shoot "$records" "$out/windows-records-window.png"
inspect close "$records"
inspect close "TForm1/$main_title"
wait "$gui_pid" || true
trap - EXIT
rm -r "$(dirname "$shown")"
