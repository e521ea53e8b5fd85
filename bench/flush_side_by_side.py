#!/usr/bin/env python3
"""disktest-cli write with --flush-every against the same write with no flush but the one at the
end, on a scratch file, in alternating pairs (the order swapped every pair), as Markdown.

Run through flush_side_by_side.sh, which builds disktest-cli first. Settings by environment:
SIZE (default 1G), FLUSH (64M), PAIRS (7), BLOCK (64K), DIR (the scratch folder's parent,
default the current directory).
"""

import os
import statistics
import subprocess
import sys
import tempfile
import time

from side_by_side import MIB, parse_size


def timed_write(cli, folder, size, block, flush):
    """Seconds from start to exit of one write, the final flush included."""
    # Each run starts from no file, so neither side pays for the other's truncation.
    check = os.path.join(folder, "Chkfl.txt")
    if os.path.exists(check):
        os.remove(check)
    args = [cli, "write", "--size", size, "--block", block, "-C", folder]
    if flush:
        args += ["--flush-every", flush]
    start = time.monotonic()
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.monotonic() - start


def main():
    cli = sys.argv[1]
    size = os.environ.get("SIZE", "1G")
    flush = os.environ.get("FLUSH", "64M")
    pairs = int(os.environ.get("PAIRS", "7"))
    block = os.environ.get("BLOCK", "64K")
    parent = os.environ.get("DIR", os.getcwd())
    mib = parse_size(size) / MIB
    speeds = {"none": [], flush: []}
    with tempfile.TemporaryDirectory(prefix="flush-bench-", dir=parent) as folder:
        timed_write(cli, folder, size, block, None)  # the first run warms what both need
        for pair in range(pairs):
            order = [None, flush] if pair % 2 == 0 else [flush, None]
            for every in order:
                seconds = timed_write(cli, folder, size, block, every)
                speeds[every or "none"].append(mib / seconds)
    fs = subprocess.run(["stat", "-f", "-c", "%T", parent], capture_output=True,
                        text=True).stdout.strip()
    plain = statistics.median(speeds["none"])
    flushed = statistics.median(speeds[flush])
    print(f"SIZE={size} BLOCK={block} PAIRS={pairs} FLUSH={flush}, file system {fs}")
    print()
    print("| write | median MiB/s | min-max MiB/s | against no flush |")
    print("|---|---|---|---|")
    for name, runs, median in (("no flush but the last", speeds["none"], plain),
                               (f"--flush-every {flush}", speeds[flush], flushed)):
        print(f"| {name} | {median:.0f} | {min(runs):.0f}-{max(runs):.0f} | "
              f"{median / plain:.2f}x |")


if __name__ == "__main__":
    main()
