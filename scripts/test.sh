#!/usr/bin/env bash
# Builds everything and runs every check: the suites under AddressSanitizer and
# UndefinedBehaviorSanitizer, the Debian package, then a bounded libFuzzer run.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh test

cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBINX_SANITIZE=ON -DBINX_BENCH=OFF \
  -DBINX_WERROR=ON
cmake --build build/test --parallel 2
ctest --test-dir build/test --output-on-failure -j2 --timeout 600

# The benchmarks are built (not run) so that they keep compiling.
cmake -S . -B build/bench-check -G Ninja -DCMAKE_BUILD_TYPE=Release -DBINX_TESTS=OFF -DBINX_BENCH=ON \
  -DBINX_FUZZ=OFF -DBINX_GUI=ON -DBINX_WERROR=ON
cmake --build build/bench-check --parallel 2

# The Debian package: built, checked by lintian, unpacked and run from a scratch folder.
scripts/package-check.sh build/package

scripts/fuzz.sh "${BINX_FUZZ_SECONDS:-25}"

scripts/windows-test.sh
