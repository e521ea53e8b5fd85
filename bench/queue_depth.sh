#!/usr/bin/env bash
# disktest-cli at each --queue-depth beside fio's io_uring at each iodepth, on scratch files in
# the current directory's file system and on a loop device that it makes (as root) over a sparse
# image file in a scratch folder and removes at the end; it opens no other device. Installs fio
# if missing and builds disktest-cli (Release) and the microbenchmarks. QUICK=1 gives a short
# run. Other settings by environment: SIZE PAIRS BLOCKS DEPTHS FIO_DEPTHS RANDOM_SECONDS
# LOCATIONS ONLY BASELINE, and RESULTS (the folder for the results, default bench/results).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/dev/deps.sh" bench
build="$top/build-bench"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDISKTEST_WINDOW=OFF \
  -DDISKTEST_BENCH=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target disktest-cli block_benchmarks

SIZE=${SIZE:-$([ "${QUICK:-}" = 1 ] && echo 1G || echo 4G)}
export SIZE
scratch=$(mktemp -d "$PWD/disktest-qd-loop.XXXXXX")
loop=""
cleanup() {
  if mountpoint -q "$scratch/mnt"; then umount "$scratch/mnt"; fi
  if [ -n "$loop" ]; then losetup -d "$loop"; fi
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
if [ "$(id -u)" -eq 0 ] && [[ " ${LOCATIONS:-disk loop} " == *" loop "* ]]; then
  # Room for the check file and fio's file of one case, and the file system's own blocks.
  image="$scratch/loop.img"
  truncate -s $(($(numfmt --from=iec "$SIZE") * 3 + (2 << 30))) "$image"
  # The file system is made in the image file, before any device exists.
  mkfs.ext4 -q -F "$image"
  loop=$(losetup --find --show --direct-io=on "$image")
  mkdir "$scratch/mnt"
  mount "$loop" "$scratch/mnt"
  export LOOP_FOLDER="$scratch/mnt"
fi
python3 -B "$top/bench/queue_depth.py" "$build/cli/disktest-cli" \
  "$build/bench/block_benchmarks" "${RESULTS:-$top/bench/results}"
