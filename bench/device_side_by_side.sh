#!/usr/bin/env bash
# The pattern over a whole device beside dd and badblocks (Debian's coreutils and e2fsprogs), on
# a loop device that this script makes over a sparse file (unbuffered, --direct-io=on), and on a
# scratch file in a folder (the check file against dd on a file of the same size); it opens no
# other device. For each block size (BLOCKS, default 1M 4M 8M):
# - write: disktest-cli write --target DEV --destructive against dd if=/dev/zero oflag=direct;
# - verify: disktest-cli verify --target DEV against dd of=/dev/null iflag=direct (dd reads
#   without comparing anything);
# - write and verify together against badblocks -w -t 0x55 (one pattern: one pass writing, one
#   reading and comparing) and badblocks -n (reads, writes a pattern, reads it back and puts the
#   data back, stretch by stretch), with the same block size and blocks at once;
# - verify --read-write (the non-destructive check, its undo file in the scratch folder, on the
#   same disk as the loop device's file) against badblocks -n; and once more with the undo file
#   on another medium (UNDO_ELSEWHERE, default /dev/shm), as when a card is checked with the
#   undo file on the system's disk; and against badblocks -n -b BLOCK as a user would type it,
#   with its own default of 64 blocks at once (transfers of 64 x BLOCK). The loop device's file
#   is sparse, so it reads as zeros, as a new or empty medium does; the read-write rows run once
#   more on a second loop device of the same size filled with random data, where no stretch is
#   of one value.
# badblocks -n sets O_DIRECT on the device (fcntl after its open), never flushes it, and moves
# each stretch of -c blocks in four transfers of that size, one at a time: read, pattern, read
# back, put-back. With -b 4096 -c BLOCK/4096 its transfers are BLOCK bytes; disktest-cli's are
# stretches of 4 MiB of whole blocks (one block where the block is larger).
# Each pair runs in turns, RUNS times (default 5); the table gives the medians in MiB/s of the
# device's size (SIZE, default 1G) and the ratio disktest / peer; CASES runs only the cases whose
# name holds it ("read-write"). Needs root (losetup) and a build:
# BUILD (default build-test-plain) with disktest-cli-standin.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$top/build-test-plain}
cli=$build/tests/disktest-cli-standin
runs=${RUNS:-5}
size=${SIZE:-1G}
blocks=(${BLOCKS:-1M 4M 8M})
elsewhere=${UNDO_ELSEWHERE:-/dev/shm}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/device-side-by-side.XXXXXX")
loop=
random_loop=
cleanup() {
  [ -n "$loop" ] && losetup -d "$loop" 2>/dev/null
  [ -n "$random_loop" ] && losetup -d "$random_loop" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

bytes=$(numfmt --from=iec "$size")
truncate -s "$bytes" "$scratch/device.img"
loop=$(losetup --direct-io=on --find --show "$scratch/device.img")
if [[ "read-write" == *"${CASES:-}"* || "random" == *"${CASES:-}"* ]]; then
  head -c "$bytes" /dev/urandom >"$scratch/random.img"
  random_loop=$(losetup --direct-io=on --find --show "$scratch/random.img")
fi
mkdir -p "$scratch/files"

# Seconds that the command takes, its output thrown away; a failure stops the bench.
seconds() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# name, then the two commands as strings: disktest's, the peer's; each run in turns. Only the
# cases whose name holds CASES (default: every case).
pair() {
  local name=$1 ours=$2 theirs=$3 ours_times=() their_times=() passes=${4:-1}
  [[ $name == *"${CASES:-}"* ]] || return 0
  for _ in $(seq "$runs"); do
    ours_times+=("$(seconds bash -c "$ours")")
    their_times+=("$(seconds bash -c "$theirs")")
  done
  python3 - "$name" "$bytes" "$passes" "$(median "${ours_times[@]}")" \
    "$(median "${their_times[@]}")" <<'EOF'
import sys
name, size, passes, ours, theirs = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4]), float(sys.argv[5])
mib = size * passes / 2**20
print("| %s | %.0f | %.0f | %.2fx |" % (name, mib / ours, mib / theirs, theirs / ours))
EOF
}

echo "Load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "| case (MiB/s of the device's size; both passes for write and verify) | disktest-cli | peer | ratio |"
echo "|---|---|---|---|"
for block in "${blocks[@]}"; do
  block_bytes=$(numfmt --from=iec "$block")
  count=$((bytes / block_bytes))
  at_once=$((block_bytes / 4096))
  write="$cli write --target $loop --destructive --block $block --no-restart"
  verify="$cli verify --target $loop --block $block --no-restart"
  pair "loop, write $block vs dd oflag=direct" "$write" \
    "dd if=/dev/zero of=$loop bs=$block count=$count oflag=direct"
  # The verify needs the pattern on the device; neither side of its pair writes.
  bash -c "$write" >/dev/null 2>&1
  pair "loop, verify $block vs dd iflag=direct (no compare)" "$verify" \
    "dd if=$loop of=/dev/null bs=$block count=$count iflag=direct"
  pair "loop, write + verify $block vs badblocks -w -t 0x55" "$write && $verify" \
    "badblocks -w -t 0x55 -b 4096 -c $at_once $loop" 2
  pair "loop, write + verify $block vs badblocks -n" "$write && $verify" \
    "badblocks -n -b 4096 -c $at_once $loop" 2
  pair "loop, verify --read-write $block vs badblocks -n" \
    "$cli verify --target $loop --block $block --read-write --undo $scratch/undo.bin --no-restart" \
    "badblocks -n -b 4096 -c $at_once $loop"
  pair "loop, verify --read-write $block, undo file on $elsewhere, vs badblocks -n" \
    "$cli verify --target $loop --block $block --read-write --undo $elsewhere/undo-$$.bin --no-restart" \
    "badblocks -n -b 4096 -c $at_once $loop"
  pair "loop, verify --read-write $block vs badblocks -n -b $block_bytes (64 blocks at once)" \
    "$cli verify --target $loop --block $block --read-write --undo $scratch/undo.bin --no-restart" \
    "badblocks -n -b $block_bytes $loop"
  if [ -n "$random_loop" ]; then
    pair "loop filled with random data, verify --read-write $block vs badblocks -n" \
      "$cli verify --target $random_loop --block $block --read-write --undo $scratch/undo.bin --no-restart" \
      "badblocks -n -b 4096 -c $at_once $random_loop"
    pair "loop filled with random data, verify --read-write $block vs badblocks -n -b $block_bytes (64 blocks at once)" \
      "$cli verify --target $random_loop --block $block --read-write --undo $scratch/undo.bin --no-restart" \
      "badblocks -n -b $block_bytes $random_loop"
  fi
  files="$scratch/files"
  pair "file, write $block vs dd oflag=direct" \
    "$cli write -C $files --size $size --block $block --unbuffered --no-restart" \
    "dd if=/dev/zero of=$files/dd.img bs=$block count=$count oflag=direct"
  pair "file, verify $block vs dd iflag=direct (no compare)" \
    "$cli verify -C $files --block $block --unbuffered --no-restart" \
    "dd if=$files/dd.img of=/dev/null bs=$block count=$count iflag=direct"
  rm -f "$files"/*
done
python3 - "$top" "$scratch" <<'EOF'
import sys
sys.path.insert(0, sys.argv[1] + "/bench")
import machine_facts
print()
print("Load average at the end:", machine_facts.load_average())
print("Folder:", machine_facts.file_system(sys.argv[2]))
EOF
