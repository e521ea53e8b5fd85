#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test three times: a normal build (with
# the fault tests: the fault file system, injected system-call faults, a full file system; then
# the Debian package, built and checked), a build with AddressSanitizer and
# UndefinedBehaviorSanitizer, and the threaded core tests under ThreadSanitizer; then runs every
# fuzz target for 20 seconds. Window tests run offscreen.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/dev/deps.sh"
export QT_QPA_PLATFORM=offscreen
# ccache keys on paths relative to the tree, so every clone of it shares the cache.
export CCACHE_BASEDIR=$top CCACHE_NOHASHDIR=1
jobs=$(nproc)

run_suite() {  # name, build target, extra cmake arguments..., then -- ctest arguments
  local name=$1 target=$2; shift 2
  local cmake_args=() ctest_args=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do cmake_args+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  ctest_args=("$@")
  local dir="$top/build-test-$name"
  echo "=== $name: build"
  cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${cmake_args[@]}" >/dev/null
  cmake --build "$dir" -j "$jobs" --target "$target"
  echo "=== $name: test"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" "${ctest_args[@]}")
}

run_suite plain all -DDISKTEST_BENCH=ON --
echo "=== package: build and check"
"$top/dev/package_test.sh"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite asan all -DDISKTEST_SANITIZE=address,undefined -DDISKTEST_BENCH=OFF --
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  run_suite tsan thread_tests -DDISKTEST_SANITIZE=thread -DDISKTEST_WINDOW=OFF -DDISKTEST_BENCH=OFF -- -L threads
echo "=== fuzz: 20 s per target"
DISKTEST_FUZZ_BUILD="$top/build-test-fuzz" "$top/dev/fuzz.sh" 20
echo "=== all suites passed"
