#!/usr/bin/env python3
"""Makes a trace log KubDiskTest.Log and the fio read_iolog that replays the same reads.

Each record is a start sector (512-byte units) and a byte count, little-endian 32-bit each.
Every read lies wholly inside the target and starts no later than 8 KiB before its end (where
disktest would fold the start sector back), so both programs read exactly the same bytes.
"""

import argparse
import random
import struct

SECTOR = 512
# Read sizes of a recorded workload: pages up to the usual largest request.
READ_SIZES = (4096, 8192, 16384, 32768, 65536, 131072)


def make_trace(records, target_size, seed):
    """Returns (start_sector, byte_count) pairs that end inside a target of target_size bytes."""
    chooser = random.Random(seed)
    trace = []
    for _ in range(records):
        count = chooser.choice(READ_SIZES)
        last_sector = (target_size - max(count, 8192)) // SECTOR
        trace.append((chooser.randint(0, last_sector), count))
    return trace


def write_log(path, trace):
    with open(path, "wb") as log:
        for sector, count in trace:
            log.write(struct.pack("<II", sector, count))


def write_iolog(path, trace, target):
    with open(path, "w", encoding="utf-8") as iolog:
        iolog.write("fio version 2 iolog\n")
        iolog.write(f"{target} add\n{target} open\n")
        for sector, count in trace:
            iolog.write(f"{target} read {sector * SECTOR} {count}\n")
        iolog.write(f"{target} close\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--records", type=int, default=100_000)
    parser.add_argument("--target", required=True, help="the file both programs read")
    parser.add_argument("--target-size", type=int, required=True)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--log", required=True, help="where to write KubDiskTest.Log")
    parser.add_argument("--iolog", required=True, help="where to write the fio read_iolog")
    arguments = parser.parse_args()
    if arguments.target_size < max(READ_SIZES) + 8192:
        parser.error("the target is too small for the largest read")
    trace = make_trace(arguments.records, arguments.target_size, arguments.seed)
    write_log(arguments.log, trace)
    write_iolog(arguments.iolog, trace, arguments.target)


if __name__ == "__main__":
    main()
