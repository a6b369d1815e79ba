#!/usr/bin/env bash
# The command line's wildcards as cmd.exe hands them on: as they were typed, for the program to
# expand. Each wildcard call must do what the same program does with the names spelt out.
# Usage: cmd_wildcards.sh CLI_EXE EXAMPLES_DIR SCRATCH (under Wine, WINEPREFIX set)
set -euo pipefail
# Every start of a Windows program goes through wine-run.sh, which makes again a start that Wine
# itself lost now and then.
wine_run=$(cd "$(dirname "$0")/../../cmake" && pwd)/wine-run.sh
wine() { "$wine_run" "$@"; }
cli=$1
examples=$2
scratch=$3

rm -rf "$scratch"
mkdir -p "$scratch/work/data" "$scratch/expected"
cd "$scratch/work"
cp "$cli" binx-deadtime-cli.exe
cp "$examples"/*.binx .
cp "$examples/LMtest_withoutDT.binx" "run 1.binx"
cp "$examples"/*.binx data/
printf 'not a BINX file' >notes.txt
names=(LMtest_with_and_withoutDT.binx LMtest_withoutDT.binx "run 1.binx")

failed=0
fail() {
  echo "FAILED: $*" >&2
  failed=1
}

# One line of cmd.exe: standard output and error, and the exit status, into files named after
# the case.
in_cmd() {
  local name=$1 line=$2 status=0
  wine cmd /c "$line" >"../$name.out" 2>"../$name.err" || status=$?
  echo "$status" >"../$name.status"
}
# The same program started with its arguments as they are, no shell or cmd.exe between.
spelt_out() {
  local name=$1 status=0
  shift
  wine binx-deadtime-cli.exe "$@" >"../$name.out" 2>"../$name.err" || status=$?
  echo "$status" >"../$name.status"
}
# The folder is listed in the order the file system gives, so lines are compared sorted.
same_lines() {
  local what=$1 got=$2 want=$3
  if ! diff <(LC_ALL=C sort "../$got.out") <(LC_ALL=C sort "../$want.out") >/dev/null ||
    ! cmp -s "../$got.status" "../$want.status" || ! cmp -s "../$got.err" "../$want.err"; then
    fail "$what: cmd.exe gave (status $(cat "../$got.status"))"
    cat "../$got.out" "../$got.err" >&2
    echo "where the names spelt out give (status $(cat "../$want.status"))" >&2
    cat "../$want.out" "../$want.err" >&2
  fi
}

in_cmd survey-star "binx-deadtime-cli.exe survey *.binx"
spelt_out survey-names survey "${names[@]}"
same_lines "survey *.binx" survey-star survey-names
# Every name is there, the one with a blank in it as one name.
for name in "${names[@]}"; do
  grep -q "^$name	" ../survey-star.out || fail "survey *.binx does not name $name"
done

in_cmd survey-folder 'binx-deadtime-cli.exe survey data\*.binx'
spelt_out survey-folder-names survey 'data\LMtest_with_and_withoutDT.binx' 'data\LMtest_withoutDT.binx'
same_lines 'survey data\*.binx' survey-folder survey-folder-names

in_cmd survey-question "binx-deadtime-cli.exe survey LMtest_with???DT.binx"
spelt_out survey-question-name survey LMtest_withoutDT.binx
same_lines "survey LMtest_with???DT.binx" survey-question survey-question-name

# A word that matches nothing stays as it was typed, and is named (in full) as the file that
# cannot be opened.
in_cmd survey-none "binx-deadtime-cli.exe survey *.dat"
[ "$(cat ../survey-none.status)" = 1 ] || fail "survey *.dat ended with status $(cat ../survey-none.status), not 1"
grep -q '^Cannot open file "[A-Z]:\\.*\\\*\.dat"\. ' ../survey-none.err || fail "survey *.dat: $(cat ../survey-none.err)"

# The batch rewrite stores each file beside itself, each equal to a rewrite of that file alone.
in_cmd rewrite-star "binx-deadtime-cli.exe rewrite --dead-time 24.7 --suffix _DTmod *.binx"
[ "$(cat ../rewrite-star.status)" = 0 ] || fail "rewrite *.binx: $(cat ../rewrite-star.err)"
for name in "${names[@]}"; do
  stored=${name%.binx}_DTmod.binx
  grep -qx "$stored with modified dead time correction successfully stored" ../rewrite-star.out ||
    fail "rewrite *.binx does not tell of $stored"
  spelt_out "rewrite-alone" rewrite "$name" "..\\expected\\$stored" --dead-time 24.7
  cmp "$stored" "../expected/$stored" || fail "$stored differs from a rewrite of $name alone"
done
[ "$(wc -l <../rewrite-star.out)" = "${#names[@]}" ] || fail "rewrite *.binx stored other files: $(cat ../rewrite-star.out)"

if [ "$failed" -ne 0 ]; then
  exit 1
fi
echo "cmd.exe wildcards: survey and rewrite of *.binx, a folder's *.binx, ? and a pattern matching nothing"
