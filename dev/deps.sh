#!/usr/bin/env bash
# Installs from Debian's packages what a fresh Debian 12 machine lacks to build and test disktest.
# With the argument "bench" also the peers and tools of bench/side_by_side.sh.
set -euo pipefail
packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-svg-dev libgl-dev fonts-wqy-microhei fonts-dejavu-core
  libcli11-dev nlohmann-json3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth imagemagick xdotool
  liburing-dev libudev-dev libxxhash-dev nettle-dev
  fuse3 libfuse3-dev strace e2fsprogs clang libclang-rt-dev
  ccache
  debhelper dpkg-dev lintian help2man desktop-file-utils man-db systemd
  util-linux
  prometheus ansible-core
)
if [ "${1:-}" = bench ]; then
  packages+=(fio f3 python3 time util-linux)
fi
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi
