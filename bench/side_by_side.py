#!/usr/bin/env python3
"""disktest-cli beside fio and f3read: the same work on scratch files, run alternately
(disktest, peer, disktest, peer, ...) from the same cache state, with results as Markdown and JSON.

Run through side_by_side.sh, which installs the peers and builds disktest-cli first. Settings come
from the environment (see SETTINGS below); QUICK=1 picks small ones.
"""

import dataclasses
import datetime
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from typing import Callable, Optional

import machine_facts
import make_trace
import side_by_side_report

KIB = 1 << 10
MIB = 1 << 20
GIB = 1 << 30
FIO_PATTERN = "0x5aa5c33c"
# name: (full run, QUICK=1, meaning)
SETTINGS = {
    "SIZE": ("2G", "512M", "bytes each write and verify moves"),
    "WRITE_THROUGH_SIZE": ("", "64M", "bytes of the write-through (O_DSYNC) writes where a "
                           "device lies below, if not SIZE"),
    "PAIRS": ("9", "5", "runs of each side per case"),
    "BLOCKS": ("64K 8M", "64K 8M", "block sizes of the write and verify cases"),
    "RANDOM_SECONDS": ("10", "3", "seconds of each random read run"),
    "TRACE_RECORDS": ("100000", "10000", "records of the replayed trace"),
    "LOCATIONS": ("disk shm", "disk shm", "disk: the current directory's file system; "
                  "shm: /dev/shm"),
    "ONLY": ("", "", "run only the groups named here (write verify random replay)"),
    "BASELINE": ("", "", "another disktest-cli (a build before a change) run as one more peer "
                 "in every case, with the same options"),
}
BASELINE_LABEL = "disktest-cli before"
# A change of the inside may cost no more than this of the build before it.
BASELINE_TARGET = 0.95


def parse_size(text):
    units = {"k": KIB, "m": MIB, "g": GIB, "t": GIB * KIB}
    text = text.strip().lower()
    return int(text[:-1]) * units[text[-1]] if text[-1] in units else int(text)


def size_text(size):
    for unit, scale in (("G", GIB), ("M", MIB), ("K", KIB)):
        if size % scale == 0:
            return f"{size // scale}{unit}"
    return str(size)


class Failure(Exception):
    """A run that did not do its work cleanly; the case is reported as failed."""


@dataclasses.dataclass
class Measurement:
    bytes: int
    wall_s: float
    user_s: float  # CPU of the process and the children it waited for
    system_s: float
    max_rss_kib: int
    own_s: Optional[float] = None  # the program's own timing of its transfers (fio)
    own_cpu_s: Optional[float] = None  # CPU seconds the program counts for its transfers (fio)


@dataclasses.dataclass
class Side:
    label: str
    argv: list
    # (exit status, stdout, stderr) -> (bytes, own seconds or None, own CPU seconds or None)
    read: Callable
    cwd: Optional[str] = None


@dataclasses.dataclass
class Case:
    group: str
    title: str
    location: str
    block: int
    disktest: Side
    peers: list
    prepare: Callable  # brings the cache to the case's state; runs before every run
    targets: dict  # peer label -> least ratio disktest / peer (with CPU per GiB no more)
    notes: list = dataclasses.field(default_factory=list)


class Cache:
    """Puts the page cache into the same state before every run."""

    def __init__(self):
        self.can_drop = self._drop_all()

    @staticmethod
    def _drop_all():
        os.sync()
        try:
            with open("/proc/sys/vm/drop_caches", "w", encoding="ascii") as control:
                control.write("3\n")
            return True
        except OSError:
            return False

    def describe(self):
        if self.can_drop:
            return "dropped before every run (sync; echo 3 > /proc/sys/vm/drop_caches)"
        return ("could not write /proc/sys/vm/drop_caches (not root?): before every run the "
                "scratch files' own pages are dropped with posix_fadvise(DONTNEED) instead")

    def drop(self, files):
        os.sync()
        if self.can_drop and self._drop_all():
            return
        for path in files:
            if os.path.exists(path):
                descriptor = os.open(path, os.O_RDONLY)
                os.posix_fadvise(descriptor, 0, 0, os.POSIX_FADV_DONTNEED)
                os.close(descriptor)

    @staticmethod
    def warm(files):
        buffer = bytearray(8 * MIB)
        for path in files:
            with open(path, "rb", buffering=0) as source:
                while source.readinto(buffer):
                    pass


def run_measured(argv, log_prefix, cwd=None):
    """Runs argv with its output in log files; returns (status, wall seconds, rusage, max RSS in
    KiB, stdout, stderr). GNU time starts the program: a child's peak RSS counts what its parent
    held before the exec, and this Python process is larger than disktest-cli."""
    rss_file = log_prefix + ".rss"
    launcher = ["/usr/bin/time", "-f", "%M", "-o", rss_file]
    with open(log_prefix + ".out", "wb") as out, open(log_prefix + ".err", "wb") as err:
        start = time.monotonic()
        child = subprocess.Popen(launcher + argv, stdout=out, stderr=err, cwd=cwd)
        _, status, usage = os.wait4(child.pid, 0)
        wall = time.monotonic() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    texts = []
    for name in (".out", ".err", ".rss"):
        with open(log_prefix + name, encoding="utf-8", errors="replace") as source:
            texts.append(source.read())
    max_rss_kib = int(texts[2].split()[-1])
    return child.returncode, wall, usage, max_rss_kib, texts[0], texts[1]


def read_disktest(status, out, err):
    try:
        summary = json.loads(out)
    except json.JSONDecodeError as error:
        raise Failure(f"no JSON summary (exit status {status}): {err.strip()[-300:]}") from error
    if status != 0:
        raise Failure(f"exit status {status}: boxes {summary.get('boxes')}, "
                      f"lines {summary.get('lines', [])[:3]}")
    # The worker's own count: TotalBytes is zeroed by the Stop that --seconds presses.
    return summary.get("bytes_moved", summary["total_bytes"]), None, None


def fio_reader(direction):
    def read(status, out, err):
        if status != 0 or "{" not in out:
            raise Failure(f"fio exit status {status}: {err.strip()[-300:]}")
        job = json.loads(out[out.index("{"):])["jobs"][0]
        if job["error"]:
            raise Failure(f"fio job error {job['error']}: {err.strip()[-300:]}")
        seconds = job[direction]["runtime"] / 1000
        cpu = seconds * (job["usr_cpu"] + job["sys_cpu"]) / 100
        return job[direction]["io_bytes"], seconds, cpu
    return read


def f3_reader(files):
    def read(status, out, err):
        if status != 0 or "Data LOST: 0.00 Byte" not in out:
            raise Failure(f"f3read exit status {status}: {out.strip()[-300:]} {err.strip()[-200:]}")
        return sum(os.path.getsize(path) for path in files), None, None
    return read


class Bench:
    def __init__(self, cli, settings, results_dir):
        self.cli = cli
        self.settings = settings
        self.size = parse_size(settings["SIZE"])
        self.write_through_size = parse_size(settings["WRITE_THROUGH_SIZE"] or settings["SIZE"])
        self.pairs = int(settings["PAIRS"])
        self.blocks = settings["BLOCKS"].split()
        self.only = settings["ONLY"].split()
        self.baseline = settings["BASELINE"]
        self.results_dir = results_dir
        self.logs = os.path.join(results_dir, "logs")
        os.makedirs(self.logs, exist_ok=True)
        self.cache = Cache()
        self.scratch_dirs = []
        self.run_count = 0
        self.startups = {}
        self.location_parents = {}

    # Scratch space: every file any run writes lies in a folder made here and removed at the end.
    def make_scratch(self, parent):
        folder = tempfile.mkdtemp(prefix="disktest-bench.", dir=parent)
        self.scratch_dirs.append(folder)
        return folder

    def in_scratch(self, path):
        real = os.path.realpath(path)
        return any(real.startswith(os.path.realpath(folder) + os.sep)
                   for folder in self.scratch_dirs)

    def remove_scratch(self):
        for folder in self.scratch_dirs:
            shutil.rmtree(folder, ignore_errors=True)
        self.scratch_dirs = []

    def wants(self, group):
        return not self.only or group in self.only

    def fio(self, name, filename, extra, direction):
        if not self.in_scratch(filename):
            raise RuntimeError(f"refusing to point fio at {filename}: not a scratch file")
        argv = ["fio", f"--name={name}", f"--filename={filename}", "--ioengine=psync",
                "--iodepth=1", "--output-format=json"] + extra
        # Run in the scratch folder: whatever fio leaves beside its job stays there.
        return Side(f"fio {name}", argv, fio_reader(direction), os.path.dirname(filename))

    def disktest(self, command, options, directory):
        return Side("disktest-cli", [self.cli, command, "--json", "-C", directory] + options,
                    read_disktest)

    def prepare_setup(self, argv, log_name, cwd=None):
        status, _, _, _, out, err = run_measured(argv, os.path.join(self.logs, log_name), cwd)
        if status != 0:
            raise Failure(f"setup {' '.join(argv)} failed ({status}): {err.strip()[-300:]}")
        return out

    def fio_layout(self, path, block, verify, log_name):
        """Writes a scratch file of SIZE bytes with fio in blocks of block; verify: fio's verify
        options, whose headers or pattern the file then holds (no verify pass, no state file)."""
        if verify:
            verify = verify + ["--do_verify=0", "--verify_state_save=0"]
        self.prepare_setup(["fio", "--name=layout", f"--filename={path}", "--rw=write",
                            f"--bs={block}", f"--size={self.size}", "--ioengine=psync",
                            "--fallocate=none"] + verify, log_name, cwd=os.path.dirname(path))

    def has_command(self, command, folder):
        probe_dir = os.path.join(folder, "probe")
        os.makedirs(probe_dir, exist_ok=True)
        target = os.path.join(probe_dir, "absent-target")
        status, _, _, _, _, err = run_measured(
            [self.cli, command, "--target", target, "--seconds", "1", "--json", "-C", probe_dir],
            os.path.join(self.logs, f"probe-{command}"))
        shutil.rmtree(probe_dir, ignore_errors=True)
        return not (status == 2 and "not available" in err)

    # The cases, one location after the other; setup work happens between the cases.
    def cases(self, location, folder, direct_ok):
        skip = []
        if self.wants("write"):
            yield from self.write_cases(location, folder, direct_ok)
        if self.wants("verify"):
            if self.has_command("verify", folder):
                yield from self.verify_cases(location, folder, direct_ok)
            else:
                skip.append("verify: disktest-cli has no verify command in this build")
        for group, maker in (("random", self.random_cases), ("replay", self.replay_cases)):
            if not self.wants(group):
                continue
            if not direct_ok:
                skip.append(f"{group}: it reads unbuffered, which this location cannot")
            elif self.has_command(group, folder):
                yield from maker(location, folder)
            else:
                skip.append(f"{group}: disktest-cli has no {group} command in this build")
        return skip

    def write_cases(self, location, folder, direct_ok):
        work = os.path.join(folder, "write")
        os.makedirs(work, exist_ok=True)
        check_file = os.path.join(work, "Chkfl.txt")
        fio_file = os.path.join(work, "fio-write.dat")

        def prepare():
            for path in (check_file, fio_file):
                if os.path.exists(path):
                    os.unlink(path)
            self.cache.drop([])

        # Without a device below (tmpfs), writing through costs no more than a buffered write.
        through_size = self.write_through_size if direct_ok else self.size
        modes = [("buffered", [], [], self.size),
                 ("unbuffered (O_DIRECT)", ["--unbuffered"], ["--direct=1"], self.size),
                 ("write-through (O_DSYNC)", ["--write-through"], ["--sync=dsync"], through_size)]
        for block in self.blocks:
            for mode, ours, theirs, size in modes:
                if "O_DIRECT" in mode and not direct_ok:
                    continue
                peer = self.fio("rw=write", fio_file,
                                ["--rw=write", f"--bs={block}", f"--size={size}",
                                 "--fallocate=none"] + theirs, "write")
                yield Case("write", f"sequential write {size_text(size)}, {mode}", location,
                           parse_size(block),
                           self.disktest("write", ["--size", str(size), "--block", block]
                                         + ours, work),
                           [peer], prepare, {peer.label: 0.95})
        shutil.rmtree(work, ignore_errors=True)

    def verify_cases(self, location, folder, direct_ok):
        work = os.path.join(folder, "verify")
        f3_dir = os.path.join(folder, "f3")
        os.makedirs(work, exist_ok=True)
        os.makedirs(f3_dir, exist_ok=True)
        check_file = os.path.join(work, "Chkfl.txt")
        pattern_file = os.path.join(work, "fio-pattern.dat")
        crc_file = os.path.join(work, "fio-crc32c.dat")
        self.fio_layout(pattern_file, "1M", ["--verify=pattern",
                                             f"--verify_pattern={FIO_PATTERN}"],
                        f"setup-{location}-pattern")
        f3_files_count = max(1, -(-self.size // GIB))
        self.prepare_setup(["f3write", f"--end-at={f3_files_count}", "--show-progress=0", f3_dir],
                           f"setup-{location}-f3write")
        f3_files = [os.path.join(f3_dir, f"{number}.h2w")
                    for number in range(1, f3_files_count + 1)]
        files = [check_file, pattern_file, crc_file] + f3_files

        def cached():
            self.cache.warm([check_file, pattern_file, crc_file])

        def dropped():
            self.cache.drop(files)

        for block in self.blocks:
            # The check file of this block size, written once and on the medium before reading.
            self.prepare_setup([self.cli, "write", "--size", str(self.size), "--block", block,
                                "-C", work], f"setup-{location}-write-{block}")
            # fio's checksums sit in a header of each block: written with the block size read.
            self.fio_layout(crc_file, block, ["--verify=crc32c"],
                            f"setup-{location}-crc32c-{block}")
            os.sync()
            check_size = os.path.getsize(check_file)

            def read_peer(name, extra, block=block, check_size=check_size):
                return self.fio(name, check_file, ["--rw=read", f"--bs={block}",
                                                   f"--size={check_size}"] + extra, "read")

            def verify_peer(extra, block=block):
                return self.fio("verify=pattern", pattern_file,
                                ["--rw=read", f"--bs={block}", f"--size={self.size}",
                                 "--verify=pattern", f"--verify_pattern={FIO_PATTERN}"] + extra,
                                "read")

            plain, checking = read_peer("rw=read", ["--invalidate=0"]), verify_peer(
                ["--invalidate=0"])
            # fio's pattern check is a memcmp, nearly as fast as the plain read; its checksum
            # verify shows what a check that computes something costs.
            checksum = self.fio("verify=crc32c", crc_file,
                                ["--rw=read", f"--bs={block}", f"--size={self.size}",
                                 "--verify=crc32c", "--invalidate=0"], "read")
            yield Case("verify", f"verify {size_text(self.size)}, cached", location,
                       parse_size(block), self.disktest("verify", ["--block", block], work),
                       [plain, checking, checksum], cached,
                       {plain.label: 0.9, checking.label: 2.5},
                       ["fio verify=pattern compares each block with memcmp, close to the plain "
                        "read, which is the ceiling of any verify: 2.5x of it can only be met "
                        "where fio's check brings it down to 40 % of the plain read or less; "
                        "fio verify=crc32c (no target) shows a check that computes a sum"])
            if direct_ok:
                yield Case("verify", f"verify {size_text(self.size)}, unbuffered (O_DIRECT)",
                           location, parse_size(block),
                           self.disktest("verify", ["--block", block, "--unbuffered"], work),
                           [read_peer("rw=read", ["--direct=1"]), verify_peer(["--direct=1"])],
                           dropped, {})
            f3 = Side("f3read", ["f3read", "--show-progress=0", f3_dir], f3_reader(f3_files))
            yield Case("verify", f"verify {size_text(self.size)}, buffered from a dropped cache",
                       location, parse_size(block),
                       self.disktest("verify", ["--block", block], work),
                       [read_peer("rw=read", []), f3], dropped, {},
                       [f"f3read reads its own {f3_files_count} file(s) of 1 GiB, in reads of up "
                        "to 2 MiB after dropping each file's cache: per-GiB throughput compared"])
        shutil.rmtree(work, ignore_errors=True)
        shutil.rmtree(f3_dir, ignore_errors=True)

    def target_file(self, folder):
        """A scratch file for the reading tests, written once by fio."""
        path = os.path.join(folder, "target.dat")
        if not os.path.exists(path):
            self.fio_layout(path, "1M", [], "setup-target")
            os.sync()
        return path

    def random_cases(self, location, folder):
        target = self.target_file(folder)
        seconds = self.settings["RANDOM_SECONDS"]
        options = ["--rw=randread:128", "--rw_sequencer=sequential", "--bs=64k",
                   "--blockalign=512", "--direct=1", "--time_based", f"--runtime={seconds}"]
        peer = self.fio("rw=randread:128", target, options + [f"--size={self.size}"], "read")
        # Below 4 GiB disktest's 15-bit draws start every request in the first 32 KiB: the same
        # fio job held to the bytes those requests can reach shows what that region gives.
        region = self.fio("rw=randread:128, first 8M+32K", target,
                          options + [f"--size={8 * MIB + 32 * KIB}"], "read")
        work = os.path.join(folder, "random")
        os.makedirs(work, exist_ok=True)
        yield Case("random", f"random read, 8M requests of 64K reads, unbuffered, {seconds} s",
                   location, 64 * KIB,
                   self.disktest("random", ["--target", target, "--request", "8M", "--block",
                                            "64K", "--unbuffered", "--seconds", seconds], work),
                   [peer, region], lambda: self.cache.drop([target]), {peer.label: 0.95},
                   ["disktest draws 15-bit offsets: on a target under 4 GiB every request starts "
                    "in its first 32 KiB, while fio spreads them over the file; the second fio job "
                    "is held to the first 8 MiB + 32 KiB, the bytes disktest's requests reach"])

    def replay_cases(self, location, folder):
        target = self.target_file(folder)
        records = int(self.settings["TRACE_RECORDS"])
        work = os.path.join(folder, "replay")
        os.makedirs(work, exist_ok=True)
        iolog = os.path.join(work, "replay.fio")
        trace = make_trace.make_trace(records, os.path.getsize(target), seed=1)
        make_trace.write_log(os.path.join(work, "KubDiskTest.Log"), trace)
        make_trace.write_iolog(iolog, trace, target)
        longest = max(count for _, count in trace)
        peer = Side("fio read_iolog", ["fio", "--name=replay", f"--read_iolog={iolog}",
                                       "--ioengine=psync", "--iodepth=1", "--direct=1",
                                       "--output-format=json"], fio_reader("read"), work)
        yield Case("replay", f"trace replay, {records:,} records, unbuffered", location, longest,
                   self.disktest("replay", ["--target", target, "--block", size_text(longest),
                                            "--unbuffered"], work),
                   [peer], lambda: self.cache.drop([target]), {peer.label: 0.95},
                   [f"reads of 4K to {size_text(longest)} at random sectors of a "
                    f"{size_text(os.path.getsize(target))} file"])

    def measure(self, case, side, pair):
        case.prepare()
        self.run_count += 1
        log_prefix = os.path.join(self.logs, f"{self.run_count:04d}")
        status, wall, usage, max_rss_kib, out, err = run_measured(side.argv, log_prefix,
                                                                  side.cwd)
        moved, own_s, own_cpu_s = side.read(status, out, err)
        if moved <= 0:
            raise Failure(f"{side.label} moved no bytes (log {log_prefix})")
        measurement = Measurement(moved, wall, usage.ru_utime, usage.ru_stime, max_rss_kib,
                                  own_s, own_cpu_s)
        print(f"    {pair + 1}/{self.pairs} {side.label:<22} {moved / MIB / wall:9.1f} MiB/s "
              f"wall" + (f", {moved / MIB / own_s:9.1f} MiB/s own" if own_s else ""),
              flush=True)
        return dataclasses.asdict(measurement) | {"log": os.path.basename(log_prefix)}

    def startup_cost(self, location, block):
        """Medians of wall and CPU seconds of disktest-cli runs that move nothing (a write whose
        size is below one block) with this block size: the start-up and end that fio's own clock
        leaves out on its side."""
        key = (location, block)
        if key not in self.startups:
            folder = self.make_scratch(self.location_parents[location])
            walls, cpus = [], []
            for _ in range(self.pairs):
                self.run_count += 1
                status, wall, usage, _, out, err = run_measured(
                    [self.cli, "write", "--size", "1", "--block", str(block), "--json", "-C",
                     folder], os.path.join(self.logs, f"{self.run_count:04d}-startup"))
                if status != 0:
                    raise Failure(f"start-up run failed ({status}): {err.strip()[-300:]}")
                walls.append(wall)
                cpus.append(usage.ru_utime + usage.ru_stime)
            shutil.rmtree(folder, ignore_errors=True)
            self.startups[key] = {"wall_s": statistics.median(walls),
                                  "cpu_s": statistics.median(cpus)}
        return self.startups[key]

    def run_case(self, case):
        print(f"  {case.location}: {case.title}, block {size_text(case.block)}", flush=True)
        sides = [case.disktest] + case.peers
        if self.baseline:
            # The same command line, so the pair differs only in the build.
            sides.insert(1, Side(BASELINE_LABEL, [self.baseline] + case.disktest.argv[1:],
                                 case.disktest.read, case.disktest.cwd))
            case.targets = case.targets | {BASELINE_LABEL: BASELINE_TARGET}
        runs = {side.label: [] for side in sides}
        record = {"group": case.group, "title": case.title, "location": case.location,
                  "block": case.block, "targets": case.targets, "notes": case.notes,
                  "commands": {side.label: " ".join(side.argv) for side in sides},
                  "runs": runs, "failure": None}
        try:
            record["startup"] = self.startup_cost(case.location, case.block)
            for pair in range(self.pairs):
                for side in sides:
                    runs[side.label].append(self.measure(case, side, pair))
        except Failure as failure:
            record["failure"] = str(failure)
            print(f"    failed: {failure}", flush=True)
        return record


def run_microbenchmarks(binary, logs):
    if not binary or not os.path.exists(binary):
        return None
    print("Microbenchmarks", flush=True)
    output = os.path.join(logs, "block_benchmarks.json")
    subprocess.run([binary, "--benchmark_repetitions=5", "--benchmark_report_aggregates_only=true",
                    "--benchmark_format=json", f"--benchmark_out={output}",
                    "--benchmark_out_format=json"], check=True, stdout=subprocess.DEVNULL)
    with open(output, encoding="utf-8") as source:
        return json.load(source)


def main():
    cli, benchmarks, results_parent = sys.argv[1], sys.argv[2], sys.argv[3]
    quick = os.environ.get("QUICK") == "1"
    settings = {name: os.environ.get(name, quick_value if quick else full_value)
                for name, (full_value, quick_value, _) in SETTINGS.items()}
    stamp = datetime.datetime.now(datetime.timezone.utc).strftime("%Y%m%dT%H%M%SZ")
    results_dir = os.path.join(results_parent, stamp + ("-quick" if quick else ""))
    bench = Bench(cli, settings, results_dir)
    print(f"Results go to {results_dir}", flush=True)
    print("Cache: " + bench.cache.describe(), flush=True)

    locations = {"disk": os.getcwd(), "shm": "/dev/shm"}
    results = {"settings": settings, "quick": quick, "cache": bench.cache.describe(),
               "machine": machine_facts.collect(locations, bench.cache.can_drop),
               "locations": {}, "cases": [], "skipped": []}
    try:
        results["microbenchmarks"] = run_microbenchmarks(benchmarks, bench.logs)
        for location in settings["LOCATIONS"].split():
            parent = locations[location]
            bench.location_parents[location] = parent
            folder = bench.make_scratch(parent)
            need = 5 * bench.size + max(GIB, bench.size) + GIB
            free = shutil.disk_usage(folder).free
            if free < need:
                results["skipped"].append(f"{location}: {free:,} bytes free, {need:,} needed")
                continue
            direct_ok = machine_facts.supports_unbuffered(folder)
            results["locations"][location] = {"folder": parent, "unbuffered": direct_ok,
                                              **machine_facts.file_system(parent)}
            if not direct_ok:
                results["skipped"].append(
                    f"{location}: unbuffered (O_DIRECT) cases skipped - {parent} is tmpfs: it "
                    "has no device below its cache (kernels before 6.6 refuse O_DIRECT there, "
                    "later ones turn it into a plain memory copy)")
            print(f"Location {location}: {parent}", flush=True)
            cases = bench.cases(location, folder, direct_ok)
            while True:
                try:
                    case = next(cases)
                except StopIteration as end:
                    results["skipped"] += [f"{location}: {text}" for text in end.value or []]
                    break
                results["cases"].append(bench.run_case(case))
            shutil.rmtree(folder, ignore_errors=True)
    finally:
        bench.remove_scratch()
        results["machine"]["load_average_end"] = machine_facts.load_average()
        side_by_side_report.write(results, results_dir)
    print(f"Results: {results_dir}/results.md and results.json", flush=True)


if __name__ == "__main__":
    main()
