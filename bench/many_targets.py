#!/usr/bin/env python3
"""disktest-cli on N targets at once in one process against the same N one after another, and
against N processes at once (one target each: what the machine allows, whatever one process
does): total time and CPU per GiB (the children's getrusage), on scratch folders on tmpfs
(/dev/shm) and on the disk (the current directory's file system), and on loop devices over sparse
files on the disk. Each set runs REPEAT times, the three ways in turns, the order rotated each
time; medians. Makes and removes everything it uses; opens no device it did not attach. Run as
root for the loop devices (skipped otherwise). Settings by environment: TARGETS (default 8), SIZE
(bytes each target's write and verify move, default 512M), LOOP_SIZE (default 256M), PLACES
(default "shm disk loop"), REPEAT (default 3).
"""

import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from side_by_side import GIB, MIB, parse_size


def run_steps(steps):
    """Runs each step in turn: a step is a list of commands started together and waited for."""
    for step in steps:
        running = [subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                   for command in step]
        for process in running:
            if process.wait() != 0:
                raise RuntimeError(f"{process.args} failed with {process.returncode}")


def timed(steps, prepare=lambda: None):
    """prepare(), then the steps; wall seconds and the children's CPU seconds of the steps."""
    prepare()
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    run_steps(steps)
    wall = time.monotonic() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu


def folder_case(cli, base, count, size):
    """The three ways of one set: each a list of steps."""
    folders = [tempfile.mkdtemp(prefix="many-", dir=base) for _ in range(count)]
    each = [[cli, "check", "--size", str(size), "-C", folder] for folder in folders]
    together = [cli, "check", "--size", str(size)]
    for folder in folders:
        together += ["-C", folder]

    def clear():
        for folder in folders:
            path = os.path.join(folder, "Chkfl.txt")
            if os.path.exists(path):
                os.remove(path)

    def cleanup():
        for folder in folders:
            shutil.rmtree(folder, ignore_errors=True)

    return {"serial": [[command] for command in each], "one process": [[together]],
            "processes": [each]}, clear, cleanup


def loop_case(cli, base, count, size):
    images = []
    loops = []

    def cleanup():
        for loop in loops:
            subprocess.run(["losetup", "-d", loop], check=False)
        for image in images:
            os.remove(image)

    try:
        for i in range(count):
            image = os.path.join(base, f"many-targets-{os.getpid()}-{i}.img")
            with open(image, "wb") as file:
                file.truncate(size)
            images.append(image)
            loops.append(subprocess.run(["losetup", "-f", "--show", image], check=True,
                                        capture_output=True, text=True).stdout.strip())
    except BaseException:
        cleanup()
        raise
    targets = []
    for loop in loops:
        targets += ["--target", loop]
    writes = [[cli, "write", "--destructive", "--target", loop] for loop in loops]
    verifies = [[cli, "verify", "--target", loop] for loop in loops]
    serial = []
    for write, verify in zip(writes, verifies):
        serial += [[write], [verify]]
    together = [[[cli, "write", "--destructive"] + targets], [[cli, "verify"] + targets]]
    return {"serial": serial, "one process": together, "processes": [writes, verifies]}, \
        lambda: None, cleanup


WAYS = ["serial", "one process", "processes"]


def main():
    cli, results = sys.argv[1], sys.argv[2]
    count = int(os.environ.get("TARGETS", "8"))
    size = parse_size(os.environ.get("SIZE", "512M"))
    loop_size = parse_size(os.environ.get("LOOP_SIZE", "256M"))
    places = os.environ.get("PLACES", "shm disk loop").split()
    repeat = int(os.environ.get("REPEAT", "3"))
    rows = []
    for place in places:
        if place == "loop" and os.geteuid() != 0:
            print("loop: skipped, not root", file=sys.stderr)
            continue
        each = loop_size if place == "loop" else size
        base = "/dev/shm" if place == "shm" else os.getcwd()
        case = loop_case if place == "loop" else folder_case
        ways, prepare, cleanup = case(cli, base, count, each)
        samples = {way: [] for way in WAYS}
        try:
            for turn in range(repeat):
                order = WAYS[turn % len(WAYS):] + WAYS[:turn % len(WAYS)]
                for way in order:
                    samples[way].append(timed(ways[way], prepare))
        finally:
            cleanup()
        moved = 2 * count * each / GIB  # every target written and verified
        wall = {way: statistics.median(s[0] for s in samples[way]) for way in WAYS}
        cpu = {way: statistics.median(s[1] for s in samples[way]) / moved for way in WAYS}
        rows.append((place, count, each, wall, cpu))
        print(rows[-1], file=sys.stderr)
    lines = ["| place | targets | bytes each | one after another (s) | N processes at once (s) | "
             "one process (s) | one process / N processes | one process / one after another | "
             "CPU s/GiB one after another | CPU s/GiB N processes | CPU s/GiB one process |",
             "|---|---|---|---|---|---|---|---|---|---|---|"]
    for place, n, each, wall, cpu in rows:
        lines.append(f"| {place} | {n} | {each // MIB} MiB | {wall['serial']:.2f} | "
                     f"{wall['processes']:.2f} | {wall['one process']:.2f} | "
                     f"{wall['one process'] / wall['processes']:.2f} | "
                     f"{wall['one process'] / wall['serial']:.2f} | {cpu['serial']:.3f} | "
                     f"{cpu['processes']:.3f} | {cpu['one process']:.3f} |")
    os.makedirs(results, exist_ok=True)
    with open(os.path.join(results, "many_targets.md"), "w") as out:
        out.write("\n".join(lines) + "\n")
    print("\n".join(lines))


if __name__ == "__main__":
    main()
