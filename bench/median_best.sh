# Sourced by the timing scripts of this folder.

# "MEDIAN BEST" of a list of seconds (separated by spaces), each with DIGITS decimals.
median_best() {
  tr ' ' '\n' <<<"$1" | sed '/^$/d' | sort -g | awk -v digits="$2" '{ a[NR] = $1 } END {
    m = (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2
    format = "%." digits "f %." digits "f\n"
    printf format, m, a[1] }'
}
