#!/usr/bin/env bash
# Builds the program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh run

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBINX_TESTS=OFF -DBINX_BENCH=OFF -DBINX_FUZZ=OFF
cmake --build build/release

exec build/release/ui/binx-deadtime "$@"
