"""Facts about the machine a side-by-side run ran on, so that runs can be compared."""

import mmap
import os
import platform
import subprocess


def _output(argv):
    try:
        return subprocess.run(argv, capture_output=True, text=True, check=False).stdout.strip()
    except OSError:
        return ""


def _cpu_model():
    with open("/proc/cpuinfo", encoding="utf-8") as cpuinfo:
        for line in cpuinfo:
            if line.startswith("model name"):
                return line.split(":", 1)[1].strip()
    return platform.processor()


def _memory_bytes():
    with open("/proc/meminfo", encoding="utf-8") as meminfo:
        for line in meminfo:
            if line.startswith("MemTotal:"):
                return int(line.split()[1]) * 1024
    return 0


def _io_uring_disabled():
    """The kernel's io_uring switch (0: open to all); empty where the kernel has none."""
    try:
        with open("/proc/sys/kernel/io_uring_disabled", encoding="ascii") as value:
            return value.read().strip()
    except OSError:
        return ""


def load_average():
    return list(os.getloadavg())


def file_system(path):
    """Type, source and (for a block device) the device's model and kind for path's file system."""
    fields = _output(["findmnt", "-n", "-o", "FSTYPE,SOURCE,OPTIONS", "-T", path]).split()
    facts = {"fstype": fields[0] if fields else _output(["stat", "-f", "-c", "%T", path]),
             "source": fields[1] if len(fields) > 1 else "",
             "mount_options": fields[2] if len(fields) > 2 else ""}
    source = facts["source"]
    if source.startswith("/dev/"):
        device = _output(["lsblk", "-n", "-d", "-o", "PKNAME", source]) or os.path.basename(source)
        queue = f"/sys/block/{device}/queue"
        for name in ("rotational", "logical_block_size", "scheduler"):
            try:
                with open(f"{queue}/{name}", encoding="ascii") as value:
                    facts[name] = value.read().strip()
            except OSError:
                pass
        facts["device"] = device
        # A loop device: whether it reads its backing file unbuffered, and which file that is.
        for name in ("dio", "backing_file"):
            try:
                with open(f"/sys/block/{device}/loop/{name}", encoding="utf-8") as value:
                    facts[f"loop_{name}"] = value.read().strip()
            except OSError:
                pass
        facts["model"] = _output(["lsblk", "-n", "-d", "-o", "MODEL", f"/dev/{device}"])
    return facts


def supports_unbuffered(folder):
    """Whether an O_DIRECT write reaches a device below folder: never on tmpfs, else probed."""
    if file_system(folder)["fstype"] in ("tmpfs", "ramfs"):
        return False
    probe = os.path.join(folder, "o_direct_probe")
    block = mmap.mmap(-1, 4096)  # page-aligned, as O_DIRECT wants
    try:
        descriptor = os.open(probe, os.O_CREAT | os.O_WRONLY | os.O_DIRECT, 0o600)
        try:
            return os.write(descriptor, block) == 4096
        finally:
            os.close(descriptor)
    except OSError:
        return False
    finally:
        block.close()
        if os.path.exists(probe):
            os.unlink(probe)


def collect(locations, can_drop_caches):
    repository = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    return {
        "nproc": os.cpu_count(),
        "cpu_model": _cpu_model(),
        "memory_bytes": _memory_bytes(),
        "kernel": platform.release(),
        "io_uring_disabled": _io_uring_disabled(),
        "os": _output(["sh", "-c", ". /etc/os-release && echo $PRETTY_NAME"]),
        "virtualization": _output(["systemd-detect-virt"]) or "unknown",
        "file_systems": {name: {"path": path, **file_system(path)}
                         for name, path in locations.items()},
        "fio": _output(["fio", "--version"]),
        "f3read": _output(["f3read", "--version"]).splitlines()[0:1],
        "compiler": _output(["c++", "--version"]).splitlines()[0:1],
        "disktest_commit": _output(["git", "-C", repository, "rev-parse", "--short", "HEAD"]),
        "can_drop_caches": can_drop_caches,
        "load_average_start": load_average(),
    }
