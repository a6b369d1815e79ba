#!/usr/bin/env bash
# Builds the Debian package and checks it as a user would get it: lintian first, then the
# programs, the example files and the manual pages of the unpacked package. Needs no display.
# Usage: scripts/package-check.sh [BUILD_DIR]   (default build/package)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/package}

fail() {
    echo "package-check: $*" >&2
    exit 1
}

scripts/install-deps.sh test

# The hardening a Debian package build gets (fortified functions, read-only relocations bound
# at start), without its -O2 and -g, which the Release build type sets its own way.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_CXXFLAGS_MAINT_STRIP="-g -O2"
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBINX_TESTS=OFF -DBINX_BENCH=OFF \
    -DBINX_FUZZ=OFF -DBINX_GUI=ON -DBINX_WERROR=ON \
    "-DCMAKE_CXX_FLAGS=$cxxflags" "-DCMAKE_EXE_LINKER_FLAGS=$ldflags"
cmake --build "$build" --parallel 2

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[[ -n $version ]] || fail "no project version in $build/CMakeCache.txt"
deb=binx-deadtime_${version}_$(dpkg --print-architecture).deb
rm -f "$build/$deb"
(cd "$build" && cpack -G DEB)
[[ -f $build/$deb ]] || fail "cpack made no $build/$deb"

# Warnings too: the package has none, and one that appears is a regression (a folder that
# follows the umask, a page gone missing).
lintian --fail-on error,warning "$build/$deb" || fail "lintian finds errors or warnings in $deb"

# The package triggers of shared-mime-info and desktop-file-utils build the caches on the
# user's machine; caches built into the package would clash with theirs.
if dpkg-deb -c "$build/$deb" | grep -E 'usr/share/(mime/[^p]|applications/mimeinfo\.cache)'; then
    fail "$deb holds generated caches"
fi

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$build/$deb" "$root"

cli=$root/usr/bin/binx-deadtime-cli
got=$("$cli" --version) || fail "binx-deadtime-cli --version failed"
[[ $got == "binx-deadtime-cli $version" ]] || fail "binx-deadtime-cli --version says '$got', not version $version"

example=$root/usr/share/binx-deadtime/examples/LMtest_withoutDT.binx
survey=$("$cli" survey "$example") || fail "survey of the installed example failed"
expected='Dead time correction consistent throughout the BIN file
Dead time correction enabled: no'
[[ $survey == "$expected" ]] || fail "survey of the installed example says: $survey"

# The window's program must at least start from the package's files; offscreen, as there may
# be no display.
got=$(QT_QPA_PLATFORM=offscreen "$root/usr/bin/binx-deadtime" --version 2>/dev/null) ||
    fail "binx-deadtime --version failed"
[[ $got == "binx-deadtime $version" ]] || fail "binx-deadtime --version says '$got', not version $version"

for page in binx-deadtime-cli binx-deadtime; do
    manpage=$root/usr/share/man/man1/$page.1.gz
    [[ -f $manpage ]] || fail "no manual page $page(1) in $deb"
    warnings=$(zcat "$manpage" | groff -man -Tutf8 -ww -z 2>&1) || fail "groff cannot render $page(1)"
    [[ -z $warnings ]] || fail "$page(1) renders with warnings: $warnings"
done

completion=$root/usr/share/bash-completion/completions/binx-deadtime-cli
bash -c 'source "$1" && complete -p binx-deadtime-cli >/dev/null' _ "$completion" ||
    fail "the completion in $deb registers nothing for binx-deadtime-cli"

echo "package-check: $build/$deb passed"
