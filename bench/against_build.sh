#!/usr/bin/env bash
# bench/against_build.sh REV: side_by_side.sh with the disktest-cli of REV (a commit before a
# change of the inside) as one more peer in every case, run with the same options, alternately,
# from the same cache state. REV's tree is exported (not checked out) and built (Release) in
# build-bench-baseline/. The other settings of side_by_side.sh apply (ONLY, SIZE, PAIRS, ...).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
rev=${1:?usage: bench/against_build.sh REV}
commit=$(git -C "$top" rev-parse --verify "$rev^{commit}")
base="$top/build-bench-baseline"
if [ "$(cat "$base/commit" 2>/dev/null)" != "$commit" ]; then
  rm -rf "$base"
  mkdir -p "$base/tree"
  git -C "$top" archive "$commit" | tar -x -C "$base/tree"
  cmake -S "$base/tree" -B "$base/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DDISKTEST_WINDOW=OFF -DDISKTEST_TESTS=OFF >/dev/null
  cmake --build "$base/build" -j "$(nproc)" --target disktest-cli
  echo "$commit" >"$base/commit"
fi
BASELINE="$base/build/cli/disktest-cli" exec "$top/bench/side_by_side.sh"
