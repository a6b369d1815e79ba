#!/usr/bin/env bash
# Times the whole command-line rewrite of a large uncorrected version 8 file beside a plain
# cp of it, and measures the rewrite's peak memory.
#
#   bench/cli_vs_cp.sh [BUILD_DIR]
#
# BUILD_DIR is a configured and built tree with the benchmarks on (default: build/bench
# beside this folder). Settings from the environment:
#   RUNS=5          timed runs of each command; the median and the best are printed
#   SIZE_MIB=256    size of the generated file
#   DEAD_TIME=24.7  dead time of the rewrite, ns
#   WORK_DIR=/tmp   where the file, its copy and the output go (a fresh folder inside it)
#   BARE_RATE=      counts per second of the bare correction loop; taken from a run of
#                   bench_rewrite (BM_BareLoop) when not given
#   SHM_DIR=/dev/shm  a tmpfs for the runs whose output is not on disk; empty to skip them
set -euo pipefail
shopt -s inherit_errexit

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(cd "${1:-$here/../build/bench}" && pwd)
runs=${RUNS:-5}
size_mib=${SIZE_MIB:-256}
dead_time=${DEAD_TIME:-24.7}
shm_root=${SHM_DIR-/dev/shm}

generator=$build/bench/make_bench_file
cli=$build/cli/binx-deadtime-cli
bench_rewrite=$build/bench/bench_rewrite
for program in "$generator" "$cli" "$bench_rewrite"; do
  [[ -x $program ]] || { echo "cli_vs_cp.sh: $program is not built" >&2; exit 1; }
done
for tool in /usr/bin/time strace; do
  command -v "$tool" >/dev/null || { echo "cli_vs_cp.sh: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d "${WORK_DIR:-/tmp}/binx-cli-vs-cp.XXXXXX")
shm=""
cleanup() {
  rm -rf "$work"
  if [[ -n $shm ]]; then rm -rf "$shm"; fi
}
trap cleanup EXIT

input=$work/input.binx
read -r records counts bytes < <("$generator" "$input" "$size_mib")
echo "file: $records records of 2000 counts, $counts counts, $bytes bytes" \
  "($(awk -v b="$bytes" 'BEGIN { printf "%.1f", b / 1048576 }') MiB)"
# Every run reads the input from the page cache, as the generator left it.
cat "$input" >/dev/null

# "wall cpu" seconds of one run, cpu being user + system time. The disk is made quiet first
# so that one run's writeback does not land in the next one's time.
time_once() {
  sync
  local start=$EPOCHREALTIME
  /usr/bin/time -f '%U %S' -o "$work/cpu.txt" "$@" >/dev/null
  local end=$EPOCHREALTIME
  awk -v s="$start" -v e="$end" '{ printf "%.4f %.2f\n", e - s, $1 + $2 }' "$work/cpu.txt"
}

# "wall-median wall-best cpu-median wall-of-each-run..." of RUNS runs; the output file is
# removed before each run.
time_runs() {
  local output=$1
  shift
  local results=()
  for ((i = 0; i < runs; i++)); do
    rm -f "$output"
    results+=("$(time_once "$@")")
  done
  rm -f "$output"
  local walls cpus
  walls=$(printf '%s\n' "${results[@]}" | awk '{ print $1 }' | sort -g | tr '\n' ' ')
  cpus=$(printf '%s\n' "${results[@]}" | awk '{ print $2 }' | sort -g | tr '\n' ' ')
  local each
  each=$(printf '%s\n' "${results[@]}" | awk '{ print $1 }' | tr '\n' ' ')
  awk -v walls="$walls" -v cpus="$cpus" -v each="$each" '
    function median(a, n) { return (n % 2) ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2 }
    BEGIN {
      n = split(walls, wall, " "); split(cpus, cpu, " ")
      printf "%.4f %.4f %.2f %s\n", median(wall, n), wall[1], median(cpu, n), each }'
}

# label, then what time_runs printed
show_runs() {
  local label=$1 median=$2 best=$3 cpu=$4
  shift 4
  printf '  %-42s %7s / %7s  cpu %5s   runs: %s\n' "$label" "$median" "$best" "$cpu" "$*"
}

# counts per second of one bare-loop benchmark, from a JSON report of bench_rewrite
rate_of() {
  awk -v want="$1" '/"name":/ { name = $2 } /"items_per_second":/ {
    gsub(/[",]/, "", name); gsub(/,/, "", $2); if (index(name, want "/") == 1) print $2 }' "$2"
}

read -r cp_med cp_best cp_cpu cp_all < <(time_runs "$work/copy.binx" cp "$input" "$work/copy.binx")
read -r cli_med cli_best cli_cpu cli_all < <(time_runs "$work/output.binx" \
  "$cli" rewrite "$input" "$work/output.binx" --dead-time "$dead_time")

if [[ -n $shm_root && -d $shm_root ]]; then
  shm=$(mktemp -d "$shm_root/binx-cli-vs-cp.XXXXXX")
  read -r shm_cp_med shm_cp_best shm_cp_cpu shm_cp_all < <(time_runs "$shm/copy.binx" cp "$input" "$shm/copy.binx")
  read -r shm_cli_med shm_cli_best shm_cli_cpu shm_cli_all < <(time_runs "$shm/output.binx" \
    "$cli" rewrite "$input" "$shm/output.binx" --dead-time "$dead_time")
  rm -rf "$shm"
  shm=""
fi

"$bench_rewrite" --benchmark_filter='^BM_BareLoop' --benchmark_format=json >"$work/bare.json" 2>/dev/null
bare_rate=${BARE_RATE:-$(rate_of BM_BareLoop "$work/bare.json")}
inline_rate=$(rate_of BM_BareLoopInlineRounding "$work/bare.json")
bare=$(awk -v n="$counts" -v r="$bare_rate" 'BEGIN { printf "%.4f", n / r }')
bare_inline=$(awk -v n="$counts" -v r="$inline_rate" 'BEGIN { printf "%.4f", n / r }')

rm -f "$work/output.binx"
/usr/bin/time -v "$cli" rewrite "$input" "$work/output.binx" --dead-time "$dead_time" >/dev/null 2>"$work/time.txt"
peak_kib=$(sed -n 's/.*Maximum resident set size (kbytes): *//p' "$work/time.txt")

# Where the rewrite's wall time goes by system call, the fsyncs of the atomic save among them.
rm -f "$work/output.binx"
sync
strace -f -c -w -o "$work/strace.txt" "$cli" rewrite "$input" "$work/output.binx" --dead-time "$dead_time" >/dev/null
fsync_s=$(awk '$NF == "fsync" { print $2 }' "$work/strace.txt")
syscalls_s=$(awk '$NF == "total" { print $2 }' "$work/strace.txt")

echo
echo "runs of each: $runs; seconds of wall time, median / best, and median cpu (user + sys)"
show_runs "cp FILE copy" "$cp_med" "$cp_best" "$cp_cpu" "$cp_all"
show_runs "binx-deadtime-cli rewrite --dead-time $dead_time" "$cli_med" "$cli_best" "$cli_cpu" "$cli_all"
if [[ -n ${shm_cli_med:-} ]]; then
  show_runs "cp FILE to tmpfs" "$shm_cp_med" "$shm_cp_best" "$shm_cp_cpu" "$shm_cp_all"
  show_runs "rewrite to tmpfs (its fsync does no I/O)" "$shm_cli_med" "$shm_cli_best" "$shm_cli_cpu" "$shm_cli_all"
fi
printf '  %-42s %7s   (%s counts/s)\n' "bare loop (llrintl) over $counts counts" "$bare" "$bare_rate"
printf '  %-42s %7s   (%s counts/s)\n' "bare loop with inline fistp rounding" "$bare_inline" "$inline_rate"

echo
echo "strace -f -c -w of one rewrite: fsync $fsync_s s of $syscalls_s s in system calls"
awk 'NR <= 2 || $NF ~ /^(fsync|write|pread64|munmap|total)$/' "$work/strace.txt" | sed 's/^/  /'

ratio() {
  awk -v label="$1" -v c="$2" -v p="$3" -v cb="$4" -v pb="$5" -v b="$6" 'BEGIN {
    printf "  %-44s median %.3f, best %.3f\n", label, c / (p + b), cb / (pb + b) }'
}
echo
echo "CLI / (cp + bare loop), target <= 1.5:"
ratio "on disk, bare loop (llrintl)" "$cli_med" "$cp_med" "$cli_best" "$cp_best" "$bare"
ratio "on disk, inline-rounding loop" "$cli_med" "$cp_med" "$cli_best" "$cp_best" "$bare_inline"
if [[ -n ${shm_cli_med:-} ]]; then
  ratio "tmpfs, bare loop (llrintl)" "$shm_cli_med" "$shm_cp_med" "$shm_cli_best" "$shm_cp_best" "$bare"
  ratio "tmpfs, inline-rounding loop" "$shm_cli_med" "$shm_cp_med" "$shm_cli_best" "$shm_cp_best" "$bare_inline"
fi
awk -v k="$peak_kib" -v bytes="$bytes" 'BEGIN {
  peak = k / 1024; limit = bytes / 1048576 + 32
  printf "peak RSS %.1f MiB vs file + 32 MiB = %.1f MiB: %s\n", peak, limit, (peak <= limit) ? "within" : "OVER" }'
