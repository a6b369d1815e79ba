#!/usr/bin/env bash
# Measures the peak memory of the command-line listing of a large version 8 file, as rows and
# as JSON, and of a listing whose later files finish long before a slow first one.
#
#   bench/records_memory.sh [BUILD_DIR]
#
# BUILD_DIR is a configured and built tree with the benchmarks on (default: build/bench
# beside this folder): it needs cli/binx-deadtime-cli and bench/bare_rewrite. Settings from
# the environment:
#   RECORDS=500000   records in the large file
#   POINTS=1         counts per record; records of one count give the longest listing for
#                    their bytes (500,000 records of 1 count: 244 MiB)
#   SMALL=64         small files after the large one in the second measurement
#   SMALL_RECORDS=4000  records in each of them (1 count each)
#   CLI=             another binx-deadtime-cli to measure beside this one (an older build)
#   WORK_DIR=/tmp    where the files go (a fresh folder inside it)
set -euo pipefail
shopt -s inherit_errexit

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(cd "${1:-$here/../build/bench}" && pwd)
records=${RECORDS:-500000}
points=${POINTS:-1}
small=${SMALL:-64}
small_records=${SMALL_RECORDS:-4000}

cli=$build/cli/binx-deadtime-cli
bare=$build/bench/bare_rewrite
for program in "$cli" "$bare" ${CLI:+"$CLI"}; do
  [[ -x $program ]] || { echo "records_memory.sh: $program is not built" >&2; exit 1; }
done
command -v /usr/bin/time >/dev/null || { echo "records_memory.sh: /usr/bin/time is missing (package time)" >&2; exit 1; }

work=$(mktemp -d "${WORK_DIR:-/tmp}/binx-records-memory.XXXXXX")
trap 'rm -rf "$work"' EXIT

input=$work/large.binx
"$bare" make "$input" "$records" "$points"
bytes=$(stat -c %s "$input")
"$bare" make "$work/small.binx" "$small_records" 1
smalls=()
for ((i = 0; i < small; i++)); do
  cp "$work/small.binx" "$work/small-$i.binx"
  smalls+=("$work/small-$i.binx")
done
small_bytes=$(stat -c %s "$work/small.binx")
cat "$input" "${smalls[@]}" >/dev/null
mib() { awk -v b="$1" 'BEGIN { printf "%.1f", b / 1048576 }'; }
echo "large file: $records records of $points counts, $bytes bytes ($(mib "$bytes") MiB), in the page cache"
echo "then $small files of $small_records records, $small_bytes bytes each"

# "PEAK_KIB OUTPUT_BYTES" of one run, its output counted on its way to /dev/null.
peak() {
  /usr/bin/time -f %M -o "$work/peak.txt" "$@" 2>/dev/null | wc -c >"$work/bytes.txt" || true
  echo "$(tail -1 "$work/peak.txt") $(cat "$work/bytes.txt")"
}

limit_mib() { awk -v b="$1" -v jobs="$2" 'BEGIN { printf "%.1f", (b / 1048576 + 32) * jobs }'; }
show() {
  local label=$1 kib=$2 out=$3 limit=$4
  awk -v label="$label" -v k="$kib" -v o="$out" -v b="$bytes" -v limit="$limit" 'BEGIN {
    printf "  %-52s peak RSS %7.1f MiB (%.2f x the file), output %7.1f MiB; limit %6.1f MiB: %s\n",
      label, k / 1024, k * 1024 / b, o / 1048576, limit, (k / 1024 <= limit) ? "within" : "OVER" }'
}

one_limit=$(limit_mib "$bytes" 1)
# With two jobs the large file and one small one are in memory at once.
two_limit=$(awk -v b="$bytes" -v s="$small_bytes" 'BEGIN { printf "%.1f", (b + s) / 1048576 + 64 }')
for program in "$cli" ${CLI:+"$CLI"}; do
  echo
  echo "$program"
  read -r kib out < <(peak "$program" records "$input")
  show "records FILE (tsv)" "$kib" "$out" "$one_limit"
  read -r kib out < <(peak "$program" records --format json "$input")
  show "records --format json FILE" "$kib" "$out" "$one_limit"
  read -r kib out < <(peak "$program" records --jobs 2 "$input" "${smalls[@]}")
  show "records --jobs 2 FILE + $small small (tsv)" "$kib" "$out" "$two_limit"
  read -r kib out < <(peak "$program" records --jobs 2 --format json "$input" "${smalls[@]}")
  show "records --jobs 2 --format json FILE + $small small" "$kib" "$out" "$two_limit"
done
