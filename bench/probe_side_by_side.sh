#!/usr/bin/env bash
# disktest-cli probe beside f3probe (Debian's f3) on loop devices that this script makes over
# fakes of the fault file system (a FUSE file that announces more than its image holds and wraps
# or drops the rest) and over a plain sparse file; it opens no other device. Prints a Markdown
# table: each tool's verdict, its time and the bytes it wrote to the device (the sectors written
# that the kernel counts for the loop device, whatever way the writes came: system calls or the
# io_uring queue). Times are medians of RUNS (default 5) runs of each, taking turns; the bytes
# come from one more run of each. Needs root
# (losetup, FUSE) and a build of the tests: BUILD (default build-test-plain) with
# disktest-cli-standin and fault_fs. First, the start of each program alone: disktest-cli
# --version beside f3probe --version, 4 x RUNS times in turns (and beside BEFORE, another
# build's disktest-cli, where given), medians in milliseconds. With BEFORE, each device's row
# also gives the median time of BEFORE's probe, run in the same turns.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$top/build-test-plain}
runs=${RUNS:-5}
cli=$build/tests/disktest-cli-standin
fault_fs=$build/tests/faults/fault_fs
scratch=$(mktemp -d "${TMPDIR:-/tmp}/probe-side-by-side.XXXXXX")
mounts=() loops=() helpers=()
cleanup() {
  for loop in "${loops[@]}"; do losetup -d "$loop" 2>/dev/null || true; done
  for mount in "${mounts[@]}"; do fusermount3 -u "$mount" 2>/dev/null || true; done
  for pid in "${helpers[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$scratch"
}
trap cleanup EXIT

# The bytes the kernel has counted as written to the loop device so far.
sectors_written() {
  awk '{ printf "%.0f\n", $7 * 512 }' "/sys/block/$(basename "$1")/stat"
}

# The bytes the command wrote to the device, its output in the files given.
written() {
  local device=$1 out=$2 err=$3 start; shift 3
  start=$(sectors_written "$device")
  "$@" >"$out" 2>"$err" || true
  echo $(($(sectors_written "$device") - start))
}

# Seconds that the command takes, its output thrown away and its failure too.
seconds() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1 || true
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# name, announced bytes, stored bytes, loss (wrap, drop, or none). The loop devices read and
# write their file unbuffered, as a USB stick has no page cache of the host between the device
# and its flash: a buffered loop device gives back from that cache what the fake dropped.
fake() {
  local name=$1 announced=$2 stored=$3 loss=$4 device
  mkdir -p "$scratch/$name"
  truncate -s "$stored" "$scratch/$name/image"
  if [ "$loss" = none ]; then
    device=$(losetup --direct-io=on --find --show "$scratch/$name/image")
  else
    mkdir -p "$scratch/$name/mount"
    "$fault_fs" "$scratch/$name/mount" --image "$scratch/$name/image" --name card.img \
      --capacity "$announced" --store "$stored" --length "$announced" --lose "$loss" \
      2>"$scratch/$name/fault_fs.log" &
    helpers+=($!)
    mounts+=("$scratch/$name/mount")
    for _ in $(seq 100); do [ -e "$scratch/$name/mount/card.img" ] && break; sleep 0.1; done
    device=$(losetup --direct-io=on --find --show "$scratch/$name/mount/card.img")
  fi
  loops+=("$device")
  local ours_times=() f3_times=() before_times=()
  for _ in $(seq "$runs"); do
    ours_times+=("$(cd "$scratch/$name" && seconds "$cli" probe --target "$device")")
    [ -z "${BEFORE:-}" ] ||
      before_times+=("$(cd "$scratch/$name" && seconds "$BEFORE" probe --target "$device")")
    f3_times+=("$(seconds timeout 900 f3probe "$device")")
  done
  local ours_bytes
  ours_bytes=$(cd "$scratch/$name" &&
    written "$device" ours.json ours.err "$cli" probe --target "$device" --json)
  local verdict
  verdict=$(python3 -c 'import json,sys; j=json.load(open(sys.argv[1]))
print(j["kind"], j["usable_bytes"], "(%d probing)" % j["bytes_written"])' \
    "$scratch/$name/ours.json")
  local ours_time f3_bytes
  ours_time=$(median "${ours_times[@]}")
  f3_bytes=$(written "$device" "$scratch/$name/f3.out" "$scratch/$name/f3.err" \
    timeout 900 f3probe --time-ops "$device")
  local f3_verdict f3_time
  f3_verdict=$(sed -nE 's/.*is (the real thing|damaged|a counterfeit of type [a-z0-9]+).*/\1/p;
    s/.*\*Usable\* size: ([^(]*) \((.*)\)/usable \1/p' "$scratch/$name/f3.out" "$scratch/$name/f3.err" |
    paste -sd ',' -)
  f3_time=$(median "${f3_times[@]}")
  printf '| %s | %s | %.3f s | %s | %s | %.3f s | %s |' "$name" "$verdict" "$ours_time" \
    "$ours_bytes" "$f3_verdict" "$f3_time" "$f3_bytes"
  [ -z "${BEFORE:-}" ] || printf ' %.3f s |' "$(median "${before_times[@]}")"
  echo
}

# Milliseconds that the command takes, its output thrown away.
milliseconds() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1 || true
  end=$(date +%s%N)
  echo "scale=3; ($end - $start) / 1000000" | bc
}

starts=() f3_starts=() before_starts=()
for _ in $(seq $((4 * runs))); do
  starts+=("$(milliseconds "$cli" --version)")
  f3_starts+=("$(milliseconds f3probe --version)")
  [ -z "${BEFORE:-}" ] || before_starts+=("$(milliseconds "$BEFORE" --version)")
done
echo "| start, --version | disktest-cli | f3probe |${BEFORE:+ before |}"
echo "|---|---|---|${BEFORE:+---|}"
echo "| median ms | $(median "${starts[@]}") | $(median "${f3_starts[@]}") |${BEFORE:+ $(median "${before_starts[@]}") |}"
echo

echo "| device | disktest-cli probe | time | bytes written | f3probe | time | bytes written |${BEFORE:+ before: time |}"
echo "|---|---|---|---|---|---|---|${BEFORE:+---|}"
fake real_1GiB $((1 << 30)) $((1 << 30)) none
fake wraps_16GiB_at_1GiB $((16 << 30)) $((1 << 30)) wrap
fake drops_16GiB_at_1GiB $((16 << 30)) $((1 << 30)) drop
fake drops_16GiB_at_1GiB_plus_12KiB $((16 << 30)) $(((1 << 30) + 12288)) drop
fake wraps_2TiB_at_1GiB $((2 << 40)) $((1 << 30)) wrap
