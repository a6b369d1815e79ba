#!/usr/bin/env bash
# Cross-builds the core, the application layer, the window, the command line and their suites
# for 64-bit Windows with MinGW-w64, runs the suites under Wine, compares the Windows command line
# with the Linux one, drives the real window from outside, and packs both programs and the
# example files into a zip and a per-user setup, which it installs and uninstalls in a fresh
# Wine prefix. Last, the programs, the zip and the setup are made again from nothing in a second
# folder and must come out the same bytes.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh windows

# The zip's times, the setup's and the stripped programs' own are the last commit's.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null) || {
    echo "not a git checkout: give SOURCE_DATE_EPOCH (seconds since 1970) yourself" >&2
    exit 1
  }
fi
export SOURCE_DATE_EPOCH

build=build/windows
# One Wine prefix per build folder, made before anything runs in it; quiet and without a display.
export WINEPREFIX=$PWD/$build/wineprefix WINEDEBUG=-all DISPLAY=
mkdir -p "$build"
if [ ! -d "$WINEPREFIX" ]; then
  wineboot -i >/dev/null 2>&1
  wineserver -w
fi
# One server for the whole stage: left to itself it ends a few seconds after each program, and a
# program that starts as it ends loses its connection.
wineserver -k 2>/dev/null || true
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
rm -f "$WINEPREFIX/restarts.log"

# RelWithDebInfo as in scripts/test.sh: at -O3, g++ 12 takes a string concatenation in the
# suites for an overlapping copy (-Wrestrict); the zip's program is stripped.
cmake -S . -B "$build" -G Ninja --toolchain cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBINX_WERROR=ON
cmake --build "$build" --parallel 2
ctest --test-dir "$build" --output-on-failure -j2 --timeout 600

scripts/windows-cross-check.sh "$build" build/linux-ref

# The real window, driven through Wine's own dialogs, under an X server of its own; its file
# must be the Linux command line's, whether the dead time is typed with a full stop or, in a
# German locale, a comma.
for window_locale in "" de_DE.UTF-8; do
  WINDOW_LOCALE=$window_locale tests/win32/with_xvfb.sh tests/win32_e2e/window_e2e.sh \
    "$build/win32/binx-deadtime.exe" "$build/tests/win32_e2e/inspector.exe" build/linux-ref/cli/binx-deadtime-cli \
    examples "$build/window-e2e"
done

if [ -s "$WINEPREFIX/restarts.log" ]; then
  echo "Wine lost $(wc -l <"$WINEPREFIX/restarts.log") program start(s) and started them again:"
  cat "$WINEPREFIX/restarts.log"
fi

(cd "$build" && cpack -G ZIP)
# By the version, so that a zip of the old name left in a reused build folder is not taken.
zip=$(ls "$build"/binx-deadtime-[0-9]*-windows-x86_64.zip)
ls -l "$zip"
# What a Windows user unpacks: the window and the command line, the examples, and what may be
# read of the licences.
listing=$(cmake -E tar tf "$zip")
for wanted in bin/binx-deadtime.exe bin/binx-deadtime-cli.exe share/binx-deadtime/examples/LMtest_withoutDT.binx \
              share/doc/binx-deadtime/README.md share/doc/binx-deadtime/LICENSE \
              share/doc/binx-deadtime/mingw-w64-runtime-copyright.txt; do
  if ! grep -q "/$wanted\$" <<<"$listing"; then
    echo "the zip has no $wanted" >&2
    exit 1
  fi
done
# Long paths are the manifest's to allow (Windows 10 and later); Wine has no such limit to lift.
if ! grep -q longPathAware "$build/cli/binx-deadtime-cli.exe"; then
  echo "binx-deadtime-cli.exe declares no long paths in its manifest" >&2
  exit 1
fi

# The setup holds what the zip holds; installed, opened and uninstalled in a prefix of its own.
cmake --build "$build" --target setup
setup=$(ls "$build"/binx-deadtime-*-setup.exe)
ls -l "$setup"
tests/win32/with_xvfb.sh tests/win32_e2e/installer_check.sh "$setup" "$build/installer/stage" \
  "$build/tests/win32_e2e/inspector.exe" "$build/win32/binx-deadtime.ico" "$build/installer-check"

# Two builds of one commit make the same programs, zip and setup, to the byte: the second from
# nothing in a folder of another name, without the suites, and with no compiler cache that
# could hand the first build's objects on.
again=build/windows-again
rm -rf "$again"
export CCACHE_DISABLE=1
cmake -S . -B "$again" -G Ninja --toolchain cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBINX_WERROR=ON -DBINX_TESTS=OFF
cmake --build "$again" --parallel 2 --target setup
(cd "$again" && cpack -G ZIP)
for made in installer/stage/bin/binx-deadtime.exe installer/stage/bin/binx-deadtime-cli.exe \
            "$(basename "$zip")" "$(basename "$setup")"; do
  if ! cmp "$build/$made" "$again/$made"; then
    echo "$build/$made and $again/$made, of one commit, differ" >&2
    exit 1
  fi
done
# Linked again, as they are, the programs of the build folder are the same bytes too: the
# linker writes no time into them.
for program in cli/binx-deadtime-cli.exe win32/binx-deadtime.exe; do
  mv "$again/$program" "$again/$program.first"
done
cmake --build "$again" --target binx-deadtime-cli binx-deadtime-win
for program in cli/binx-deadtime-cli.exe win32/binx-deadtime.exe; do
  if ! cmp "$again/$program.first" "$again/$program"; then
    echo "$again/$program differs from itself linked again" >&2
    exit 1
  fi
done
echo "windows-test: the programs, $(basename "$zip") and $(basename "$setup") came out the same from two builds"
