#!/usr/bin/env bash
# Installs what is missing, builds, and runs the tool's main job.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/dev/deps.sh"
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDISKTEST_BENCH=OFF >/dev/null
cmake --build "$top/build" -j "$(nproc)"
scratch=$(mktemp -d)
echo "Writing a 64 MiB check file in $scratch"
"$top/build/cli/disktest-cli" write --size 64M -C "$scratch"
