#!/usr/bin/env bash
# disktest-cli beside fio and f3read, on scratch files that it makes in the current directory's
# file system and in /dev/shm and removes at the end; it never opens a device. Installs the peers
# if missing and builds disktest-cli (Release) if needed. QUICK=1 gives a run of a few minutes.
# Other settings by environment: SIZE PAIRS BLOCKS RANDOM_SECONDS TRACE_RECORDS LOCATIONS ONLY,
# and RESULTS (the folder for the results, default bench/results).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/dev/deps.sh" bench
build="$top/build-bench"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDISKTEST_WINDOW=OFF \
  -DDISKTEST_BENCH=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target disktest-cli block_benchmarks
exec python3 -B "$top/bench/side_by_side.py" "$build/cli/disktest-cli" \
  "$build/bench/block_benchmarks" "${RESULTS:-$top/bench/results}"
