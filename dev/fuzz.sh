#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (address and undefined-behaviour sanitizers) in
# build-fuzz and runs each for SECONDS (default 60), starting from its seed corpus in
# tests/fuzz/corpus. New inputs stay in the build folder; a finding is saved there too
# (build-fuzz/findings) and makes the run fail. DISKTEST_WERROR=ON makes warnings errors.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
dir=${DISKTEST_FUZZ_BUILD:-$top/build-fuzz}
export CCACHE_BASEDIR=$top CCACHE_NOHASHDIR=1
CC=clang CXX=clang++ cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DDISKTEST_FUZZ=ON -DDISKTEST_WINDOW=OFF -DDISKTEST_BENCH=OFF \
  -DDISKTEST_WERROR="${DISKTEST_WERROR:-OFF}" >/dev/null
cmake --build "$dir" --target fuzz_targets
mkdir -p "$dir/findings"
failed=()
for target in "$dir"/tests/fuzz/*_fuzz; do
  name=$(basename "$target")
  corpus="$dir/corpus/$name"
  mkdir -p "$corpus"
  echo "=== $name: $seconds s"
  # Output of the targets themselves (usage texts) is closed; libFuzzer's own report stays.
  if ! ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      "$target" -max_total_time="$seconds" -close_fd_mask=3 -print_final_stats=0 \
      -artifact_prefix="$dir/findings/$name-" "$corpus" "$top/tests/fuzz/corpus/$name" \
      2>"$dir/$name.log"; then
    tail -n 40 "$dir/$name.log"
    failed+=("$name")
  else
    grep -E '^#[0-9]+.*DONE' "$dir/$name.log" | tail -n 1 || true
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found faults in: ${failed[*]} (inputs in $dir/findings)"
  exit 1
fi
echo "=== fuzzing found nothing"
