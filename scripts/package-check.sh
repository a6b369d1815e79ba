#!/usr/bin/env bash
# Builds the two Debian packages and checks them as a user would get them: lintian first, then
# each package unpacked on its own, the command line's without the window's, its programs, the
# example files and the manual pages. Needs no display. Last, the window's program is built
# again with a new time on its icon and must come out the same bytes, and both packages are
# made again from nothing in a second folder and must come out the same bytes.
# Usage: scripts/package-check.sh [BUILD_DIR]   (default build/package; BUILD_DIR-again too)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/package}

fail() {
    echo "package-check: $*" >&2
    exit 1
}

scripts/install-deps.sh test

# Every time stamp the packages hold (their members', the manual pages' dates) is the last
# commit's, so that one commit makes the same bytes wherever and whenever it is built.
if [[ -z ${SOURCE_DATE_EPOCH:-} ]]; then
    SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null) ||
        fail "not a git checkout: give SOURCE_DATE_EPOCH (seconds since 1970) yourself"
fi
export SOURCE_DATE_EPOCH

# The hardening a Debian package build gets (fortified functions, read-only relocations bound
# at start), without its -O2 and -g, which the Release build type sets its own way.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_CXXFLAGS_MAINT_STRIP="-g -O2"
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)

# Builds both packages in a folder; their names go to cli_deb and window_deb.
make_packages() {
    local folder=$1
    cmake -S . -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBINX_TESTS=OFF -DBINX_BENCH=OFF \
        -DBINX_FUZZ=OFF -DBINX_GUI=ON -DBINX_WERROR=ON \
        "-DCMAKE_CXX_FLAGS=$cxxflags" "-DCMAKE_EXE_LINKER_FLAGS=$ldflags"
    cmake --build "$folder" --parallel 2

    version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$folder/CMakeCache.txt")
    [[ -n $version ]] || fail "no project version in $folder/CMakeCache.txt"
    arch=$(dpkg --print-architecture)
    cli_deb=$folder/binx-deadtime-cli_${version}_$arch.deb
    window_deb=$folder/binx-deadtime_${version}_$arch.deb
    rm -f "$cli_deb" "$window_deb"
    (cd "$folder" && cpack -G DEB)
    for deb in "$cli_deb" "$window_deb"; do
        [[ -f $deb ]] || fail "cpack made no $deb"
    done
}
make_packages "$build"

for deb in "$cli_deb" "$window_deb"; do
    # Warnings too, at the pedantic level: the packages have none, and one that appears is a
    # regression (a folder that follows the umask, a page gone missing).
    lintian --pedantic --fail-on error,warning,pedantic "$deb" || fail "lintian finds errors or warnings in $deb"
    # The package triggers of shared-mime-info and desktop-file-utils build the caches on the
    # user's machine; caches built into the package would clash with theirs.
    if dpkg-deb -c "$deb" | grep -E 'usr/share/(mime/[^p]|applications/mimeinfo\.cache)'; then
        fail "$deb holds generated caches"
    fi
done

# dpkg refuses to install two packages that hold one file.
files_of() { dpkg-deb -c "$1" | awk '$1 !~ /^d/ { print $6 }' | sort; }
shared=$(comm -12 <(files_of "$cli_deb") <(files_of "$window_deb"))
[[ -z $shared ]] || fail "both packages hold: $shared"

# The command line's package needs the C and C++ runtimes and nothing else; the window's needs
# the command line of its own release, and what its libraries, icon and fonts need.
field() { dpkg-deb -f "$1" "$2"; }
depends=$(field "$cli_deb" Depends)
others=$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//' | grep -vxE 'libc6|libstdc\+\+6|libgcc-s1' || true)
[[ -z $others ]] || fail "binx-deadtime-cli depends on more than the C and C++ runtimes: $depends"
depends=$(field "$window_deb" Depends)
for needed in "binx-deadtime-cli (= $version)" libqt6svg6 fonts-wine libqt6widgets6; do
    [[ ", $depends," == *", $needed"[\ ,]* ]] || fail "binx-deadtime does not depend on $needed: $depends"
done
# The window paints its plot itself; Qt Charts is deprecated upstream.
[[ $depends != *libqt6charts* ]] || fail "binx-deadtime depends on Qt Charts: $depends"
[[ $(field "$window_deb" Recommends) == shared-mime-info ]] ||
    fail "binx-deadtime recommends '$(field "$window_deb" Recommends)', not shared-mime-info"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cli_root=$work/cli window_root=$work/window
dpkg-deb -x "$cli_deb" "$cli_root"
dpkg-deb -x "$window_deb" "$window_root"

# The command line from its own package alone.
cli=$cli_root/usr/bin/binx-deadtime-cli
got=$("$cli" --version) || fail "binx-deadtime-cli --version failed"
[[ $got == "binx-deadtime-cli $version" ]] || fail "binx-deadtime-cli --version says '$got', not version $version"

example=$cli_root/usr/share/binx-deadtime/examples/LMtest_withoutDT.binx
survey=$("$cli" survey "$example") || fail "survey of the installed example failed"
expected='Dead time correction consistent throughout the BIN file
Dead time correction enabled: no'
[[ $survey == "$expected" ]] || fail "survey of the installed example says: $survey"

completion=$cli_root/usr/share/bash-completion/completions/binx-deadtime-cli
bash -c 'source "$1" && complete -p binx-deadtime-cli >/dev/null' _ "$completion" ||
    fail "the completion in binx-deadtime-cli registers nothing for binx-deadtime-cli"

# The window's program from its package, with no display at all, as on a server.
window=$window_root/usr/bin/binx-deadtime
got=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$window" --version) ||
    fail "binx-deadtime --version failed without a display"
[[ $got == "binx-deadtime $version" ]] || fail "binx-deadtime --version says '$got', not version $version"
got=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$window" --help) ||
    fail "binx-deadtime --help failed without a display"
[[ $got == "Usage: $window [options] [FILE]"* ]] || fail "binx-deadtime --help says: $got"

for page in "$cli_root:binx-deadtime-cli" "$window_root:binx-deadtime"; do
    root=${page%%:*} page=${page#*:}
    manpage=$root/usr/share/man/man1/$page.1.gz
    [[ -f $manpage ]] || fail "no manual page $page(1) in the package $page"
    warnings=$(zcat "$manpage" | groff -man -Tutf8 -ww -z 2>&1) || fail "groff cannot render $page(1)"
    [[ -z $warnings ]] || fail "$page(1) renders with warnings: $warnings"
done

# Two builds of one release make the same program: nothing of the checkout (such as the
# icon's modification time, which the resource compiler can store) may go into it.
icon=ui/binx-deadtime.svg
built=$build/ui/binx-deadtime
compiled=$(find "$build/ui/binx_ui_autogen" -name qrc_resources.cpp)
[[ -f $compiled ]] || fail "no compiled resources under $build/ui/binx_ui_autogen"
before=$(sha256sum <"$built")
compiled_time=$(stat -c %Y.%y "$compiled")
icon_time=$(stat -c %Y "$icon")
touch "$icon"
rebuilt=0
cmake --build "$build" --target binx-deadtime --parallel 2 && rebuilt=1
touch -d @"$icon_time" "$icon"
((rebuilt)) || fail "the rebuild of binx-deadtime failed"
[[ $(stat -c %Y.%y "$compiled") != "$compiled_time" ]] || fail "touching $icon did not compile the resources again"
after=$(sha256sum <"$built")
[[ $before == "$after" ]] || fail "binx-deadtime differs after its icon was touched"

# Two builds of one commit make the same packages, to the byte: the second from nothing in a
# folder of another name, with no compiler cache that could hand the first build's objects on.
first_cli_deb=$cli_deb first_window_deb=$window_deb
rm -rf "$build-again"
CCACHE_DISABLE=1 make_packages "$build-again"
cmp "$first_cli_deb" "$cli_deb" || fail "$first_cli_deb and $cli_deb, of one commit, differ"
cmp "$first_window_deb" "$window_deb" || fail "$first_window_deb and $window_deb, of one commit, differ"
cli_deb=$first_cli_deb window_deb=$first_window_deb

echo "package-check: $cli_deb and $window_deb passed"
