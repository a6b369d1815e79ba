#!/usr/bin/env bash
# Times binx-deadtime-cli impact of the 95 MiB file of the records view's benchmarks beside a
# rewrite of the same file to /dev/null, and measures the peak memory of each.
#
#   bench/bench_impact.sh [BUILD_DIR]
#
# BUILD_DIR is a configured and built tree with the benchmarks on (default: build/bench
# beside this folder): it needs cli/binx-deadtime-cli and bench/bare_rewrite. Settings from the
# environment:
#   RUNS=7            timed runs of each command; the median and the best are printed
#   RECORDS=33120     records in the generated file
#   POINTS=625        counts per record (33,120 records of 625 counts: 95 MiB)
#   DEAD_TIME=24.7    dead time of both commands, ns
#   WORK_DIR=/tmp     where the file goes (a fresh folder inside it)
set -euo pipefail
shopt -s inherit_errexit

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(cd "${1:-$here/../build/bench}" && pwd)
runs=${RUNS:-7}
records=${RECORDS:-33120}
points=${POINTS:-625}
dead_time=${DEAD_TIME:-24.7}

cli=$build/cli/binx-deadtime-cli
bare=$build/bench/bare_rewrite
for program in "$cli" "$bare"; do
  [[ -x $program ]] || { echo "bench_impact.sh: $program is not built" >&2; exit 1; }
done
command -v /usr/bin/time >/dev/null || { echo "bench_impact.sh: /usr/bin/time is missing (package time)" >&2; exit 1; }

work=$(mktemp -d "${WORK_DIR:-/tmp}/binx-bench-impact.XXXXXX")
trap 'rm -rf "$work"' EXIT
input=$work/input.binx
"$bare" make "$input" "$records" "$points"
bytes=$(stat -c %s "$input")
cat "$input" >/dev/null
echo "file: $records records of $points counts, $bytes bytes ($(awk -v b="$bytes" 'BEGIN { printf "%.1f", b / 1048576 }') MiB), in the page cache"

# "median best cpu-median" seconds of RUNS runs of the command, its output to /dev/null.
time_runs() {
  local walls=() cpus=()
  for ((i = 0; i < runs; i++)); do
    local start=$EPOCHREALTIME
    /usr/bin/time -f '%U %S' -o "$work/cpu.txt" "$@" >/dev/null 2>&1
    local end=$EPOCHREALTIME
    walls+=("$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.4f", e - s }')")
    cpus+=("$(awk '{ printf "%.2f", $1 + $2 }' "$work/cpu.txt")")
  done
  local w c
  w=$(printf '%s\n' "${walls[@]}" | sort -g | tr '\n' ' ')
  c=$(printf '%s\n' "${cpus[@]}" | sort -g | tr '\n' ' ')
  awk -v walls="$w" -v cpus="$c" '
    function median(a, n) { return (n % 2) ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2 }
    BEGIN { n = split(walls, wall, " "); split(cpus, cpu, " ")
            printf "%.4f %.4f %.2f %s\n", median(wall, n), wall[1], median(cpu, n), walls }'
}

peak_mib() {
  /usr/bin/time -f %M -o "$work/peak.txt" "$@" >/dev/null 2>&1
  awk '{ printf "%.1f", $1 / 1024 }' "$work/peak.txt"
}

# The two commands take turns, so that load that comes and goes falls on both alike.
read -r rw_med rw_best rw_cpu rw_all < <(time_runs "$cli" rewrite "$input" /dev/null --dead-time "$dead_time")
read -r im_med im_best im_cpu im_all < <(time_runs "$cli" impact --dead-time "$dead_time" "$input")
read -r ij_med ij_best ij_cpu ij_all < <(time_runs "$cli" impact --format json --dead-time "$dead_time" "$input")
read -r rw2_med rw2_best rw2_cpu rw2_all < <(time_runs "$cli" rewrite "$input" /dev/null --dead-time "$dead_time")

echo
echo "runs of each: $runs; seconds of wall time, median / best, and median cpu (user + sys)"
printf '  %-44s %7s / %7s  cpu %5s   runs: %s\n' "rewrite FILE /dev/null (first)" "$rw_med" "$rw_best" "$rw_cpu" "$rw_all"
printf '  %-44s %7s / %7s  cpu %5s   runs: %s\n' "impact FILE (tsv)" "$im_med" "$im_best" "$im_cpu" "$im_all"
printf '  %-44s %7s / %7s  cpu %5s   runs: %s\n' "impact --format json FILE" "$ij_med" "$ij_best" "$ij_cpu" "$ij_all"
printf '  %-44s %7s / %7s  cpu %5s   runs: %s\n' "rewrite FILE /dev/null (last)" "$rw2_med" "$rw2_best" "$rw2_cpu" "$rw2_all"
awk -v i="$im_med" -v ib="$im_best" -v j="$ij_med" -v r="$rw_med" -v r2="$rw2_med" -v rb="$rw_best" -v rb2="$rw2_best" 'BEGIN {
  rm = (r < r2) ? r : r2; rbest = (rb < rb2) ? rb : rb2
  printf "impact / rewrite, target <= 1.5: median %.2f (json %.2f), best %.2f\n", i / rm, j / rm, ib / rbest }'

echo
limit=$(awk -v b="$bytes" 'BEGIN { printf "%.1f", b / 1048576 + 32 }')
echo "peak RSS (MiB), limit file + 32 MiB = $limit:"
echo "  rewrite FILE /dev/null    $(peak_mib "$cli" rewrite "$input" /dev/null --dead-time "$dead_time")"
echo "  records FILE              $(peak_mib "$cli" records "$input")"
echo "  impact FILE               $(peak_mib "$cli" impact --dead-time "$dead_time" "$input")"
echo "  impact --format json FILE $(peak_mib "$cli" impact --format json --dead-time "$dead_time" "$input")"
