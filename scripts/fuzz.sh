#!/usr/bin/env bash
# Builds the fuzz harnesses with clang and libFuzzer (AddressSanitizer and
# UndefinedBehaviorSanitizer included) and runs each for a bounded time.
# Usage: scripts/fuzz.sh [SECONDS]   (per harness; default 25)
# Exits non-zero when a harness finds a crash, a leak or a timeout; the input that did
# it is kept under build/fuzz/fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-25}"
case "$seconds" in
  '' | *[!0-9]*) echo "usage: $0 [SECONDS]" >&2; exit 2 ;;
esac

build=build/fuzz
cmake -S . -B "$build" -G Ninja \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBINX_LIBFUZZER=ON -DBINX_TESTS=OFF -DBINX_BENCH=OFF -DBINX_GUI=OFF -DBINX_SANITIZE=OFF -DBINX_WERROR=ON
# The seed corpora are written by the fuzz_seeds target, part of the default build.
cmake --build "$build" -- -j2

status=0
for name in open_survey rewrite; do
  # The working corpus keeps what earlier runs found; the seeds are added to it every time.
  corpus="$build/fuzz/corpus/$name"
  artifacts="$build/fuzz/artifacts/$name"
  mkdir -p "$corpus" "$artifacts"
  cp "$build/fuzz/seeds/$name/"* "$corpus/"
  echo "== fuzz_$name for ${seconds} s"
  if ! "$build/fuzz/fuzz_$name" "$corpus" \
      -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$artifacts/" -print_final_stats=1; then
    echo "fuzz_$name failed; its input is in $artifacts/" >&2
    status=1
  fi
done
exit "$status"
