#!/usr/bin/env python3
"""The lit picture of the sample level as a -shot run draws it.

Usage: bench/picture_bench.py BUILD_DIR OUT.json [--reps=N] [--cpus=LIST]

The program starts the sample level headless under -fixedstep and draws
its frame 700 (the yard from the player's start after the fade-in: the sun
and its cascade shadows, the point lights, SSAO, bloom, the colour table,
the tone map and the HUD) in software into a -shot PNG at 1920 x 1080 and
1280 x 720 on 1 and 7 rasteriser workers (QUILLFEN_RASTER_WORKERS), N runs
each (default 3, BENCH_PICTURE_REPS) within the row's budget of seconds
(BENCH_PICTURE_SECONDS, default 60: a further run starts while the row's
runs so far, at their mean time, leave room for it; every row runs once).
The rasteriser's times by pixel program (QUILLFEN_RASTER_TIMES=1) give the
passes; the frame's work (-frametimes)
gives the row. With workers the rows also give the queue's fills (their
wall time) and their pieces' time summed over the threads, by the clock
and on a core: pieces / workers against the fills shows the waits between
and at the ends of the fills, the clock against the core the time the
workers stood waiting for a core on a busy machine. Every configuration
of a size must write the same PNG bytes.
OUT.json holds the medians as the benchmark programs' JSON does, for
bench/table.txt's rows Bench_SamplePicture/W/H/WORKERS/real_time.
"""
import hashlib
import json
import os
import re
import statistics
import sys
import tempfile

import sample_play

SIZES = [(1920, 1080), (1280, 720)]
WORKERS = [1, 7]
FRAME = 700

# The passes by the pixel programs that draw them (the rasteriser's
# numbers); 0x100 is the depth-only draws (the shadow maps' and the depth
# pre-pass), 0x101 the compute dispatches.
PASSES = [
    ("gbuffer", [0x21, 0x6C]),
    ("shadows", [0x100, 0x78]),
    ("sun", [0x28, 0x29]),
    ("points", [0x25, 0x26, 0x27, 0x2D]),
    ("ssao", [0xA4]),
    ("sky+fog", [0xA1, 0xA3]),
    ("copies", [0xF0]),
    ("bloom", [0xDD, 0xDE, 0xDF, 0xE0, 0xE1]),
    ("colour", [0x9F]),
    ("tonemap", list(range(0xD1, 0xDA))),
    ("aa+out", [0x02, 0x03, 0x04, 0x05]),
    ("hud", [0x07, 0x08, 0x09, 0x0B, 0x0C]),
]


def run(exe, root, work, w, h, workers, cpus, name):
    times = os.path.join(work, name + ".frames")
    png = os.path.join(work, name + ".png")
    out = sample_play.play(exe, root, work, "picture-bench-" + name,
                           ["-novid", "-fixedstep", "-frames=%d" % FRAME, "-winsize=%d,%d" % (w, h),
                            "-exec=" + sample_play.start_script(work), "-frametimes=" + times, "-shot=" + png],
                           env={"QUILLFEN_RASTER_WORKERS": str(workers), "QUILLFEN_RASTER_TIMES": "1"}, cpus=cpus)
    programs = {}
    for m in re.finditer(r"^Render: raster program 0x([0-9a-f]+): (\d+) draws, ([0-9.]+) ms", out, re.M):
        programs[int(m.group(1), 16)] = (int(m.group(2)), float(m.group(3)))
    # The queue's fills: their wall time, and their pieces' time on the
    # threads by the clock and on a core (the rest waited for a core).
    queue = (0.0, 0.0, 0.0)
    m = re.search(r"^Render: raster queue: \d+ fills of \d+ pieces, ([0-9.]+) ms; pieces ([0-9.]+) ms, ([0-9.]+) ms on a core",
                  out, re.M)
    if m:
        queue = (float(m.group(1)), float(m.group(2)), float(m.group(3)))
    frame = 0.0
    with open(times) as f:
        lines = [l.split() for l in f if l.strip()]
    if lines:
        frame = float(lines[-1][1])
    with open(png, "rb") as f:
        digest = hashlib.md5(f.read()).hexdigest()
    os.remove(png)
    return {"frame": frame, "programs": programs, "digest": digest, "queue": queue}


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    build, out_json = sys.argv[1], sys.argv[2]
    reps = int(os.environ.get("BENCH_PICTURE_REPS", "3"))
    budget = float(os.environ.get("BENCH_PICTURE_SECONDS", "60"))
    cpus = os.environ.get("BENCH_FRAME_CPUS", "1-8")
    for a in sys.argv[3:]:
        if a.startswith("--reps="):
            reps = int(a.split("=", 1)[1])
        elif a.startswith("--cpus="):
            cpus = a.split("=", 1)[1]
    exe = os.path.join(build, "bin", "quillfen")
    gen = os.path.join(build, "bin", "orvex_sample_data")
    results = {}
    with tempfile.TemporaryDirectory() as work:
        root = os.path.join(work, "game")
        sample_play.make_root(gen, root)
        for w, h in SIZES:
            for n in WORKERS:
                results[(w, h, n)], _ = sample_play.repeat_within(
                    reps, budget, lambda r: run(exe, root, work, w, h, n, cpus, "p%d_%d_%d_%d" % (w, h, n, r)))
    named = {p for _, ps in PASSES for p in ps}
    print("The sample's lit picture, frame %d of a -shot run (at most %d runs a row within %.0f s, cores %s): the "
          "frame's work and the rasteriser's ms by pass (medians)" % (FRAME, reps, budget, cpus))
    head = ["size", "workers", "runs", "frame", "raster"] + [p for p, _ in PASSES] + ["other", "png"]
    # With workers: the queue's fills, their pieces' time summed over the
    # threads, and the part of it spent on a core.
    head += ["fills", "pieces", "on-core"]
    print(" ".join("%-10s" % x for x in head))
    benchmarks = []
    ok = True
    for w, h in SIZES:
        digests = {r["digest"] for n in WORKERS for r in results[(w, h, n)]}
        same = "same" if len(digests) == 1 else "DIFFERS"
        ok = ok and same == "same"
        for n in WORKERS:
            runs = results[(w, h, n)]
            frame = statistics.median(r["frame"] for r in runs)
            raster = statistics.median(sum(t for _, t in r["programs"].values()) for r in runs)
            cols = []
            for _, ps in PASSES:
                cols.append(statistics.median(sum(r["programs"].get(p, (0, 0.0))[1] for p in ps) for r in runs))
            other = statistics.median(sum(t for p, (_, t) in r["programs"].items() if p not in named) for r in runs)
            queue = [statistics.median(r["queue"][k] for r in runs) for k in range(3)]
            print(" ".join("%-10s" % x for x in ["%dx%d" % (w, h), n, len(runs), "%.1f" % frame, "%.1f" % raster] +
                           ["%.1f" % c for c in cols] + ["%.1f" % other, same] + ["%.1f" % q for q in queue]))
            benchmarks.append({"name": "Bench_SamplePicture/%d/%d/%d/real_time" % (w, h, n),
                               "run_name": "Bench_SamplePicture/%d/%d/%d/real_time" % (w, h, n),
                               "run_type": "aggregate", "aggregate_name": "median", "real_time": frame,
                               "cpu_time": frame, "time_unit": "ms", "raster_ms": raster})
        # The busiest programs of the size's 7-worker row, for a profile's eye.
        last = results[(w, h, WORKERS[-1])][0]["programs"]
        top = sorted(last.items(), key=lambda kv: -kv[1][1])[:12]
        print("  programs of %dx%d, %d workers: %s" % (w, h, WORKERS[-1], ", ".join(
            "0x%02x %.1f ms (%d)" % (p, t, d) for p, (d, t) in top)))
    with open(out_json, "w") as f:
        json.dump({"benchmarks": benchmarks}, f, indent=1)
    print("PNG bytes: %s" % ("the same at every worker count" if ok else "DIFFER between worker counts"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
