#!/usr/bin/env python3
"""A played frame of the sample level in a window, through OpenGL and by the
software rasteriser, side by side.

Usage: bench/window_frame_bench.py BUILD_DIR OUT.json [--reps=N] [--cpus=LIST] [--frames=N]

The program plays the sample level in a window at 640 x 360 on an X server
of its own (xvfb-run, Mesa's llvmpipe as the GL driver), its frames drawn
once through OpenGL (-gpu=gl, llvmpipe on 7 threads) and once by the
software rasteriser on 7 workers (-gpu=software, QUILLFEN_RASTER_WORKERS=7),
N runs each (default 3, BENCH_WINDOW_REPS), the two devices taking turns. A
row is the median of the played frames' work (-frametimes) past the first
ones (programs are compiled and textures uploaded as they are first used); a
further turn starts while each row's budget of seconds (BENCH_WINDOW_SECONDS,
default 60) has room for another run at its runs' mean time, and every row
runs once at least. The run's render submission a played frame
(its stage times) and, for GL, the card's time by pass (its pixel program,
from timer queries) are printed beside it. Both runs end in a -shot PNG of
the same frame: the GL runs' bytes must be the same run to run. Without
xvfb-run (or without GL under it) the rows are skipped, saying why.
OUT.json holds the medians as the benchmark programs' JSON does, for
bench/table.txt's rows Bench_WindowFrame/640/360/gl/real_time (ours) and
Bench_WindowFrame/640/360/software/7/real_time (its peer).
"""
import hashlib
import json
import os
import re
import shutil
import statistics
import sys
import tempfile
import time

import sample_play

WIDTH, HEIGHT = 640, 360
RASTER_WORKERS = 7
# The level's first played frames compile programs and upload textures.
SKIP_PLAYED = 20


def run(exe, root, work, device, frames, cpus, name):
    times = os.path.join(work, name + ".frames")
    png = os.path.join(work, name + ".png")
    env = {"QUILLFEN_RASTER_WORKERS": str(RASTER_WORKERS), "SDL_AUDIODRIVER": "dummy", "LIBGL_ALWAYS_SOFTWARE": "1",
           "GALLIUM_DRIVER": "llvmpipe",
           # The card's rasteriser threads as many as the software
           # rasteriser's workers (llvmpipe takes one a processor of the
           # machine, not of the cores the run is given).
           "LP_NUM_THREADS": str(RASTER_WORKERS)}
    out = sample_play.play(exe, root, work, "window-bench-" + name,
                           ["-window", "-winsize=%d,%d" % (WIDTH, HEIGHT), "-gpu=" + device, "-novid", "-fixedstep",
                            "-frames=%d" % frames, "-exec=" + sample_play.start_script(work), "-frametimes=" + times,
                            "-shot=" + png],
                           env=env, cpus=cpus, wrap=["xvfb-run", "-a", "-s", "-screen 0 1024x768x24"])
    result = {"out": out, "frame": None, "submission": None, "card": {}, "digest": None, "gl": None}
    m = re.search(r"^quillfen: -gpu=gl: (.*)$", out, re.M)
    if m:
        result["gl"] = m.group(1)
    m = re.search(r"render submission ([0-9.]+) ms", out)
    if m:
        result["submission"] = float(m.group(1))
    for m in re.finditer(r"^quillfen: GL: card time, pixel program 0x([0-9a-f]+): (\d+) draws, ([0-9.]+) ms", out,
                         re.M):
        result["card"][int(m.group(1), 16)] = (int(m.group(2)), float(m.group(3)))
    m = re.search(r"^quillfen: GL: the card's time [0-9.]+ ms over (\d+) frames shown", out, re.M)
    result["shown"] = int(m.group(1)) if m else 0
    if os.path.exists(times):
        with open(times) as f:
            played = [float(l.split()[1]) for l in f if l.strip() and l.split()[0] == "1"]
        played = played[SKIP_PLAYED:]
        if played:
            result["frame"] = statistics.median(played)
            result["played"] = len(played)
    if os.path.exists(png):
        with open(png, "rb") as f:
            result["digest"] = hashlib.md5(f.read()).hexdigest()
        os.remove(png)
    return result


def write(out_json, benchmarks):
    with open(out_json, "w") as f:
        json.dump({"benchmarks": benchmarks}, f, indent=1)


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    build, out_json = sys.argv[1], sys.argv[2]
    reps = int(os.environ.get("BENCH_WINDOW_REPS", "3"))
    cpus = os.environ.get("BENCH_FRAME_CPUS", "1-8")
    frames = 600
    for a in sys.argv[3:]:
        if a.startswith("--reps="):
            reps = int(a.split("=", 1)[1])
        elif a.startswith("--cpus="):
            cpus = a.split("=", 1)[1]
        elif a.startswith("--frames="):
            frames = int(a.split("=", 1)[1])
    if not shutil.which("xvfb-run"):
        print("The window's frame: skipped, xvfb-run is not installed (no X server can be had)")
        write(out_json, [])
        return 0
    exe = os.path.join(build, "bin", "quillfen")
    gen = os.path.join(build, "bin", "orvex_sample_data")
    load = os.getloadavg()[0]
    results = {"gl": [], "software": []}
    with tempfile.TemporaryDirectory() as work:
        root = os.path.join(work, "game")
        sample_play.make_root(gen, root)
        # The two devices take turns, so that the machine's load falls on both;
        # a device's row runs again while its budget has room for another run.
        budget = float(os.environ.get("BENCH_WINDOW_SECONDS", "60"))
        spent = {"gl": 0.0, "software": 0.0}
        for r in range(max(1, reps)):
            if r > 0 and any(spent[d] + spent[d] / r > budget for d in spent):
                print("The window's frame: %d of %d runs a device within %.0f s a device" % (r, reps, budget))
                break
            for device in ("gl", "software"):
                start = time.monotonic()
                results[device].append(run(exe, root, work, device, frames, cpus, "%s%d" % (device, r)))
                spent[device] += time.monotonic() - start
    first = results["gl"][0]
    if "has no desktop window" in first["out"] or first["frame"] is None:
        print("The window's frame: skipped, the window could not be opened here:")
        print("\n".join("  " + l for l in first["out"].splitlines() if "quillfen:" in l)[:2000])
        write(out_json, [])
        return 0
    if not first["gl"] or "frames drawn by the software rasteriser" in first["gl"]:
        print("The window's frame: skipped, no GL under the X server (%s)" % (first["gl"] or "no -gpu=gl line"))
        write(out_json, [])
        return 0
    print("The sample level's played frame in a %d x %d window (%d runs a device, frames %d, cores %s, load %.1f "
          "at the start, %.1f at the end): medians" % (WIDTH, HEIGHT, len(results["gl"]), frames, cpus, load,
                                               os.getloadavg()[0]))
    benchmarks = []
    rows = {}
    for device in ("gl", "software"):
        runs = [r for r in results[device] if r["frame"] is not None]
        if not runs:
            print("  %s: no played frames" % device)
            continue
        frame = statistics.median(r["frame"] for r in runs)
        subs = [r["submission"] for r in runs if r["submission"] is not None]
        rows[device] = frame
        label = "OpenGL (%s)" % first["gl"] if device == "gl" else "software rasteriser, %d workers" % RASTER_WORKERS
        print("  %-60s frame %8.2f ms (runs %s), render submission %s ms, played frames timed %d" % (
            label, frame, " ".join("%.1f" % r["frame"] for r in runs),
            "%.2f" % statistics.median(subs) if subs else "-", runs[0].get("played", 0)))
        name = ("Bench_WindowFrame/%d/%d/gl/real_time" % (WIDTH, HEIGHT) if device == "gl" else
                "Bench_WindowFrame/%d/%d/software/%d/real_time" % (WIDTH, HEIGHT, RASTER_WORKERS))
        benchmarks.append({"name": name, "run_name": name, "run_type": "aggregate", "aggregate_name": "median",
                           "real_time": frame, "cpu_time": frame, "time_unit": "ms"})
    if "gl" in rows and "software" in rows:
        print("  the rasteriser's frame over GL's: %.2f" % (rows["software"] / rows["gl"]))
    # The card's time a frame shown by pass (pixel program), the first run's.
    card = first["card"]
    shown = first["shown"] or 1
    top = sorted(card.items(), key=lambda kv: -kv[1][1])[:12]
    if top:
        print("  the card's time a frame shown by pass (pixel program, 0x100 depth alone): " + ", ".join(
            "0x%02x %.2f ms" % (p, t / shown) for p, (_, t) in top))
    digests = {r["digest"] for r in results["gl"] if r["digest"]}
    same = len(digests) == 1
    print("  GL PNG bytes: %s" % ("the same in every run" if same else "DIFFER between runs"))
    write(out_json, benchmarks)
    return 0 if same else 1


if __name__ == "__main__":
    sys.exit(main())
