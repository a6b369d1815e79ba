#!/usr/bin/env bash
# Installs the Debian packages the build needs, skipping those already installed.
# Usage: scripts/install-deps.sh [run|test|windows]
#   test adds the checking tools; windows the MinGW-w64 cross compiler and Wine
set -euo pipefail

packages=(g++ cmake ninja-build qt6-base-dev qt6-svg-dev libqt6svg6 fonts-wine nlohmann-json3-dev scdoc)
if [ "${1:-run}" = windows ]; then
  # Xvfb, Tahoma and xdotool for the windows under Wine; nsis for the installer, binutils
  # for reading its shortcut.
  packages=(g++ cmake ninja-build g++-mingw-w64-x86-64-posix wine64 wine googletest
            xvfb xauth xdotool imagemagick fonts-wine nsis binutils)
elif [ "${1:-run}" = test ]; then
  packages+=(libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
             xvfb xauth xdotool imagemagick x11-apps libx11-dev time
             desktop-file-utils appstream shared-mime-info libglib2.0-bin libxml2-utils
             r-base-core r-cran-luminescence dpkg-dev fakeroot lintian file bash-completion git
             exfat-fuse exfatprogs fusefat dosfstools fuse3 e2fsprogs)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing Debian packages: ${missing[*]} (run as root to install them)" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get -o DPkg::Lock::Timeout=300 update -qq
apt-get -o DPkg::Lock::Timeout=300 install -y -qq --no-install-recommends "${missing[@]}"
