#!/usr/bin/env python3
"""Prints the summary table of ./bench.sh from the programs' JSON results.

Times are processor time per iteration, or wall time for rows whose name
says real_time (the multi-threaded ones) or manual_time (timed by the
benchmark itself: the network rows).

Rows whose benchmarks report a state check (the counters "resting",
"inside" and "through" of the physics rows, and "pairs" when given) get a
last column with both sides' checks, ours first, so that a fast but wrong
result shows.

Usage: bench_table.py TABLE RESULT.json...  (medians of the repetitions)"""
import json
import sys


CHECK_COUNTERS = ("resting", "inside", "through")


def medians(paths, checks):
    out = {}
    for p in paths:
        try:
            data = json.load(open(p))
        except (OSError, ValueError):
            continue
        for b in data.get("benchmarks", []):
            name = b.get("run_name", b["name"])
            if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
                continue
            scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[b.get("time_unit", "ns")]
            # Processor time for one-thread rows (steadier on a shared
            # machine); wall time for the rows that ask for it.
            t = (b["real_time"] if "real_time" in name or "manual_time" in name else b["cpu_time"]) * scale
            if b.get("run_type") == "aggregate" or name not in out:
                out[name] = t
                if all(c in b for c in CHECK_COUNTERS):
                    checks[name] = "/".join("%d" % round(b[c]) for c in CHECK_COUNTERS)
                    if "pairs" in b:
                        checks[name] += " %d pairs" % round(b["pairs"])
    return out


def fmt_time(ns):
    if ns is None:
        return "-"
    if ns >= 1e6:
        return "%.2f ms" % (ns / 1e6)
    if ns >= 1e3:
        return "%.2f us" % (ns / 1e3)
    return "%.1f ns" % ns


def main():
    table, results = sys.argv[1], sys.argv[2:]
    checks = {}
    m = medians(results, checks)
    rows = []
    missing = []
    for line in open(table):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        parts = [p.strip() for p in line.split("|")]
        label, ours = parts[0], parts[1]
        peers = [p.strip() for p in parts[2].split(",") if p.strip()] if len(parts) > 2 else []
        t = m.get(ours)
        if t is None or any(p not in m for p in peers):
            missing.append(label)
        best, best_name = None, "-"
        for p in peers:
            if p in m and (best is None or m[p] < best):
                best, best_name = m[p], p
        ratio = "%.2f" % (best / t) if (best is not None and t) else "-"
        check = ""
        if ours in checks or best_name in checks:
            check = "%s vs %s" % (checks.get(ours, "-"), checks.get(best_name, "-"))
        rows.append((label, fmt_time(t), "%s (%s)" % (fmt_time(best), best_name) if best else "-", ratio, check))
    head = ("row", "ours", "best peer", "ratio", "check")
    w = [max(len(r[i]) for r in rows + [head]) for i in range(5)]
    line = "%-*s  %*s  %-*s  %*s  %s"
    print(line % (w[0], head[0], w[1], head[1], w[2], head[2], w[3], head[3], head[4] if checks else ""))
    for r in rows:
        print((line % (w[0], r[0], w[1], r[1], w[2], r[2], w[3], r[3], r[4])).rstrip())
    print("(ratio = best peer's median time / ours; above 1 means we are faster)")
    if checks:
        print("(check = bodies resting/inside/through the floor at the end and body pairs found, ours vs the peer's)")
    if missing:
        print("(%d rows miss a figure, ours or a peer's: %s)" % (len(missing), "; ".join(missing)))


main()
