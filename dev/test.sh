#!/usr/bin/env bash
# dev/test.sh: installs what is missing, then builds with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs every test there (with the fault tests: the fault file
# system, injected system-call faults, a full file system); a normal build runs what the
# sanitizers cannot (the benchmarks, and what is labelled plain) and the command-line tests once
# more one block at a time; then the Debian package is
# built and checked, the threaded core tests run under ThreadSanitizer, and every fuzz target
# runs for 20 seconds.
# dev/test.sh quick: one normal build and every test in it; the inner loop.
# Warnings are errors in every build. Window tests run offscreen.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
mode=${1:-full}
case $mode in
  full | quick) ;;
  *) echo "usage: dev/test.sh [quick]" >&2; exit 2 ;;
esac
"$top/dev/deps.sh"
export QT_QPA_PLATFORM=offscreen
# ccache keys on paths relative to the tree, so every clone of it shares the cache; the
# sloppiness lets it hit on files compiled with a precompiled header.
export CCACHE_BASEDIR=$top CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
jobs=$(nproc)

build() {  # name, targets (space-separated), extra cmake arguments...
  local name=$1 targets=$2; shift 2
  local dir="$top/build-test-$name"
  echo "=== $name: build"
  cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDISKTEST_WERROR=ON \
    "$@" >/dev/null
  # shellcheck disable=SC2086
  cmake --build "$dir" -j "$jobs" --target $targets
}

run_tests() {  # name, ctest arguments...
  local name=$1; shift
  echo "=== $name: test"
  (cd "$top/build-test-$name" && ctest --output-on-failure -j "$jobs" "$@")
}

# The normal build: the same folder for quick and for the full command, so either reuses the
# other's objects.
plain_args=(-DDISKTEST_BENCH=ON)

if [ "$mode" = quick ]; then
  build plain all "${plain_args[@]}"
  run_tests plain
  echo "=== quick: passed (the sanitizer builds, the package and fuzzing are left to dev/test.sh)"
  exit 0
fi

# The pictures' one Qt application lives to the end of the process: dev/lsan.supp says so.
export LSAN_OPTIONS=suppressions=$top/dev/lsan.supp:print_suppressions=0
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  build asan all -DDISKTEST_SANITIZE=address,undefined -DDISKTEST_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_tests asan -LE e2e_plain
# Only what the sanitizer build did not run: the benchmarks and the tests labelled plain.
build plain "block_benchmarks e2e_tests fault_tests" "${plain_args[@]}"
run_tests plain -L 'bench|e2e_plain'
# The command-line tests once more with one block at a time, the old way, beside the default
# queue depth that the sanitizer build ran them with.
DISKTEST_TEST_QUEUE_DEPTH=1 run_tests plain -L '^(e2e|e2e_plain|faults)$'
echo "=== package: build and check"
"$top/dev/package_test.sh"
build tsan thread_tests -DDISKTEST_SANITIZE=thread -DDISKTEST_WINDOW=OFF -DDISKTEST_BENCH=OFF
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 run_tests tsan -L threads
echo "=== fuzz: 20 s per target"
DISKTEST_WERROR=ON DISKTEST_FUZZ_BUILD="$top/build-test-fuzz" "$top/dev/fuzz.sh" 20
echo "=== all suites passed"
