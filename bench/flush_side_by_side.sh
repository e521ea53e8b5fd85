#!/usr/bin/env bash
# disktest-cli write --flush-every 64M beside the same write without flushes, on a scratch file
# in the current directory's file system (or DIR), made and removed by the script; it never
# opens a device. Builds disktest-cli (Release) if needed. Settings: SIZE FLUSH PAIRS BLOCK DIR.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/bench/release_build.sh"
release_build disktest-cli
exec python3 -B "$top/bench/flush_side_by_side.py" "$build/cli/disktest-cli"
