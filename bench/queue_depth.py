#!/usr/bin/env python3
"""disktest-cli at each --queue-depth beside fio's io_uring at each iodepth: unbuffered writes and
verifies of a check file, 4 KiB random reads, whether queueing helps cached I/O, and the block
compare's share of a cached read. Sides run alternately (disktest, fio, disktest, fio, ...), each
from a dropped cache; results as Markdown and JSON.

Run through queue_depth.sh, which installs fio, builds disktest-cli and the microbenchmarks and
makes the loop device. Settings come from the environment (see SETTINGS); QUICK=1 picks small ones.
"""

import dataclasses
import datetime
import itertools
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
from typing import Callable, Optional

import machine_facts
import queue_depth_report
from side_by_side import (GIB, KIB, Cache, Failure, fio_reader, parse_size, read_disktest,
                          run_measured, size_text)

# name: (full run, QUICK=1, meaning)
SETTINGS = {
    "SIZE": ("4G", "1G", "bytes of each check file and fio file"),
    "PAIRS": ("5", "3", "runs of each side per case"),
    "BLOCKS": ("64K 1M", "64K 1M", "block sizes of the write and verify cases"),
    "DEPTHS": ("1 4 8 16 32", "1 4 8 16 32", "disktest-cli's --queue-depth values"),
    "FIO_DEPTHS": ("1 2 4 8 16 32", "1 2 4 8 16 32", "fio's iodepth values"),
    "RANDOM_SECONDS": ("5", "2", "seconds of each random read run"),
    "LOCATIONS": ("disk loop", "disk loop", "disk: the current directory's file system; loop: "
                  "the loop device queue_depth.sh makes (LOOP_FOLDER)"),
    "ONLY": ("", "", "run only the groups named here (write verify random cached compare)"),
    "BASELINE": ("", "", "another disktest-cli (today's, one request at a time) run as one more "
                 "side in every disktest case, without --queue-depth"),
}
RANDOM_BLOCK = "4K"
RANDOM_DEPTHS = (1, 32)
CACHED_BLOCK = "64K"
CACHED_DEPTH = 16
PREALLOCATED_DEPTH = 16
# disktest's random offsets are 15-bit draws aligned to 512: every 4 KiB request lies in the
# first 32 KiB + 4 KiB of the target whatever its size.
RANDOM_REGION = 32 * KIB + 4 * KIB


@dataclasses.dataclass
class Side:
    label: str
    program: str  # "disktest", "baseline" or "fio"
    depth: int
    argv: list
    read: Callable  # (exit status, stdout, stderr) -> (bytes, own seconds or None, own CPU or None)
    cwd: Optional[str] = None
    # Same options with an empty transfer: what this side's start-up and end cost.
    startup_argv: Optional[list] = None


@dataclasses.dataclass
class Case:
    group: str
    title: str
    location: str
    block: int
    sides: list
    prepare: Callable  # brings files and cache to the case's state; runs before every run
    notes: list = dataclasses.field(default_factory=list)


def read_disktest_own(status, out, err):
    """disktest's bytes, and its own clock of the transfers (the JSON's elapsed seconds)."""
    moved, _, _ = read_disktest(status, out, err)
    return moved, json.loads(out).get("elapsed_seconds") or None, None


def interleaved(sides):
    """disktest and fio sides in turns, so that no program runs all its depths in a row."""
    ours = [side for side in sides if side.program != "fio"]
    theirs = [side for side in sides if side.program == "fio"]
    return [side for pair in itertools.zip_longest(ours, theirs) for side in pair if side]


class Bench:
    def __init__(self, cli, settings, results_dir):
        self.cli = cli
        self.settings = settings
        self.size = parse_size(settings["SIZE"])
        self.pairs = int(settings["PAIRS"])
        self.blocks = settings["BLOCKS"].split()
        self.depths = [int(depth) for depth in settings["DEPTHS"].split()]
        self.fio_depths = [int(depth) for depth in settings["FIO_DEPTHS"].split()]
        self.only = settings["ONLY"].split()
        self.baseline = settings["BASELINE"]
        self.logs = os.path.join(results_dir, "logs")
        os.makedirs(self.logs, exist_ok=True)
        self.cache = Cache()
        self.scratch_dirs = []
        self.run_count = 0
        self.startups = {}
        self.has_queue_depth = None

    def wants(self, group):
        return not self.only or group in self.only

    # Scratch space: every file any run touches lies in a folder made here and removed at the end.
    def make_scratch(self, parent):
        folder = tempfile.mkdtemp(prefix="disktest-qd.", dir=parent)
        self.scratch_dirs.append(folder)
        return folder

    def check_scratch(self, path):
        real = os.path.realpath(path)
        if not any(real.startswith(os.path.realpath(folder) + os.sep)
                   for folder in self.scratch_dirs):
            raise RuntimeError(f"refusing to point a run at {path}: not a scratch file")

    def remove_scratch(self):
        for folder in self.scratch_dirs:
            shutil.rmtree(folder, ignore_errors=True)
        self.scratch_dirs = []

    def setup(self, argv, log_name, cwd=None):
        status, _, _, _, _, err = run_measured(argv, os.path.join(self.logs, log_name), cwd)
        if status != 0:
            raise Failure(f"setup {' '.join(argv)} failed ({status}): {err.strip()[-300:]}")

    def probe_queue_depth(self, folder):
        """Whether this disktest-cli takes --queue-depth (an empty write with it)."""
        if self.has_queue_depth is None:
            probe = os.path.join(folder, "probe")
            os.makedirs(probe)
            status, _, _, _, _, _ = run_measured(
                [self.cli, "write", "--size", "1", "--queue-depth", "1", "--json", "-C", probe],
                os.path.join(self.logs, "probe-queue-depth"))
            shutil.rmtree(probe, ignore_errors=True)
            self.has_queue_depth = status == 0
        return self.has_queue_depth

    # The sides of a case.
    def fio(self, name, filename, depth, engine, extra, direction):
        self.check_scratch(filename)
        argv = ["fio", f"--name={name}", f"--filename={filename}", f"--ioengine={engine}",
                f"--iodepth={depth}", "--output-format=json"] + extra
        label = f"fio {engine} QD{depth}" if engine == "io_uring" else f"fio {engine}"
        # Run in the scratch folder: whatever fio leaves beside its job stays there.
        return Side(label, "fio", depth, argv, fio_reader(direction), os.path.dirname(filename))

    def disktest_sides(self, command, options, folder, block, depths):
        """disktest at each depth (only as it is where it lacks --queue-depth), and the
        baseline build where one is given."""
        self.check_scratch(folder)
        base = ["--json", "-C", folder]
        # An empty write with the same block and I/O mode, in a folder of its own so that it
        # leaves the case's check file alone: the start-up and end of a run.
        empty = ["write", "--size", "1", "--block", block, "--json", "-C",
                 os.path.join(folder, "startup")] + [
            option for option in options if option == "--unbuffered"]
        sides = []
        if self.has_queue_depth:
            for depth in depths:
                depth_option = ["--queue-depth", str(depth)]
                sides.append(Side(f"disktest QD{depth}", "disktest", depth,
                                  [self.cli, command] + base + options + depth_option,
                                  read_disktest_own, startup_argv=[self.cli] + empty
                                  + depth_option))
        else:
            sides.append(Side("disktest", "disktest", 1, [self.cli, command] + base + options,
                              read_disktest_own, startup_argv=[self.cli] + empty))
        if self.baseline:
            sides.append(Side("disktest before", "baseline", 1,
                              [self.baseline, command] + base + options, read_disktest_own,
                              startup_argv=[self.baseline] + empty))
        return sides

    # The cases, one location after the other; setup work happens between the cases.
    def cases(self, location, folder):
        self.probe_queue_depth(folder)
        if self.wants("write"):
            yield from self.write_cases(location, folder)
        if self.wants("verify"):
            yield from self.verify_cases(location, folder)
        if self.wants("random"):
            yield from self.random_cases(location, folder)
        if self.wants("cached") and location == "disk":
            yield from self.cached_cases(location, folder)

    def write_cases(self, location, folder):
        work = os.path.join(folder, "write")
        os.makedirs(work)
        check_file = os.path.join(work, "Chkfl.txt")
        fio_file = os.path.join(work, "fio-write.dat")

        def prepare():
            for path in (check_file, fio_file):
                if os.path.exists(path):
                    os.unlink(path)
            self.cache.drop([])

        for block in self.blocks:
            sides = self.disktest_sides(
                "write", ["--unbuffered", "--block", block, "--size", str(self.size)], work,
                block, self.depths)
            sides += [self.fio("write", fio_file, depth, "io_uring",
                               ["--rw=write", "--direct=1", f"--bs={block}",
                                f"--size={self.size}", "--fallocate=none"], "write")
                      for depth in self.fio_depths]
            # Writes that extend a file wait for each other on some file systems (ext4):
            # fio's default, a file allocated before its clock starts, shows what that costs.
            allocated = self.fio("write", fio_file, PREALLOCATED_DEPTH, "io_uring",
                                 ["--rw=write", "--direct=1", f"--bs={block}",
                                  f"--size={self.size}", "--fallocate=native"], "write")
            allocated.label += ", fallocate"
            yield Case("write", f"write {size_text(self.size)}, unbuffered", location,
                       parse_size(block), interleaved(sides + [allocated]), prepare,
                       ["fio writes a new file with fallocate=none, as disktest does; the "
                        f"side 'fio io_uring QD{PREALLOCATED_DEPTH}, fallocate' allocates it "
                        "first (not counted by its clock) and is left out of fio's best"])
        shutil.rmtree(work, ignore_errors=True)

    def verify_cases(self, location, folder):
        work = os.path.join(folder, "verify")
        os.makedirs(work)
        check_file = os.path.join(work, "Chkfl.txt")
        for block in self.blocks:
            # The check file of this block size, written once and on the medium before reading.
            self.setup([self.cli, "write", "--unbuffered", "--size", str(self.size), "--block",
                        block, "-C", work], f"setup-{location}-write-{block}")
            os.sync()
            sides = self.disktest_sides("verify", ["--unbuffered", "--block", block], work,
                                        block, self.depths)
            sides += [self.fio("read", check_file, depth, "io_uring",
                               ["--rw=read", "--direct=1", f"--bs={block}",
                                f"--size={os.path.getsize(check_file)}"], "read")
                      for depth in self.fio_depths]
            yield Case("verify", f"verify {size_text(self.size)}, unbuffered", location,
                       parse_size(block), interleaved(sides),
                       lambda: self.cache.drop([check_file]),
                       ["fio reads the check file the write left (rw=read), without a check"])
        shutil.rmtree(work, ignore_errors=True)

    def random_cases(self, location, folder):
        work = os.path.join(folder, "random")
        os.makedirs(work)
        target = os.path.join(work, "target.dat")
        self.setup(["fio", "--name=layout", f"--filename={target}", "--rw=write", "--bs=1M",
                    f"--size={self.size}", "--ioengine=psync", "--direct=1", "--fallocate=none"],
                   f"setup-{location}-target", cwd=work)
        os.sync()
        seconds = self.settings["RANDOM_SECONDS"]
        sides = self.disktest_sides(
            "random", ["--target", target, "--unbuffered", "--block", RANDOM_BLOCK,
                       "--request", RANDOM_BLOCK, "--seconds", seconds], work, RANDOM_BLOCK,
            RANDOM_DEPTHS)
        timed = ["--rw=randread", "--direct=1", f"--bs={RANDOM_BLOCK.lower()}", "--time_based",
                 f"--runtime={seconds}"]
        for depth in RANDOM_DEPTHS:
            sides.append(self.fio("randread", target, depth, "io_uring",
                                  timed + [f"--size={self.size}"], "read"))
            region = self.fio("randread", target, depth, "io_uring",
                              timed + [f"--size={RANDOM_REGION}", "--blockalign=512",
                                       "--norandommap"], "read")
            region.label += f", first {size_text(RANDOM_REGION)}"
            sides.append(region)
        yield Case("random", f"random read {RANDOM_BLOCK}, unbuffered, {seconds} s", location,
                   parse_size(RANDOM_BLOCK), interleaved(sides),
                   lambda: self.cache.drop([target]),
                   ["disktest draws 15-bit offsets aligned to 512: its requests start in the "
                    "target's first 32 KiB; fio randread spreads them over the file, and a "
                    f"second fio job held to the first {size_text(RANDOM_REGION)} (blockalign "
                    "512) reads the bytes disktest's requests reach"])
        shutil.rmtree(work, ignore_errors=True)

    def cached_cases(self, location, folder):
        """Buffered I/O through the page cache: fio's io_uring at depths 1 and CACHED_DEPTH
        beside its psync, with today's buffered disktest for scale."""
        work = os.path.join(folder, "cached")
        os.makedirs(work)
        written = os.path.join(work, "fio-write.dat")
        check_file = os.path.join(work, "Chkfl.txt")
        read_file = os.path.join(work, "fio-read.dat")
        common = [f"--bs={CACHED_BLOCK}", f"--size={self.size}"]

        def fio_sides(filename, extra, direction):
            return [self.fio("cached", filename, 1, "psync", extra + common, direction),
                    self.fio("cached", filename, 1, "io_uring", extra + common, direction),
                    self.fio("cached", filename, CACHED_DEPTH, "io_uring", extra + common,
                             direction)]

        def fresh():
            for path in (written, check_file):
                if os.path.exists(path):
                    os.unlink(path)
            self.cache.drop([])

        ours = ["--block", CACHED_BLOCK]
        yield Case("cached", f"write {size_text(self.size)}, buffered, to a new file", location,
                   parse_size(CACHED_BLOCK),
                   interleaved(self.disktest_sides("write", ours + ["--size", str(self.size)],
                                                   work, CACHED_BLOCK, [1])
                               + fio_sides(written, ["--rw=write", "--fallocate=none"],
                                           "write")), fresh)
        self.setup([self.cli, "write", "--size", str(self.size), "--block", CACHED_BLOCK,
                    "-C", work], f"setup-{location}-cached-write")
        self.setup(["fio", "--name=layout", f"--filename={read_file}", "--rw=write", "--bs=1M",
                    f"--size={self.size}", "--ioengine=psync", "--fallocate=none"],
                   f"setup-{location}-cached-layout", cwd=work)
        os.sync()
        reading = fio_sides(read_file, ["--rw=read", "--invalidate=0"], "read")
        verifying = self.disktest_sides("verify", ours, work, CACHED_BLOCK, [1])
        yield Case("cached", f"read {size_text(self.size)}, buffered, from a dropped cache",
                   location, parse_size(CACHED_BLOCK), interleaved(verifying + reading),
                   lambda: self.cache.drop([check_file, read_file]),
                   ["disktest's side is its verify of a check file of the same size"])
        # No disktest side: its verify drops the check file's pages before reading.
        yield Case("cached", f"read {size_text(self.size)}, buffered, all in the cache",
                   location, parse_size(CACHED_BLOCK), reading,
                   lambda: self.cache.warm([read_file]))
        shutil.rmtree(work, ignore_errors=True)

    # Running.
    def startup_cost(self, side):
        """Medians of wall and CPU seconds and peak resident size of runs that move nothing
        with the side's options: the start-up and end that fio's own clock leaves out on its
        side, and the program's size before its blocks."""
        key = tuple(side.startup_argv)
        if key not in self.startups:
            folder = side.startup_argv[side.startup_argv.index("-C") + 1]
            os.makedirs(folder, exist_ok=True)
            walls, cpus, rss = [], [], []
            for _ in range(self.pairs):
                self.run_count += 1
                status, wall, usage, max_rss_kib, _, err = run_measured(
                    side.startup_argv, os.path.join(self.logs, f"{self.run_count:04d}-startup"))
                if status != 0:
                    raise Failure(f"start-up run failed ({status}): {err.strip()[-300:]}")
                walls.append(wall)
                cpus.append(usage.ru_utime + usage.ru_stime)
                rss.append(max_rss_kib)
            shutil.rmtree(folder, ignore_errors=True)
            self.startups[key] = {"wall_s": statistics.median(walls),
                                  "cpu_s": statistics.median(cpus),
                                  "max_rss_kib": statistics.median(rss)}
        return self.startups[key]

    def measure(self, case, side, pair):
        case.prepare()
        self.run_count += 1
        log_prefix = os.path.join(self.logs, f"{self.run_count:04d}")
        status, wall, usage, max_rss_kib, out, err = run_measured(side.argv, log_prefix,
                                                                  side.cwd)
        moved, own_s, own_cpu_s = side.read(status, out, err)
        if moved <= 0:
            raise Failure(f"{side.label} moved no bytes (log {log_prefix})")
        print(f"    {pair + 1}/{self.pairs} {side.label:<34} "
              f"{moved / 1e9 / (own_s or wall):7.3f} GB/s" + (" own" if own_s else " wall"),
              flush=True)
        return {"bytes": moved, "wall_s": wall, "own_s": own_s, "own_cpu_s": own_cpu_s,
                "user_s": usage.ru_utime, "system_s": usage.ru_stime,
                "max_rss_kib": max_rss_kib, "log": os.path.basename(log_prefix)}

    def run_case(self, case):
        print(f"  {case.location}: {case.title}, block {size_text(case.block)}", flush=True)
        record = {"group": case.group, "title": case.title, "location": case.location,
                  "block": case.block, "notes": case.notes,
                  "sides": [{"label": side.label, "program": side.program, "depth": side.depth,
                             "command": " ".join(side.argv), "runs": []} for side in case.sides],
                  "failure": None}
        try:
            for side, entry in zip(case.sides, record["sides"]):
                if side.startup_argv:
                    entry["startup"] = self.startup_cost(side)
            for pair in range(self.pairs):
                for side, entry in zip(case.sides, record["sides"]):
                    entry["runs"].append(self.measure(case, side, pair))
        except Failure as failure:
            record["failure"] = str(failure)
            print(f"    failed: {failure}", flush=True)
        return record


def run_compare_benchmark(binary, logs, repetitions):
    """The block compare's share of a cached read (bench/read_compare_benchmark.cpp)."""
    print("Read and compare microbenchmarks", flush=True)
    output = os.path.join(logs, "read_compare.json")
    subprocess.run([binary, "--benchmark_filter=BM_CachedRead",
                    f"--benchmark_repetitions={repetitions}",
                    "--benchmark_enable_random_interleaving=true",
                    "--benchmark_report_aggregates_only=true", f"--benchmark_out={output}",
                    "--benchmark_out_format=json"], check=True, stdout=subprocess.DEVNULL)
    with open(output, encoding="utf-8") as source:
        return json.load(source)


def main():
    cli, benchmarks, results_parent = sys.argv[1], sys.argv[2], sys.argv[3]
    quick = os.environ.get("QUICK") == "1"
    settings = {name: os.environ.get(name, quick_value if quick else full_value)
                for name, (full_value, quick_value, _) in SETTINGS.items()}
    stamp = datetime.datetime.now(datetime.timezone.utc).strftime("%Y%m%dT%H%M%SZ")
    results_dir = os.path.join(results_parent, "queue-depth-" + stamp + ("-quick" if quick
                                                                         else ""))
    bench = Bench(cli, settings, results_dir)
    print(f"Results go to {results_dir}", flush=True)
    print("Cache: " + bench.cache.describe(), flush=True)

    locations = {"disk": os.getcwd()}
    if os.environ.get("LOOP_FOLDER"):
        locations["loop"] = os.environ["LOOP_FOLDER"]
    results = {"settings": settings, "quick": quick, "cache": bench.cache.describe(),
               "machine": machine_facts.collect(locations, bench.cache.can_drop),
               "locations": {}, "cases": [], "skipped": [], "compare": None}
    try:
        if bench.wants("compare"):
            results["compare"] = run_compare_benchmark(benchmarks, bench.logs, 5)
        for location in settings["LOCATIONS"].split():
            if location not in locations:
                results["skipped"].append(f"{location}: no loop device (queue_depth.sh makes "
                                          "one as root)")
                continue
            folder = bench.make_scratch(locations[location])
            need = 2 * bench.size + GIB
            free = shutil.disk_usage(folder).free
            if free < need or not machine_facts.supports_unbuffered(folder):
                results["skipped"].append(f"{location}: {free:,} bytes free ({need:,} needed) "
                                          "or no unbuffered I/O there")
                continue
            results["locations"][location] = {"folder": locations[location],
                                              **machine_facts.file_system(locations[location])}
            print(f"Location {location}: {locations[location]}", flush=True)
            for case in bench.cases(location, folder):
                results["cases"].append(bench.run_case(case))
            shutil.rmtree(folder, ignore_errors=True)
    finally:
        bench.remove_scratch()
        results["queue_depth_option"] = bench.has_queue_depth
        results["machine"]["load_average_end"] = machine_facts.load_average()
        queue_depth_report.write(results, results_dir)
    print(f"Results: {results_dir}/results.md and results.json", flush=True)


if __name__ == "__main__":
    main()
