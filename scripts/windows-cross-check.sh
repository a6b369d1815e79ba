#!/usr/bin/env bash
# Runs the Windows command line (under Wine) and the Linux one on the example files and on every
# file of the fuzz seed corpus, and requires the same standard output, standard error, exit
# status and output file of each: survey, records, rewrite --dead-time 24.7 and rewrite
# --no-correction; then survey and records in JSON and a batch rewrite of all of them at once.
# Both run in a scratch folder on the same names, so that the paths in their messages read the
# same.
# Usage: scripts/windows-cross-check.sh WINDOWS_BUILD LINUX_BUILD (the Linux one is made here)
set -euo pipefail
cd "$(dirname "$0")/.."
windows_build=$1
linux_build=$2

cmake -S . -B "$linux_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBINX_TESTS=OFF -DBINX_GUI=OFF \
  -DBINX_BENCH=OFF -DBINX_FUZZ=ON -DBINX_WERROR=ON >/dev/null
cmake --build "$linux_build" --parallel 2 --target binx-deadtime-cli fuzz_seeds make_examples

linux_cli=$PWD/$linux_build/cli/binx-deadtime-cli
windows_cli=$PWD/$windows_build/cli/binx-deadtime-cli.exe
wine_run=$PWD/cmake/wine-run.sh
export WINEPREFIX=$PWD/$windows_build/wineprefix WINEDEBUG=-all DISPLAY=
scratch=$PWD/$windows_build/cross-check
rm -rf "$scratch"
mkdir -p "$scratch/linux" "$scratch/windows"

# The examples as the Windows generator makes them are the committed ones too.
"$wine_run" "$PWD/$windows_build/examples/make_examples.exe" "$scratch/examples" >/dev/null
for example in examples/*.binx; do
  cmp "$example" "$scratch/examples/$(basename "$example")"
done

# One system's command line: the Windows one through Wine.
cli() {
  local system=$1
  shift
  if [ "$system" = windows ]; then
    "$wine_run" "$windows_cli" "$@"
  else
    "$linux_cli" "$@"
  fi
}

# One command on one file in one system's folder: out, err, status, and the output file.
run() {
  local system=$1 input=$2 name=$3
  shift 3
  local dir=$scratch/$system/$name
  mkdir -p "$dir"
  cp "$input" "$dir/in.binx"
  local status=0
  (cd "$dir" && cli "$system" "$@" >stdout 2>stderr) || status=$?
  echo "$status" >"$dir/status"
  rm "$dir/in.binx"
}

inputs=(examples/*.binx "$linux_build"/fuzz/seeds/*/*)
differing=0
for input in "${inputs[@]}"; do
  base=$(basename "$(dirname "$input")")-$(basename "$input")
  for command in survey records dead-time no-correction; do
    case $command in
      survey | records) args=("$command" in.binx) ;;
      dead-time) args=(rewrite in.binx out.binx --dead-time 24.7) ;;
      no-correction) args=(rewrite in.binx out.binx --no-correction) ;;
    esac
    run linux "$input" "$base/$command" "${args[@]}"
    run windows "$input" "$base/$command" "${args[@]}"
    if ! diff -r "$scratch/linux/$base/$command" "$scratch/windows/$base/$command" >/dev/null; then
      echo "differs: $command on $input"
      diff -r "$scratch/linux/$base/$command" "$scratch/windows/$base/$command" | head -20 || true
      differing=$((differing + 1))
    fi
  done
done
# Every file in one call, as a lab's script would give them: JSON, and a batch rewrite that
# works on two files at once.
batch() {
  local system=$1 name=$2
  shift 2
  local dir=$scratch/$system/batch-$name
  mkdir -p "$dir/in" "$dir/out"
  local i=0
  for input in "${inputs[@]}"; do
    i=$((i + 1))
    cp "$input" "$dir/in/$(printf 'f%03d.binx' "$i")"
  done
  local status=0
  (cd "$dir/in" && cli "$system" "$@" f*.binx >../stdout 2>../stderr) || status=$?
  echo "$status" >"$dir/status"
  rm -r "$dir/in"
}
for name in survey-json records-json rewrite-batch; do
  case $name in
    survey-json) args=(survey --format json --jobs 2) ;;
    records-json) args=(records --format json --jobs 2) ;;
    rewrite-batch) args=(rewrite --dead-time 24.7 --output-dir ../out --jobs 2) ;;
  esac
  batch linux "$name" "${args[@]}"
  batch windows "$name" "${args[@]}"
  # The one difference meant to be: Windows joins the folder and the name with its own "\".
  if [ "$name" = rewrite-batch ]; then
    sed -i 's|^\.\./out\\|../out/|' "$scratch/windows/batch-$name/stdout"
    # Each file is told of, stored or failed, as it is done, in an order two runs need not share.
    for system in linux windows; do
      for stream in stdout stderr; do
        LC_ALL=C sort -o "$scratch/$system/batch-$name/$stream" "$scratch/$system/batch-$name/$stream"
      done
    done
  fi
  if ! diff -r "$scratch/linux/batch-$name" "$scratch/windows/batch-$name" >/dev/null; then
    echo "differs: ${args[*]} on all files"
    diff -r "$scratch/linux/batch-$name" "$scratch/windows/batch-$name" | head -20 || true
    differing=$((differing + 1))
  fi
done

echo "cross-check: ${#inputs[@]} files, 4 commands each and 3 on all at once, $differing differing"
[ "$differing" -eq 0 ]
