"""Figures of a side-by-side run: medians, spreads, ratios per pair and the targets, written as
Markdown (results.md) and JSON (results.json)."""

import json
import os
import statistics

MIB = 1 << 20
GIB = 1 << 30
RSS_ALLOWANCE = 16 * MIB
# Groups whose targets also ask for no more CPU per GiB than the peer.
CPU_BOUND_GROUPS = ("write", "random", "replay")
# Microbenchmarks of ours beside the C library's loop over the same buffer:
# (ours, reference, least ratio at 64 KiB or None).
MICRO_PAIRS = [
    ("BM_FillPattern", "BM_Memset", None),
    ("BM_StreamPattern", "BM_Memset", None),
    ("BM_FirstDifferentWord/Clean", "BM_Memcmp/Clean", 0.8),
    ("BM_FirstDifferentWord/AtStart", "BM_Memcmp/AtStart", None),
    ("BM_FirstDifferentWord/InMiddle", "BM_Memcmp/InMiddle", None),
    ("BM_FirstDifferentWord/AtEnd", "BM_Memcmp/AtEnd", None),
]


def _peer_throughput(run, own):
    seconds = run["own_s"] if own and run["own_s"] else run["wall_s"]
    return run["bytes"] / seconds


def _peer_cpu_per_gib(run):
    seconds = (run["own_cpu_s"] if run["own_cpu_s"] is not None
               else run["user_s"] + run["system_s"])
    return seconds / (run["bytes"] / GIB)


def _our_throughput(run, startup):
    # Never less than a millisecond, so a run as short as the start-up cannot divide by zero.
    return run["bytes"] / max(run["wall_s"] - startup["wall_s"], 0.001)


def _our_cpu_per_gib(run, startup):
    seconds = max(run["user_s"] + run["system_s"] - startup["cpu_s"], 0.0)
    return seconds / (run["bytes"] / GIB)


def _spread(values):
    return {"median": statistics.median(values), "min": min(values), "max": max(values),
            "values": values}


def summarise_case(case):
    """Medians, spreads and the ratio per pair of one case. fio counts only its transfers (its
    own clock and CPU share), so disktest-cli is counted net of its start-up: its whole-process
    wall and CPU time less those of a run that moves nothing. The gross ratio (disktest's whole
    process) and the ratio of both whole processes by the same wall clock come beside it."""
    runs = case["runs"]
    ours = runs["disktest-cli"]
    summary = {"disktest": None, "peers": {}, "rss": None}
    if not ours:
        return summary
    startup = case.get("startup") or {"wall_s": 0.0, "cpu_s": 0.0}
    nothing = {"wall_s": 0.0, "cpu_s": 0.0}
    summary["disktest"] = {
        "startup": startup,
        "mib_s": _spread([_our_throughput(run, startup) / MIB for run in ours]),
        "mib_s_gross": _spread([_our_throughput(run, nothing) / MIB for run in ours]),
        "cpu_s_per_gib": _spread([_our_cpu_per_gib(run, startup) for run in ours]),
        "cpu_s_per_gib_gross": _spread([_our_cpu_per_gib(run, nothing) for run in ours]),
    }
    bound = case["block"] + RSS_ALLOWANCE
    largest = max(run["max_rss_kib"] for run in ours) * 1024
    summary["rss"] = {"max_bytes": largest, "bound_bytes": bound, "met": largest <= bound}
    for label, theirs in runs.items():
        if label == "disktest-cli" or not theirs:
            continue
        pairs = range(min(len(ours), len(theirs)))

        def ratios(our_startup, peer_own):
            return [_our_throughput(ours[i], our_startup) / _peer_throughput(theirs[i], peer_own)
                    for i in pairs]

        # A peer without a clock of its own (f3read) is timed like disktest's whole process.
        own_clock = all(run["own_s"] for run in theirs)
        net = ratios(startup, True) if own_clock else ratios(nothing, False)
        gross, wall = ratios(nothing, True), ratios(nothing, False)
        peer = {
            "mib_s": _spread([_peer_throughput(run, True) / MIB for run in theirs]),
            "mib_s_wall": _spread([_peer_throughput(run, False) / MIB for run in theirs]),
            "cpu_s_per_gib": _spread([_peer_cpu_per_gib(run) for run in theirs]),
            "ratios": net,
            "median_ratio": statistics.median(net),
            "median_gross_ratio": statistics.median(gross),
            "median_wall_ratio": statistics.median(wall),
        }
        target = case["targets"].get(label)
        if target is not None:
            peer["target"] = target
            met = peer["median_ratio"] >= target
            if case["group"] in CPU_BOUND_GROUPS:
                peer["cpu_met"] = (summary["disktest"]["cpu_s_per_gib"]["median"]
                                   <= peer["cpu_s_per_gib"]["median"])
                met = met and peer["cpu_met"]
            peer["met"] = met
        summary["peers"][label] = peer
    return summary


def summarise_micro(report):
    if not report:
        return None
    medians = {}
    for entry in report["benchmarks"]:
        if entry.get("aggregate_name") == "median":
            medians[entry["run_name"]] = entry["bytes_per_second"]
    rows = []
    for ours, reference, target in MICRO_PAIRS:
        for size in (4096, 65536, 8388608):
            mine, theirs = medians.get(f"{ours}/{size}"), medians.get(f"{reference}/{size}")
            if mine is None or theirs is None:
                continue
            row = {"ours": ours, "reference": reference, "block": size,
                   "ours_gib_s": mine / GIB, "reference_gib_s": theirs / GIB,
                   "ratio": mine / theirs}
            if target is not None and size == 65536:
                row["target"] = target
                row["met"] = row["ratio"] >= target
            rows.append(row)
    return {"medians_bytes_per_second": medians, "pairs": rows,
            "context": report.get("context", {})}


def _range(spread, digits=0):
    return (f"{spread['median']:,.{digits}f} ({spread['min']:,.{digits}f}-"
            f"{spread['max']:,.{digits}f})")


def _size(size):
    for unit, scale in (("G", GIB), ("M", MIB), ("K", 1024)):
        if size % scale == 0:
            return f"{size // scale}{unit}"
    return str(size)


def _verdict(peer):
    if "target" not in peer:
        return "-"
    text = f">= {peer['target']}x"
    if "cpu_met" in peer:
        text += ", CPU <="
    return f"{text}: {'met' if peer['met'] else '**not met**'}"


def _machine_lines(results):
    machine = results["machine"]
    lines = [f"- CPU: {machine['cpu_model']}, {machine['nproc']} cores "
             f"({machine['virtualization']})",
             f"- Memory: {machine['memory_bytes'] / GIB:.1f} GiB; {machine['os']}, "
             f"kernel {machine['kernel']}",
             f"- Peers: {machine['fio']}, {' '.join(machine['f3read'])}; "
             f"built with {' '.join(machine['compiler'])}; disktest {machine['disktest_commit']}",
             f"- Load average at start {machine['load_average_start']}, at end "
             f"{machine.get('load_average_end')}"]
    for name, facts in machine["file_systems"].items():
        device = ""
        if facts.get("device"):
            kind = "rotational" if facts.get("rotational") == "1" else "non-rotational"
            device = (f", device {facts['device']} {facts.get('model', '')} ({kind} as the "
                      f"kernel sees it, logical block {facts.get('logical_block_size')} bytes)")
        lines.append(f"- {name}: {facts['path']} on {facts['fstype']} ({facts['source']})"
                     f"{device}")
    lines.append(f"- Cache: {results['cache']}")
    return lines


def target_rows(results):
    """Every target of the run: (what, where, measured, met)."""
    rows = []
    micro = results.get("micro_summary") or {"pairs": []}
    for row in micro["pairs"]:
        if "target" in row:
            rows.append((f"{row['ours']} >= {row['target']}x {row['reference']}",
                         f"microbenchmark, {_size(row['block'])}", f"{row['ratio']:.2f}x",
                         row["met"]))
    for case in results["cases"]:
        summary = case["summary"]
        where = f"{case['location']}, {case['title']}, block {_size(case['block'])}"
        if case["failure"] and case["targets"]:
            rows.append(("the case runs", where, "failed", False))
        for label, peer in summary["peers"].items():
            if "target" not in peer:
                continue
            what = f"disktest >= {peer['target']}x {label}"
            measured = f"{peer['median_ratio']:.2f}x"
            if "cpu_met" in peer:
                what += ", CPU/GiB <= peer"
                measured += (f", CPU {summary['disktest']['cpu_s_per_gib']['median']:.3f} / "
                             f"{peer['cpu_s_per_gib']['median']:.3f} s/GiB")
            rows.append((what, where, measured, peer["met"]))
        if summary["rss"]:
            rss = summary["rss"]
            rows.append(("max RSS <= block + 16 MiB", where,
                         f"{rss['max_bytes'] / MIB:.1f} / {rss['bound_bytes'] / MIB:.1f} MiB",
                         rss["met"]))
    return rows


def markdown(results):
    out = ["# disktest-cli beside fio and f3read", ""]
    settings = results["settings"]
    out += [f"Run {'QUICK=1' if results['quick'] else 'full'}: "
            + ", ".join(f"{name}={value}" for name, value in settings.items() if value), ""]
    out += ["## Machine", ""] + _machine_lines(results) + [""]
    out += ["## How it is measured", "",
            "- Each case runs disktest-cli and its peers in turn (disktest, peer, disktest, "
            "peer, ...) for every pair, each run from the same cache state.",
            "- fio counts only its transfers: its own bytes over its own job runtime, and the "
            "job's own CPU share, leaving out its start-up of about 0.4 s. disktest-cli is "
            "counted the same way: `bytes_moved` of its `--json` summary (the worker's own "
            "count, which Stop does not zero) over the wall time of the whole process less the "
            "median wall time of runs that move nothing (the start-up: program load, instance "
            "count, data block, open, close), and its user + system CPU time less theirs.",
            "- Beside that ratio: 'gross' holds disktest's whole process against fio's own "
            "clock, 'wall' both whole processes by the same wall clock. f3read has no clock of "
            "its own: it and disktest are both timed as whole processes.",
            "- Figures are medians over the runs with the lowest and highest in brackets; "
            "MiB/s = 2^20 bytes per second. Ratio = disktest / peer, per pair.", ""]
    rows = target_rows(results)
    missed = [row for row in rows if not row[3]]
    out += ["## Targets", "",
            f"{len(rows) - len(missed)} of {len(rows)} met." + (" Not met:" if missed else ""),
            ""]
    if missed:
        out += ["| target | case | measured |", "|---|---|---|"]
        out += [f"| {what} | {where} | {measured} |" for what, where, measured, _ in missed]
        out.append("")
    micro = results.get("micro_summary")
    if micro:
        out += ["## Microbenchmarks (Google Benchmark, median of 5 repetitions)", "",
                "| loop | reference | block | ours GiB/s | reference GiB/s | ratio | target |",
                "|---|---|---|---|---|---|---|"]
        for row in micro["pairs"]:
            verdict = (f">= {row['target']}x: {'met' if row['met'] else '**not met**'}"
                       if "target" in row else "-")
            out.append(f"| {row['ours']} | {row['reference']} | {_size(row['block'])} | "
                       f"{row['ours_gib_s']:.1f} | {row['reference_gib_s']:.1f} | "
                       f"{row['ratio']:.2f} | {verdict} |")
        out.append("")
    out += ["## Side by side", "",
            "| where | case | block | disktest MiB/s | peer | peer MiB/s | ratio per pair | "
            "ratio | gross | wall | CPU s/GiB disktest / peer | target |",
            "|---|---|---|---|---|---|---|---|---|---|---|---|"]
    notes = []
    for case in results["cases"]:
        summary = case["summary"]
        if case["failure"]:
            notes.append(f"- {case['location']}, {case['title']}, block {_size(case['block'])}: "
                         f"**failed**: {case['failure']}")
        if not summary["disktest"]:
            continue
        ours = summary["disktest"]
        for label, peer in summary["peers"].items():
            ratios = " ".join(f"{ratio:.2f}" for ratio in peer["ratios"])
            out.append(f"| {case['location']} | {case['title']} | {_size(case['block'])} | "
                       f"{_range(ours['mib_s'])} | {label} | {_range(peer['mib_s'])} | "
                       f"{ratios} | {peer['median_ratio']:.2f} | "
                       f"{peer['median_gross_ratio']:.2f} | {peer['median_wall_ratio']:.2f} | "
                       f"{ours['cpu_s_per_gib']['median']:.3f} / "
                       f"{peer['cpu_s_per_gib']['median']:.3f} | {_verdict(peer)} |")
        for note in case["notes"]:
            line = f"- {case['title']}: {note}"
            if line not in notes:
                notes.append(line)
    out.append("")
    out += ["## Memory of disktest-cli", "",
            "| where | case | block | max RSS MiB | bound (block + 16 MiB) | |",
            "|---|---|---|---|---|---|"]
    for case in results["cases"]:
        rss = case["summary"]["rss"]
        if rss:
            out.append(f"| {case['location']} | {case['title']} | {_size(case['block'])} | "
                       f"{rss['max_bytes'] / MIB:.1f} | {rss['bound_bytes'] / MIB:.1f} | "
                       f"{'met' if rss['met'] else '**not met**'} |")
    out.append("")
    if notes or results["skipped"]:
        out += ["## Notes", ""] + notes + [f"- skipped: {text}" for text in results["skipped"]]
        out.append("")
    return "\n".join(out)


def write(results, folder):
    os.makedirs(folder, exist_ok=True)
    for case in results["cases"]:
        case["summary"] = summarise_case(case)
    results["micro_summary"] = summarise_micro(results.get("microbenchmarks"))
    with open(os.path.join(folder, "results.json"), "w", encoding="utf-8") as target:
        json.dump(results, target, indent=1)
    with open(os.path.join(folder, "results.md"), "w", encoding="utf-8") as target:
        target.write(markdown(results))
