#!/usr/bin/env bash
# N targets at once against the same N one after another (bench/many_targets.py): scratch folders
# on /dev/shm and on the current directory's file system, and loop devices it attaches over
# sparse files there (as root). Builds disktest-cli (Release) if needed. Settings by environment:
# TARGETS SIZE LOOP_SIZE PLACES, and RESULTS (the folder for the results, default bench/results).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/bench/release_build.sh"
release_build disktest-cli
exec python3 -B "$top/bench/many_targets.py" "$build/cli/disktest-cli" \
  "${RESULTS:-$top/bench/results}"
