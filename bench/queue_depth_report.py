"""Figures of a queue-depth run: medians per side, fio's best depth, disktest at each depth
against it, the goals, the cached-I/O ratios and the compare's share, written as Markdown
(results.md) and JSON (results.json). GB/s are 10^9 bytes per second."""

import json
import os
import statistics

GB = 1e9
GIB = 1 << 30
MIB = 1 << 20
# Resident size a run may add to an empty run of the same program beyond its blocks in flight.
RSS_ALLOWANCE = 4 * MIB
FIO_BEST_SHARE = 0.9  # of fio's best depth, for write, verify and random read
TODAY_FACTOR = 2.5  # of today's disktest, write and verify at 64 KiB on the disk
COMPARE_SHARE = 0.05  # of a cached read of the same block


def _gb_s(run, startup):
    """fio by its own clock; disktest by the wall time less its start-up (never below 1 ms)."""
    if startup is None:
        return run["bytes"] / run["own_s"] / GB
    return run["bytes"] / max(run["wall_s"] - startup["wall_s"], 0.001) / GB


def _cpu_per_gib(run, startup):
    if startup is None:
        return (run["own_cpu_s"] or 0.0) / (run["bytes"] / GIB)
    return max(run["user_s"] + run["system_s"] - startup["cpu_s"], 0.0) / (run["bytes"] / GIB)


def summarise_side(side):
    runs = side["runs"]
    if not runs:
        return None
    startup = side.get("startup")
    speeds = [_gb_s(run, startup) for run in runs]
    summary = {"gb_s": statistics.median(speeds), "min": min(speeds), "max": max(speeds),
               "cpu_s_per_gib": statistics.median(_cpu_per_gib(run, startup) for run in runs),
               "max_rss_bytes": max(run["max_rss_kib"] for run in runs) * 1024}
    if startup is not None:
        own = [run["bytes"] / run["own_s"] / GB for run in runs if run["own_s"]]
        summary["own_gb_s"] = statistics.median(own) if own else None
    return summary


def summarise_case(case):
    for side in case["sides"]:
        side["summary"] = summarise_side(side)
    measured = [side for side in case["sides"] if side["summary"]]
    # fio's variants (labels with a qualifier after a comma: a region, an allocated file) are
    # shown beside it but are neither its best nor its figure at a depth.
    fio = [side for side in measured if side["program"] == "fio" and
           side["label"].startswith("fio io_uring") and "," not in side["label"]]
    ours = [side for side in measured if side["program"] == "disktest"]
    today = next((side for side in measured if side["program"] == "baseline"),
                 next((side for side in ours if side["depth"] == 1), None))
    summary = {"fio_best": None, "disktest": []}
    # The program's own size: the smallest empty run of the case's disktest sides.
    empty_rss = min((side["startup"]["max_rss_kib"] * 1024 for side in ours
                     if side.get("startup")), default=0)
    if fio:
        best = max(fio, key=lambda side: side["summary"]["gb_s"])
        summary["fio_best"] = {"label": best["label"], "depth": best["depth"],
                               "gb_s": best["summary"]["gb_s"]}
    for side in ours:
        entry = {"depth": side["depth"], "gb_s": side["summary"]["gb_s"],
                 "cpu_s_per_gib": side["summary"]["cpu_s_per_gib"],
                 "max_rss_bytes": side["summary"]["max_rss_bytes"],
                 "rss_over_empty_bytes": side["summary"]["max_rss_bytes"] - empty_rss,
                 "rss_bound_bytes": side["depth"] * case["block"] + RSS_ALLOWANCE}
        if summary["fio_best"]:
            entry["of_fio_best"] = entry["gb_s"] / summary["fio_best"]["gb_s"]
        same_depth = next((other for other in fio if other["depth"] == side["depth"]), None)
        if same_depth:
            entry["of_fio_same_depth"] = entry["gb_s"] / same_depth["summary"]["gb_s"]
        if today:
            entry["of_today"] = entry["gb_s"] / today["summary"]["gb_s"]
            entry["cpu_of_today"] = (entry["cpu_s_per_gib"] /
                                     max(today["summary"]["cpu_s_per_gib"], 1e-9))
        summary["disktest"].append(entry)
    case["summary"] = summary


def goals(cases):
    """Each goal of the issue with the depths of disktest that meet it in every case."""
    rows = []
    for case in cases:
        if case["failure"] or case["group"] not in ("write", "verify", "random"):
            continue
        where = f"{case['location']}, {case['title']}, block {case['block'] // 1024}K"
        for entry in case["summary"]["disktest"]:
            if case["group"] == "random" and entry["depth"] != 32:
                continue
            if "of_fio_best" in entry:
                goal = (f">= {FIO_BEST_SHARE}x fio QD32" if case["group"] == "random"
                        else f">= {FIO_BEST_SHARE}x fio's best QD")
                ratio = (entry.get("of_fio_same_depth", 0.0) if case["group"] == "random"
                         else entry["of_fio_best"])
                rows.append((goal, where, entry["depth"], ratio, ratio >= FIO_BEST_SHARE))
            if (case["group"] != "random" and case["location"] == "disk"
                    and case["block"] == 64 * 1024 and "of_today" in entry):
                rows.append((f">= {TODAY_FACTOR}x today's disktest", where, entry["depth"],
                             entry["of_today"], entry["of_today"] >= TODAY_FACTOR))
            if "cpu_of_today" in entry:
                rows.append(("CPU per GiB <= today's", where, entry["depth"],
                             entry["cpu_of_today"], entry["cpu_of_today"] <= 1.0))
            rows.append(("memory over an empty run <= depth x block + 4 MiB", where,
                         entry["depth"], entry["rss_over_empty_bytes"] / MIB,
                         entry["rss_over_empty_bytes"] <= entry["rss_bound_bytes"]))
    return rows


def compare_overheads(benchmarks):
    """(variant, block, piece, GB/s, overhead against the whole block's read alone)."""
    if not benchmarks:
        return []
    medians = {}
    for entry in benchmarks["benchmarks"]:
        if entry.get("aggregate_name") == "median":
            medians[entry["run_name"]] = entry
    rows = []
    for name, entry in medians.items():
        parts = name.split("/")
        block = int(parts[1])
        piece = int(parts[2]) if len(parts) > 2 else block
        alone = medians.get(f"BM_CachedRead/{block}")
        if not alone:
            continue
        overhead = entry["real_time"] / alone["real_time"] - 1
        rows.append((parts[0], block, piece, entry["bytes_per_second"] / GB, overhead))
    return sorted(rows, key=lambda row: (row[1], row[0] != "BM_CachedRead", row[0], row[2]))


def _size(value):
    return f"{value // MIB}M" if value % MIB == 0 else f"{value // 1024}K"


def _markdown(results):
    out = ["# disktest-cli at each queue depth beside fio io_uring", ""]
    settings = ", ".join(f"{name}={value}" for name, value in results["settings"].items())
    out += [f"Run {'QUICK' if results['quick'] else 'full'}: {settings}", "",
            "disktest-cli takes --queue-depth: "
            + ("yes" if results.get("queue_depth_option") else
               "no (its one side is today's one-at-a-time I/O, shown as depth 1)"), ""]
    machine = results["machine"]
    out += ["## Machine", "",
            f"- CPU: {machine['cpu_model']}, {machine['nproc']} cores "
            f"({machine['virtualization']})",
            f"- Memory: {machine['memory_bytes'] / GIB:.1f} GiB; {machine['os']}, kernel "
            f"{machine['kernel']}, io_uring_disabled={machine.get('io_uring_disabled')}",
            f"- {machine['fio']}; built with {' '.join(machine['compiler'])}; disktest "
            f"{machine['disktest_commit']}",
            f"- Load average at start {machine['load_average_start']}, at end "
            f"{machine.get('load_average_end')}"]
    for name, facts in results["locations"].items():
        extra = ", ".join(f"{key} {facts[key]}" for key in
                          ("device", "rotational", "logical_block_size", "scheduler",
                           "loop_dio", "loop_backing_file") if facts.get(key))
        out.append(f"- {name}: {facts['folder']} on {facts['fstype']} ({facts['source']}), {extra}")
    out += [f"- Cache: {results['cache']}", ""]

    cases = [case for case in results["cases"] if not case["failure"]]
    out += ["## fio's best depth and disktest at each depth", "",
            "| where | case | block | fio best | disktest GB/s by depth (x fio best; random: x fio "
            "at the same depth) | lowest depth >= 0.9x |", "|---|---|---|---|---|---|"]
    for case in cases:
        if case["group"] not in ("write", "verify", "random"):
            continue
        summary = case["summary"]
        best = summary["fio_best"]
        # Random reads keep their depth: each is held against fio at the same depth.
        share = "of_fio_same_depth" if case["group"] == "random" else "of_fio_best"
        depths = " / ".join(f"QD{entry['depth']} {entry['gb_s']:.3f} "
                            f"({entry.get(share, 0):.2f}x)" for entry in summary["disktest"])
        reaching = [entry["depth"] for entry in summary["disktest"]
                    if entry.get(share, 0) >= FIO_BEST_SHARE]
        out.append(f"| {case['location']} | {case['title']} | {_size(case['block'])} | "
                   f"QD{best['depth']} {best['gb_s']:.3f} GB/s | {depths} | "
                   f"{('QD' + str(min(reaching))) if reaching else 'none'} |")
    out.append("")

    rows = goals(cases)
    if rows:
        out += ["## Goals", "", "| goal | case | disktest depth | measured | |",
                "|---|---|---|---|---|"]
        for goal, where, depth, value, met in rows:
            unit = " MiB" if goal.startswith("memory") else "x"
            out.append(f"| {goal} | {where} | {depth} | {value:.2f}{unit} | "
                       f"{'met' if met else '**not met**'} |")
        out.append("")

    out += ["## Every side", "",
            "| where | case | block | side | GB/s median (min-max) | disktest's own clock | "
            "CPU s/GiB | max RSS MiB |", "|---|---|---|---|---|---|---|---|"]
    for case in results["cases"]:
        if case["failure"]:
            out.append(f"| {case['location']} | {case['title']} | {_size(case['block'])} | "
                       f"failed: {case['failure']} | | | | |")
            continue
        for side in case["sides"]:
            figures = side["summary"]
            own = figures.get("own_gb_s")
            out.append(f"| {case['location']} | {case['title']} | {_size(case['block'])} | "
                       f"{side['label']} | {figures['gb_s']:.3f} ({figures['min']:.3f}-"
                       f"{figures['max']:.3f}) | {f'{own:.3f}' if own else '-'} | "
                       f"{figures['cpu_s_per_gib']:.3f} | "
                       f"{figures['max_rss_bytes'] / MIB:.1f} |")
    out.append("")

    cached = [case for case in cases if case["group"] == "cached"]
    if cached:
        out += ["## Cached I/O: does queueing help?", "",
                "| case | psync GB/s | io_uring QD1 | io_uring QD16 | QD16 / psync | "
                "QD16 / QD1 |", "|---|---|---|---|---|---|"]
        for case in cached:
            by_label = {side["label"]: side["summary"]["gb_s"] for side in case["sides"]}
            psync, one = by_label["fio psync"], by_label["fio io_uring QD1"]
            deep = by_label["fio io_uring QD16"]
            out.append(f"| {case['title']} | {psync:.3f} | {one:.3f} | {deep:.3f} | "
                       f"{deep / psync:.2f} | {deep / one:.2f} |")
        out.append("")

    overheads = compare_overheads(results.get("compare"))
    if overheads:
        out += ["## The compare's share of a cached read (median of 5 repetitions)", "",
                "| variant | block | piece | GB/s | time over the block's read alone | "
                f"<= {COMPARE_SHARE:.0%} |", "|---|---|---|---|---|---|"]
        for variant, block, piece, gb_s, overhead in overheads:
            verdict = "met" if overhead <= COMPARE_SHARE else "**not met**"
            out.append(f"| {variant} | {_size(block)} | {_size(piece)} | {gb_s:.2f} | "
                       f"{overhead:+.1%} | {verdict if 'Compare' in variant else '-'} |")
        out.append("")

    notes = sorted({f"{case['title']}: {note}" for case in results["cases"]
                    for note in case["notes"]})
    out += ["## Notes", ""] + [f"- {note}" for note in notes]
    out += [f"- skipped: {text}" for text in results["skipped"]]
    return "\n".join(out) + "\n"


def write(results, results_dir):
    os.makedirs(results_dir, exist_ok=True)
    for case in results["cases"]:
        if not case["failure"]:
            summarise_case(case)
    with open(os.path.join(results_dir, "results.json"), "w", encoding="utf-8") as out:
        json.dump(results, out, indent=1)
    with open(os.path.join(results_dir, "results.md"), "w", encoding="utf-8") as out:
        out.write(_markdown(results))
