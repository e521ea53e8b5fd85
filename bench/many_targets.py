#!/usr/bin/env python3
"""disktest-cli on N targets at once against the same N one after another: total time and CPU
per GiB (the children's getrusage), on scratch folders on tmpfs (/dev/shm) and on the disk (the
current directory's file system), and on loop devices over sparse files on the disk. Makes and
removes everything it uses; opens no device it did not attach. Run as root for the loop devices
(skipped otherwise). Settings by environment: TARGETS (default 8), SIZE (bytes each target's write
and verify move, default 512M), LOOP_SIZE (default 256M), PLACES (default "shm disk loop").
"""

import os
import resource
import shutil
import subprocess
import sys
import tempfile
import time

MIB = 1 << 20
GIB = 1 << 30


def parse_size(text):
    units = {"k": 1 << 10, "m": MIB, "g": GIB}
    text = text.strip().lower()
    return int(text[:-1]) * units[text[-1]] if text[-1] in units else int(text)


def timed(commands):
    """Runs each command list in turn; wall seconds and the children's CPU seconds."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    for command in commands:
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wall = time.monotonic() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu


def folder_case(cli, base, count, size):
    folders = [tempfile.mkdtemp(prefix="many-", dir=base) for _ in range(count)]
    try:
        each = [[cli, "check", "--size", str(size), "-C", folder] for folder in folders]
        together = [cli, "check", "--size", str(size)]
        for folder in folders:
            together += ["-C", folder]
        serial = timed(each)
        for folder in folders:
            os.remove(os.path.join(folder, "Chkfl.txt"))
        parallel = timed([together])
        return serial, parallel
    finally:
        for folder in folders:
            shutil.rmtree(folder, ignore_errors=True)


def loop_case(cli, base, count, size):
    images = []
    loops = []
    try:
        for i in range(count):
            image = os.path.join(base, f"many-targets-{os.getpid()}-{i}.img")
            with open(image, "wb") as file:
                file.truncate(size)
            images.append(image)
            loops.append(subprocess.run(["losetup", "-f", "--show", image], check=True,
                                        capture_output=True, text=True).stdout.strip())
        targets = []
        for loop in loops:
            targets += ["--target", loop]
        each = []
        for loop in loops:
            each.append([cli, "write", "--destructive", "--target", loop])
            each.append([cli, "verify", "--target", loop])
        together = [[cli, "write", "--destructive"] + targets, [cli, "verify"] + targets]
        serial = timed(each)
        parallel = timed(together)
        return serial, parallel
    finally:
        for loop in loops:
            subprocess.run(["losetup", "-d", loop], check=False)
        for image in images:
            os.remove(image)


def main():
    cli, results = sys.argv[1], sys.argv[2]
    count = int(os.environ.get("TARGETS", "8"))
    size = parse_size(os.environ.get("SIZE", "512M"))
    loop_size = parse_size(os.environ.get("LOOP_SIZE", "256M"))
    places = os.environ.get("PLACES", "shm disk loop").split()
    rows = []
    for place in places:
        if place == "loop" and os.geteuid() != 0:
            print("loop: skipped, not root", file=sys.stderr)
            continue
        each = loop_size if place == "loop" else size
        base = "/dev/shm" if place == "shm" else os.getcwd()
        case = loop_case if place == "loop" else folder_case
        (serial_wall, serial_cpu), (parallel_wall, parallel_cpu) = case(cli, base, count, each)
        moved = 2 * count * each / GIB  # every target written and verified
        rows.append((place, count, each, serial_wall, parallel_wall, serial_cpu / moved,
                     parallel_cpu / moved))
        print(rows[-1], file=sys.stderr)
    lines = ["| place | targets | bytes each | one after another (s) | at once (s) | "
             "at once / one after another | CPU s/GiB one after another | CPU s/GiB at once |",
             "|---|---|---|---|---|---|---|---|"]
    for place, n, each, serial, parallel, serial_cpu, parallel_cpu in rows:
        lines.append(f"| {place} | {n} | {each // MIB} MiB | {serial:.2f} | {parallel:.2f} | "
                     f"{parallel / serial:.2f} | {serial_cpu:.3f} | {parallel_cpu:.3f} |")
    os.makedirs(results, exist_ok=True)
    with open(os.path.join(results, "many_targets.md"), "w") as out:
        out.write("\n".join(lines) + "\n")
    print("\n".join(lines))


if __name__ == "__main__":
    main()
