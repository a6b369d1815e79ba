#!/usr/bin/env bash
# The setup as a user meets it, in a Wine prefix that has seen nothing else: a silent install
# puts the staged files, the shortcut, the .binx association and the entry in the list of
# programs in place, the window opens a file as a double-click would, and a silent uninstall
# takes away all of it and nothing else: a file of the user's in the program's folder stays,
# and so does an association that another program set.
# Usage: installer_check.sh SETUP_EXE STAGE_DIR INSPECTOR_EXE SCRATCH (on an X display for the window)
set -euo pipefail
# Every start of a Windows program goes through wine-run.sh, which makes again a start that Wine
# itself lost now and then.
wine_run=$(cd "$(dirname "$0")/../../cmake" && pwd)/wine-run.sh
wine() { "$wine_run" "$@"; }
# Wine takes a prefix by its absolute path only.
setup=$(realpath "$1")
stage=$(realpath "$2")
inspector=$(realpath "$3")
scratch=$(realpath -m "$4")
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

silent_install() {
  wine "$setup" /S || fail "the silent install ended with status $?"
  wineserver -w
}
# As a Windows administrator would: the quiet command the entry gives. The uninstaller starts
# a copy of itself from TEMP and ends at once; the copy is waited for.
silent_uninstall() {
  local command
  command=$(reg_value "$uninstall_key" QuietUninstallString) || {
    fail "no QuietUninstallString"
    return
  }
  [ "$command" = "\"$install_dir_windows\\uninstall.exe\" /S" ] || fail "QuietUninstallString is $command"
  wine "$install_dir/uninstall.exe" /S || fail "the silent uninstall ended with status $?"
  wineserver -w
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
expect_value "$uninstall_key" DisplayIcon "\"$gui_windows\",0"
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

wineserver -k 2>/dev/null || true
if [ "$failed" -ne 0 ]; then
  exit 1
fi
rm -rf "$scratch"
echo "setup: silent install, files, shortcut, association, entry, window opened through the association, silent uninstall"
