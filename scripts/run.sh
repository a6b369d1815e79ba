#!/usr/bin/env bash
# Builds the program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh run

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBINX_TESTS=OFF -DBINX_BENCH=OFF -DBINX_FUZZ=OFF
cmake --build build/release

if [ -x build/release/ui/binx-deadtime ]; then
  exec build/release/ui/binx-deadtime "$@"
fi
build/release/cli/binx-deadtime-cli --help
if [ -f examples/LMtest_with_and_withoutDT.binx ]; then
  echo
  echo "\$ binx-deadtime-cli survey examples/LMtest_with_and_withoutDT.binx"
  build/release/cli/binx-deadtime-cli survey examples/LMtest_with_and_withoutDT.binx || true
fi
