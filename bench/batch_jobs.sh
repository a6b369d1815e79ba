#!/usr/bin/env bash
# Times, in one run and alternating, the command-line rewrite of many files with --jobs N
# against the same with --jobs 1, everything on tmpfs so that the disk plays no part.
#
#   bench/batch_jobs.sh [BUILD_DIR]
#
# BUILD_DIR is a configured and built tree with the benchmarks on (default: build/bench
# beside this folder), holding binx-deadtime-cli and make_bench_file. Settings from the
# environment:
#   RUNS=5            timed runs of each command; the median and the best are printed
#   FILES=40          copies of the generated file
#   SIZE_MIB=10       size of each (version 8, records of 2,000 counts)
#   JOBS=2            the --jobs of the parallel runs
#   DEAD_TIME=24.7    dead time of the rewrites, ns
#   SHM_DIR=/dev/shm  the tmpfs the files are on (a fresh folder inside it)
set -euo pipefail
shopt -s inherit_errexit

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/median_best.sh"
build=$(cd "${1:-$here/../build/bench}" && pwd)
runs=${RUNS:-5}
count=${FILES:-40}
size=${SIZE_MIB:-10}
jobs=${JOBS:-2}
dead_time=${DEAD_TIME:-24.7}

cli=$build/cli/binx-deadtime-cli
make=$build/bench/make_bench_file
for program in "$cli" "$make"; do
  [[ -x $program ]] || { echo "batch_jobs.sh: $program is not built" >&2; exit 1; }
done

shm=$(mktemp -d "${SHM_DIR:-/dev/shm}/binx-batch-jobs.XXXXXX")
trap 'rm -rf "$shm"' EXIT
mkdir "$shm/in" "$shm/kept"
read -r records counts bytes < <("$make" "$shm/in/f000.binx" "$size")
for ((i = 1; i < count; i++)); do cp "$shm/in/f000.binx" "$(printf '%s/in/f%03d.binx' "$shm" "$i")"; done
inputs=("$shm"/in/f???.binx)
echo "files: $count copies of $records records, $counts counts, $bytes bytes each, on $(df --output=fstype "$shm" | tail -1)"
echo "processors: $(nproc); load average before: $(cut -d' ' -f1-3 /proc/loadavg)"

labels=(jobs1 "jobs$jobs")
run_one() {
  rm -f "$shm"/in/*_x.binx
  case $1 in
    jobs1) "$cli" rewrite --dead-time "$dead_time" --suffix _x --jobs 1 "${inputs[@]}" >/dev/null ;;
    *) "$cli" rewrite --dead-time "$dead_time" --suffix _x --jobs "$jobs" "${inputs[@]}" >/dev/null ;;
  esac
}

# One untimed round, and a check that both write the same bytes.
run_one jobs1
cp "$shm"/in/*_x.binx "$shm/kept/"
run_one "jobs$jobs"
same=identical
for kept in "$shm"/kept/*; do cmp -s "$kept" "$shm/in/${kept##*/}" || same=DIFFERENT; done
rm -rf "$shm/kept"

declare -A walls
for ((i = 0; i < runs; i++)); do
  for label in "${labels[@]}"; do
    start=$EPOCHREALTIME
    run_one "$label"
    end=$EPOCHREALTIME
    walls[$label]+="$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f ", e - s }')"
  done
  # The next round starts with the other, so that neither always follows the same one.
  labels=("${labels[1]}" "${labels[0]}")
done

echo
echo "seconds of wall time over $runs alternating runs: median / best, then every run"
declare -A median best
for label in jobs1 "jobs$jobs"; do
  read -r median[$label] best[$label] < <(median_best "${walls[$label]}" 3)
  printf '  %-7s %7s / %7s   runs: %s\n' "$label" "${median[$label]}" "${best[$label]}" "${walls[$label]}"
done
echo "  outputs of --jobs 1 and --jobs $jobs: $same"
awk -v a="${median[jobs1]}" -v b="${median[jobs$jobs]}" -v ab="${best[jobs1]}" -v bb="${best[jobs$jobs]}" -v j="$jobs" 'BEGIN {
  printf "  --jobs 1 / --jobs %s: median %.2f, best %.2f (target >= 1.6 on 2 cores)\n", j, a / b, ab / bb }'
echo "  load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
