#!/usr/bin/env bash
# The setup as a user meets it, in a Wine prefix that has seen nothing else: a silent install
# puts the staged files, the shortcut, the .binx association and the entry in the list of
# programs in place, the window opens a file as a double-click would, and a silent uninstall
# takes away all of it and nothing else: a file of the user's in the program's folder stays,
# and so does an association that another program set, or that .binx had before the first of
# two installs. The setup and the uninstaller, clicked through, show their own title, icon
# and footer; while the window or the command line runs, they change nothing: silent, they
# fail; asked, they wait for the program to be closed.
# Usage: installer_check.sh SETUP_EXE STAGE_DIR INSPECTOR_EXE ICON SCRATCH (on an X display)
set -euo pipefail
# Every start of a Windows program goes through wine-run.sh, which makes again a start that Wine
# itself lost now and then.
wine_run=$(cd "$(dirname "$0")/../../cmake" && pwd)/wine-run.sh
wine() { "$wine_run" "$@"; }
# Wine takes a prefix by its absolute path only.
setup=$(realpath "$1")
stage=$(realpath "$2")
inspector=$(realpath "$3")
icon=$(realpath "$4")
scratch=$(realpath -m "$5")
if [ -z "${DISPLAY:-}" ]; then
  echo "installer_check.sh opens the installed window: it needs an X display" >&2
  exit 1
fi

rm -rf "$scratch"
mkdir -p "$scratch"
export WINEPREFIX=$scratch/wineprefix WINEDEBUG=-all
# Wine's menu builder would turn the shortcut and the association into desktop entries and
# file types in the home folder of the Linux user running the check.
export WINEDLLOVERRIDES="winemenubuilder.exe=d"
wineboot -i >/dev/null 2>&1 || {
  echo "no Wine prefix could be made in $WINEPREFIX" >&2
  exit 1
}
wineserver -w

failed=0
fail() {
  echo "FAILED: $*" >&2
  failed=1
}
win() { wine "$@" | tr -d '\r'; }
inspect() { win "$inspector" "$@"; }

classes='HKCU\Software\Classes'
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\binx-deadtime'
prog_id=binx-deadtime.binx
# One value of a key (the default one for an empty NAME), or nothing and status 1.
reg_value() {
  local key=$1 name=$2 listing
  if [ -z "$name" ]; then
    listing=$(wine reg query "$key" /ve 2>/dev/null | tr -d '\r') || return 1
    name='(Default)'
  else
    listing=$(wine reg query "$key" /v "$name" 2>/dev/null | tr -d '\r') || return 1
  fi
  awk -v name="$name" -F '    ' '$2 == name { print $4; found = 1 } END { exit !found }' <<<"$listing"
}
key_exists() { wine reg query "$1" >/dev/null 2>&1; }
expect_value() {
  local key=$1 name=$2 wanted=$3 actual
  actual=$(reg_value "$key" "$name") || actual="(none)"
  [ "$actual" = "$wanted" ] || fail "$key ${name:-(Default)} is \"$actual\", not \"$wanted\""
}

install_dir_windows=$(win cmd /c echo '%LOCALAPPDATA%\Programs\binx-deadtime')
install_dir=$(winepath -u "$install_dir_windows" 2>/dev/null)
shortcut=$(winepath -u "$(win cmd /c echo '%APPDATA%')" 2>/dev/null)"/Microsoft/Windows/Start Menu/Programs/binx-deadtime.lnk"
gui_windows="$install_dir_windows\\bin\\binx-deadtime.exe"

# Each runs silently and fails unless it ends with the status given (0 unless told). Wine's
# processes are waited for only where a success is expected: where a refusal is, the window
# still runs.
silent_install() {
  local status=0
  wine "$setup" /S || status=$?
  [ "$status" -eq "${1:-0}" ] || fail "the silent install ended with status $status, not ${1:-0}"
  [ "${1:-0}" -ne 0 ] || wineserver -w
}
# As a Windows administrator would: the quiet command the entry gives, which runs the
# uninstaller in place so that its status is the uninstall's; once it has ended, a copy of it
# in TEMP removes it, and is waited for.
silent_uninstall() {
  local command status=0
  command=$(reg_value "$uninstall_key" QuietUninstallString) || {
    fail "no QuietUninstallString"
    return
  }
  [ "$command" = "\"$install_dir_windows\\uninstall.exe\" /S _?=$install_dir_windows" ] ||
    fail "QuietUninstallString is $command"
  wine "$install_dir/uninstall.exe" /S "_?=$install_dir_windows" || status=$?
  [ "$status" -eq "${1:-0}" ] || fail "the silent uninstall ended with status $status, not ${1:-0}"
  [ "${1:-0}" -ne 0 ] || wineserver -w
}

# A fresh install: exactly the staged files and the uninstaller, the shortcut to the window,
# the association and the entry.
silent_install
diff <(cd "$stage" && find . -type f | LC_ALL=C sort) \
  <(cd "$install_dir" && find . -type f ! -name uninstall.exe | LC_ALL=C sort) ||
  fail "the installed files are not the staged ones"
for file in $(cd "$stage" && find . -type f); do
  cmp -s "$stage/$file" "$install_dir/$file" || fail "$file is not the staged one"
done
[ -f "$install_dir/uninstall.exe" ] || fail "no uninstall.exe"
[ -f "$shortcut" ] || fail "no Start-menu shortcut"
strings -el "$shortcut" | grep -qF "$gui_windows" || fail "the shortcut does not start $gui_windows"
expect_value "$classes\\.binx" "" "$prog_id"
expect_value "$classes\\.binx\\OpenWithProgids" "$prog_id" ""
expect_value "$classes\\$prog_id\\DefaultIcon" "" "\"$gui_windows\",0"
expect_value "$classes\\$prog_id\\shell\\open\\command" "" "\"$gui_windows\" \"%1\""
expect_value "$uninstall_key" DisplayName binx-deadtime
expect_value "$uninstall_key" DisplayVersion "$(basename "$setup" | sed -n 's/^binx-deadtime-\(.*\)-setup\.exe$/\1/p')"
expect_value "$uninstall_key" DisplayIcon "$gui_windows"
expect_value "$uninstall_key" Publisher "The binx-deadtime developers"
# The project has no web address of its own to give.
! reg_value "$uninstall_key" URLInfoAbout >/dev/null || fail "an URLInfoAbout with no address to give"
expect_value "$uninstall_key" UninstallString "\"$install_dir_windows\\uninstall.exe\""
expect_value "$uninstall_key" NoModify 0x1
expect_value "$uninstall_key" NoRepair 0x1
size=$(reg_value "$uninstall_key" EstimatedSize) || size=0
staged_kib=$(du -sk --apparent-size "$stage" | cut -f1)
[ $((size)) -ge $((staged_kib / 2)) ] && [ $((size)) -le $((staged_kib * 2)) ] ||
  fail "EstimatedSize is $size KiB for $staged_kib KiB of files"

# The example opened as a double-click opens it: the association's own command, %1 the file.
example="$install_dir_windows\\share\\binx-deadtime\\examples\\LMtest_withoutDT.binx"
# Into a file, not a pipe: under Wine the window would hold a pipe open for as long as it runs.
wine "$inspector" open-as-shell "$example" >"$scratch/open-command" 2>&1 || fail "the association's command did not start"
main='TForm1/Program for changing dead time correction (V.1.2)'
if inspect find TForm1 'Program for changing dead time correction (V.1.2)' 20000 >/dev/null; then
  inspect text "$main" "Static:$example" >/dev/null || fail "the window does not show $example"
  inspect text "$main" "Static:Dead time correction consistent throughout the BIN file" >/dev/null ||
    fail "the window shows no verdict for $example"
  inspect close "$main"
  inspect gone TForm1 - 10000 || fail "the window did not close"
else
  fail "no window after $(cat "$scratch/open-command")"
fi
wineserver -w

# The uninstall leaves nothing of its own.
silent_uninstall
[ ! -e "$install_dir" ] || fail "the uninstall left $(cd "$install_dir" && find . | tr '\n' ' ')"
[ ! -e "$shortcut" ] || fail "the uninstall left the shortcut"
for key in "$classes\\.binx" "$classes\\$prog_id" "$uninstall_key"; do
  ! key_exists "$key" || fail "the uninstall left $key"
done

# What was the user's stays: a file in the program's folder, the association .binx had before
# the setup took it, and the one another program gave it since.
wine reg add "$classes\\.binx" /ve /d Earlier.binx /f >/dev/null
silent_install
expect_value "$classes\\.binx" "" "$prog_id"
printf 'mine' >"$install_dir/share/binx-deadtime/examples/mine.binx"
silent_uninstall
[ "$(cd "$install_dir" && find . -type f)" = ./share/binx-deadtime/examples/mine.binx ] ||
  fail "the uninstall took the user's file or left its own: $(cd "$install_dir" && find . -type f | tr '\n' ' ')"
expect_value "$classes\\.binx" "" Earlier.binx
! key_exists "$classes\\.binx\\OpenWithProgids" || fail "the uninstall left .binx\\OpenWithProgids"
rm -rf "$install_dir"

silent_install
wine reg add "$classes\\.binx" /ve /d Later.binx /f >/dev/null
silent_uninstall
expect_value "$classes\\.binx" "" Later.binx
! key_exists "$classes\\$prog_id" || fail "the uninstall left $classes\\$prog_id"

# Installed twice and then uninstalled, .binx is as it was before the first install: the second
# install finds the program's own association and must not keep it as the one to give back.
for before in Earlier.binx ""; do
  wine reg delete "$classes\\.binx" /f >/dev/null 2>&1 || true
  [ -z "$before" ] || wine reg add "$classes\\.binx" /ve /d "$before" /f >/dev/null
  silent_install
  silent_install
  silent_uninstall
  if [ -n "$before" ]; then
    expect_value "$classes\\.binx" "" "$before"
  else
    ! key_exists "$classes\\.binx" ||
      fail "after two installs over no association and an uninstall, .binx is \"$(reg_value "$classes\\.binx" "")\""
  fi
done
wine reg delete "$classes\\.binx" /f >/dev/null 2>&1 || true

# The setup and its uninstaller carry the window's icon: every image of the .ico, byte for
# byte, is among their resources.
hex_of() { od -An -v -tx1 "$@" | tr -d ' \n'; }
icon_images=$(od -An -tu2 -j4 -N2 "$icon" | tr -d ' ')
[ "$icon_images" -gt 0 ] || fail "$icon holds no image"
setup_hex=$(hex_of "$setup")
for ((i = 0; i < icon_images; i++)); do
  read -r size offset < <(od -An -tu4 -j$((6 + 16 * i + 8)) -N8 "$icon")
  [[ $setup_hex == *"$(hex_of -j "$offset" -N "$size" "$icon")"* ]] ||
    fail "the setup does not carry image $((i + 1)) ($size bytes) of the window's icon"
done

# Clicked through, each page is titled "binx-deadtime VERSION Setup" (or Uninstall), without
# the blank that each page's empty subtitle adds, and its footer names the release, not the
# build machine's NSIS.
version=$(basename "$setup" | sed -n 's/^binx-deadtime-\(.*\)-setup\.exe$/\1/p')
setup_title="binx-deadtime $version Setup"
uninstall_title="binx-deadtime $version Uninstall"
# TITLE CONTROL WHAT: waits for the page that shows CONTROL, then checks the window's title and
# footer.
page_is() {
  local title=$1 control=$2 what=$3 window controls
  inspect expect "#32770/-" "$control" visible=1 >/dev/null || inspect expect "#32770/-" "$control" visible=1 >/dev/null || {
    fail "no $what page: $(inspect windows | tr '\n' ' ')"
    return
  }
  inspect find '#32770' "$title" 5000 >/dev/null ||
    fail "the $what page is not titled \"$title\": $(inspect windows | tr '\n' ' ')"
  window=$(inspect find '#32770' - 1000)
  controls=$(inspect controls "$window")
  ! grep -q Nullsoft <<<"$controls" || fail "the $what page names the build machine's NSIS"
  [ "$(inspect text "$window" id:1028)" = "binx-deadtime $version" ] ||
    fail "the $what page's footer is \"$(inspect text "$window" id:1028)\""
}
wine "$setup" >"$scratch/setup-output" 2>&1 &
setup_run=$!
page_is "$setup_title" 'Button:I &Agree' licence
inspect click "#32770/-" id:1
page_is "$setup_title" 'Button:B&rowse...' folder
inspect click "#32770/-" id:1
page_is "$setup_title" 'Button:&Run binx-deadtime '"$version" finish
# Finish with "Run" ticked starts the window, which then runs for what follows.
inspect click "#32770/-" id:1
wait "$setup_run" || fail "the setup clicked through ended with status $?"
inspect find TForm1 'Program for changing dead time correction (V.1.2)' 20000 >/dev/null ||
  fail "Finish with Run ticked started no window"

# While the window runs, nothing is changed: a silent setup over the copy and a silent
# uninstall both end with status 2, and leave every file and the entry as they were.
readme=$install_dir/share/doc/binx-deadtime/README.md
printf 'edited' >>"$readme"
silent_install 2
[ "$(tail -c 6 "$readme")" = edited ] || fail "the setup replaced files while the window ran"
silent_uninstall 2
diff <(cd "$stage" && find . -type f | LC_ALL=C sort) \
  <(cd "$install_dir" && find . -type f ! -name uninstall.exe | LC_ALL=C sort) ||
  fail "the uninstall took files while the window ran"
[ -f "$install_dir/uninstall.exe" ] || fail "the uninstall took itself while the window ran"
[ -f "$shortcut" ] || fail "the uninstall took the shortcut while the window ran"
expect_value "$uninstall_key" DisplayName binx-deadtime
expect_value "$classes\\.binx" "" "$prog_id"

# The command line running too, from a list on its standard input that stays open; it runs
# once Wine has mapped its program.
cli_held=$(realpath -m "$install_dir/bin/binx-deadtime-cli.exe")
(
  sleep 600 &
  echo $! >"$scratch/list-writer"
  wait
) | command wine "$install_dir/bin/binx-deadtime-cli.exe" survey --files-from - >"$scratch/cli-output" 2>&1 &
cli_run=$!
for _ in $(seq 200); do
  grep -qsF "$cli_held" /proc/[0-9]*/maps && break
  sleep 0.1
done

# Asked, the uninstaller names what runs, and goes on once it is closed: first the window,
# then the command line.
wine "$install_dir/uninstall.exe" || fail "the uninstaller did not start"
page_is "$uninstall_title" 'Button:&Uninstall' confirmation
inspect click "#32770/-" id:1
# Its box has the window's title and lies above it, so it is the first of that title found:
# the handle of the one that names PROGRAM, once it is up, or the last text seen.
running_box() {
  local box text=""
  for _ in $(seq 60); do
    if box=$(inspect find '#32770' "$uninstall_title" 1000) && text=$(inspect text "$box" id:65535 2>/dev/null) &&
      [[ $text == *"\\bin\\$1 is in use"* ]]; then
      echo "$box"
      return 0
    fi
  done
  echo "$text"
  return 1
}
for program in binx-deadtime.exe binx-deadtime-cli.exe; do
  box=$(running_box "$program") || {
    fail "no box names $program while it runs: $box"
    break
  }
  text=$(inspect text "$box" id:65535)
  [[ $text == "binx-deadtime is running ($install_dir_windows\\bin\\$program is in use)."* ]] ||
    fail "the box while $program runs says: $text"
  key_exists "$uninstall_key" || fail "the entry went while $program ran"
  [ -f "$install_dir/bin/$program" ] || fail "$program went while it ran"
  if [ "$program" = binx-deadtime.exe ]; then
    inspect close "TForm1/-"
    inspect gone TForm1 - 10000 || fail "the window did not close"
  else
    kill "$(cat "$scratch/list-writer")"
    wait "$cli_run" || true
  fi
  inspect click "$box" id:4
done
page_is "$uninstall_title" 'Button:&Finish' finish
inspect click "#32770/-" id:1
wineserver -w
[ ! -e "$install_dir" ] || fail "the uninstall, clicked through, left $(cd "$install_dir" && find . | tr '\n' ' ')"
! key_exists "$uninstall_key" || fail "the uninstall, clicked through, left its entry"

wineserver -k 2>/dev/null || true
if [ "$failed" -ne 0 ]; then
  exit 1
fi
rm -rf "$scratch"
echo "setup: silent install, files, shortcut, association, entry, window opened through the association, silent uninstall;" \
  "two installs and an uninstall; icon, titles and footer clicked through; nothing changed while the programs ran"
