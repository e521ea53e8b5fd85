#!/usr/bin/env bash
# Installs what is missing, builds, and opens the disktest window in a scratch folder, where its
# tests put the check file. Where there is no display, it says what to do instead and runs the
# headless program's write test on a 64 MiB check file, then its verify, which ends with the
# verdict.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/dev/deps.sh"
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDISKTEST_BENCH=OFF >/dev/null
cmake --build "$top/build" -j "$(nproc)" --target disktest disktest-cli
scratch=$(mktemp -d)
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "Opening the disktest window in $scratch"
  cd "$scratch"
  exec "$top/build/shell/disktest"
fi
cat <<HINT
No display here. The same tests run headless with disktest-cli (see README), the window runs on
a virtual display with: xvfb-run $top/build/shell/disktest
and dev/screenshot.sh saves a picture of it.
HINT
echo "Writing a 64 MiB check file in $scratch"
"$top/build/cli/disktest-cli" write --size 64M -C "$scratch"
echo "Verifying it"
"$top/build/cli/disktest-cli" verify -C "$scratch"
