#!/usr/bin/env bash
# Times, in one run and interleaved, the command-line survey of a large version 8 file beside
# `cat FILE > /dev/null`, and its rewrite onto tmpfs beside bench/bare_rewrite.cpp, a bare
# program that reads the file the same way, corrects every count and writes it out.
#
#   bench/open_vs_cat.sh [BUILD_DIR]
#
# BUILD_DIR is a configured and built tree with the benchmarks on (default: build/bench
# beside this folder). Settings from the environment:
#   RUNS=9            timed runs of each command; the median and the best are printed
#   RECORDS=33120     records in the generated file
#   POINTS=625        counts per record (33,120 records of 625 counts: 95 MiB)
#   DEAD_TIME=24.7    dead time of the rewrites, ns
#   WORK_DIR=/tmp     where the input goes (a fresh folder inside it)
#   SHM_DIR=/dev/shm  the tmpfs the rewrites write to
set -euo pipefail
shopt -s inherit_errexit

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/median_best.sh"
build=$(cd "${1:-$here/../build/bench}" && pwd)
runs=${RUNS:-9}
records=${RECORDS:-33120}
points=${POINTS:-625}
dead_time=${DEAD_TIME:-24.7}

cli=$build/cli/binx-deadtime-cli
bare=$build/bench/bare_rewrite
for program in "$cli" "$bare"; do
  [[ -x $program ]] || { echo "open_vs_cat.sh: $program is not built" >&2; exit 1; }
done
command -v /usr/bin/time >/dev/null || { echo "open_vs_cat.sh: /usr/bin/time is missing (package time)" >&2; exit 1; }

work=$(mktemp -d "${WORK_DIR:-/tmp}/binx-open-vs-cat.XXXXXX")
shm=$(mktemp -d "${SHM_DIR:-/dev/shm}/binx-open-vs-cat.XXXXXX")
trap 'rm -rf "$work" "$shm"' EXIT

input=$work/input.binx
"$bare" make "$input" "$records" "$points"
bytes=$(stat -c %s "$input")
echo "file: $records records of $points counts, $bytes bytes" \
  "($(awk -v b="$bytes" 'BEGIN { printf "%.1f", b / 1048576 }') MiB), in the page cache"
cat "$input" >/dev/null

# The commands, by label; each run of the loop below times every one of them once, in this
# order, so that load that comes and goes on a shared machine falls on all of them alike.
labels=(cat survey rewrite bare bare-llrintl)
run_one() {
  case $1 in
    cat) cat "$input" >/dev/null ;;
    survey) "$cli" survey "$input" >/dev/null ;;
    rewrite) "$cli" rewrite "$input" "$shm/cli.binx" --dead-time "$dead_time" >/dev/null ;;
    bare) "$bare" rewrite "$input" "$shm/bare.binx" "$dead_time" 2>>"$work/phases-bare" ;;
    bare-llrintl) "$bare" rewrite "$input" "$shm/bare-llrintl.binx" "$dead_time" --llrintl 2>>"$work/phases-llrintl" ;;
  esac
}

# One untimed round first: on these virtual machines the first program to take fresh memory
# after an idle spell pays about 0.2 s in the kernel while the host backs it again.
for label in "${labels[@]}"; do run_one "$label"; done
rm -f "$work"/phases-*

declare -A walls
for ((i = 0; i < runs; i++)); do
  for label in "${labels[@]}"; do
    rm -f "$shm"/*.binx
    start=$EPOCHREALTIME
    run_one "$label"
    end=$EPOCHREALTIME
    walls[$label]+="$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.4f ", e - s }')"
  done
done

# The outputs are compared once: the bare program does the same arithmetic, or the comparison
# means nothing.
run_one rewrite
run_one bare
if cmp -s "$shm/cli.binx" "$shm/bare.binx"; then same="identical"; else same="DIFFERENT"; fi

echo
echo "seconds of wall time over $runs interleaved runs: median / best, then every run"
declare -A median best
for label in "${labels[@]}"; do
  read -r median[$label] best[$label] < <(median_best "${walls[$label]}" 4)
  printf '  %-14s %7s / %7s   runs: %s\n' "$label" "${median[$label]}" "${best[$label]}" "${walls[$label]}"
done
phases=""
for column in 1 2 3; do
  phases+="$(median_best "$(awk -v c=$column '{ printf "%s ", $c }' "$work/phases-bare")" 4 | awk '{ printf "%s ", $1 }')"
done
echo "  bare's own phases, median seconds of load, arithmetic, write: ${phases% }"
echo "  CLI rewrite output and bare output: $same"

peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }
rm -f "$shm"/*.binx
survey_kib=$(peak "$cli" survey "$input")
rewrite_kib=$(peak "$cli" rewrite "$input" "$shm/cli.binx" --dead-time "$dead_time")

ratio() {
  awk -v label="$1" -v a="$2" -v b="$3" -v ab="$4" -v bb="$5" -v target="$6" 'BEGIN {
    printf "  %-40s median %.2f, best %.2f (target <= %s)\n", label, a / b, ab / bb, target }'
}
echo
ratio "survey / cat" "${median[survey]}" "${median[cat]}" "${best[survey]}" "${best[cat]}" 2
ratio "rewrite to tmpfs / bare (inline fistp)" "${median[rewrite]}" "${median[bare]}" "${best[rewrite]}" "${best[bare]}" 1.3
ratio "rewrite to tmpfs / bare (llrintl)" "${median[rewrite]}" "${median[bare-llrintl]}" "${best[rewrite]}" "${best[bare-llrintl]}" 1.3
awk -v s="$survey_kib" -v r="$rewrite_kib" -v bytes="$bytes" 'BEGIN {
  limit = bytes / 1048576 + 32
  printf "  peak RSS: survey %.1f MiB, rewrite %.1f MiB; file + 32 MiB = %.1f MiB: %s\n",
    s / 1024, r / 1024, limit, (s / 1024 <= limit && r / 1024 <= limit) ? "within" : "OVER" }'
