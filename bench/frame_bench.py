#!/usr/bin/env python3
"""Played frames of the sample level and of its battle variant as whole frames.

Usage: bench/frame_bench.py BUILD_DIR [--frames=N] [--seconds=S] [--cpus=LIST]

For the sample level and the battle at 32, 64, 128 and 256 soldiers (the sample
data generator's --soldiers=N) it runs the program headless under
-fixedstep with 7 workers, 3 workers and every job inline (-workers=N), and
times every frame from the first played one (-frametimes=FILE). Each row:
wall per played frame (median, 95th percentile, worst), CPU of all threads
over the whole run (user and system apart, start-up included) per played
frame, context switches (voluntary and involuntary) per played frame, the
task system's counters per played frame, the main thread's time a played
frame in the frame's stages (physics, entities, AI, animation, occlusion,
render submission: the run summary's "Stage times:" line), and whether the configuration
ended in the state of the inline run (every Character's place, health and
life at the end). The player is kept alive (Corvane.Test.KeepAlive every
frame: full health and damage ignored, as after a revive) so that each row
plays its frames of the fight, not the death page after the player's death. The goals of the
table are checked at the end.

Every row of a level plays the same frames, so that their end states
compare: at most N (default 3000, BENCH_FRAMES), fewer where a row would
not fit in its budget of S seconds (default 30, BENCH_FRAME_SECONDS). A short
run of the level on 7 workers first (PROBE_FRAMES played frames; the most
workers are the slowest on a loaded machine) gives its start-up and its cost
a played frame; a row plays as many frames as the budget leaves
room for after the start-up, at least PROBE_FRAMES.
"""
import os
import re
import resource
import sys
import tempfile
import time

import sample_play

# The sample player's Character, in every variant of the level.
PLAYER = 6002
LEVELS = [("sample", 0), ("battle 32", 32), ("battle 64", 64), ("battle 128", 128), ("battle 256", 256)]
WORKERS = [7, 3, 0]
# The played frames of the run that sizes a level's rows.
PROBE_FRAMES = 300


def percentile(values, p):
    ordered = sorted(values)
    if not ordered:
        return 0.0
    rank = max(1, -(-len(ordered) * p // 100))  # nearest rank
    return ordered[int(rank) - 1]


def run(exe, root, frames, workers, cpus, work, name):
    script = os.path.join(work, name + ".txt")
    with open(script, "w") as f:
        f.write("\\\\ start-up waits\n" * 400)
        f.write("Core.StartGame Sample\\Sample\n")
        f.write(("Corvane.Test.KeepAlive %d\n" % PLAYER) * (frames + 150))
        f.write("Corvane.Test.ListCharacters\n")
        f.write("Core.OnQuitApplicationConfirmed\n")
    times = os.path.join(work, name + ".frames")
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    out = sample_play.play(exe, root, work, "frame-bench-" + name,
                           ["-novid", "-fixedstep", "-workers=%d" % workers, "-frametimes=" + times,
                            "-frames=%d" % (frames + 1200), "-exec=" + script], cpus=cpus)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    played = []
    with open(times) as f:
        for line in f:
            parts = line.split()
            if len(parts) == 2 and parts[0] == "1":
                played.append(float(parts[1]))
    played = played[:frames]
    n = max(1, len(played))
    state = sorted(l for l in out.splitlines() if l.startswith("Corvane.Test.ListCharacters: character"))
    tasks = re.search(r"Task system: (\d+) jobs, (\d+) entries posted, (\d+) run by workers, (\d+) taken back, "
                      r"(\d+) wake-ups, (\d+) sleeps", out)
    t = [int(x) for x in tasks.groups()] if tasks else [0] * 6
    stages = re.search(r"Stage times: physics ([0-9.]+), entities ([0-9.]+), AI ([0-9.]+), animation "
                       r"([0-9.]+), occlusion ([0-9.]+), render submission ([0-9.]+) ms", out)
    st = [float(x) for x in stages.groups()] if stages else [0.0] * 6
    return {
        "frames": len(played), "work": sum(played) / 1000.0,
        "median": percentile(played, 50), "p95": percentile(played, 95), "worst": max(played) if played else 0.0,
        "user": (after.ru_utime - before.ru_utime) * 1000.0 / n,
        "sys": (after.ru_stime - before.ru_stime) * 1000.0 / n,
        "vcsw": (after.ru_nvcsw - before.ru_nvcsw) / n,
        "ivcsw": (after.ru_nivcsw - before.ru_nivcsw) / n,
        "sys_share": (after.ru_stime - before.ru_stime) / max(1e-9, (after.ru_utime - before.ru_utime) +
                                                              (after.ru_stime - before.ru_stime)),
        "jobs": t[0] / n, "posted": t[1] / n, "run": t[2] / n, "back": t[3] / n, "wakeups": t[4] / n,
        "sleeps": t[5] / n, "stages": st, "state": state,
    }


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    build = sys.argv[1]
    frames = int(os.environ.get("BENCH_FRAMES", "3000"))
    budget = float(os.environ.get("BENCH_FRAME_SECONDS", "30"))
    # 7 workers and the main thread: a core each (-workers=N plays a machine
    # of N + 1 processors).
    cpus = os.environ.get("BENCH_FRAME_CPUS", "1-8")
    for a in sys.argv[2:]:
        if a.startswith("--frames="):
            frames = int(a.split("=", 1)[1])
        elif a.startswith("--seconds="):
            budget = float(a.split("=", 1)[1])
        elif a.startswith("--cpus="):
            cpus = a.split("=", 1)[1]
    exe = os.path.join(build, "bin", "quillfen")
    gen = os.path.join(build, "bin", "orvex_sample_data")
    results = {}
    with tempfile.TemporaryDirectory() as work:
        for label, soldiers in LEVELS:
            name = label.replace(" ", "_")
            root = os.path.join(work, name)
            sample_play.make_root(gen, root, ["--soldiers=%d" % soldiers] if soldiers else [])
            played = frames
            if frames > PROBE_FRAMES:
                start = time.monotonic()
                probe = run(exe, root, PROBE_FRAMES, WORKERS[0], cpus, work, name + "_probe")
                wall = time.monotonic() - start
                each = probe["work"] / max(1, probe["frames"])
                fit = int((budget - max(0.0, wall - probe["work"])) / max(each, 1e-6))
                played = max(PROBE_FRAMES, min(frames, fit))
                if played < frames:
                    print("%s: %d played frames a row (a %d-frame run on %d workers: %.1f s of start-up, %.2f ms a "
                          "played frame)" % (label, played, PROBE_FRAMES, WORKERS[0], wall - probe["work"],
                                             1000.0 * each), flush=True)
            for w in WORKERS:
                results[(label, w)] = run(exe, root, played, w, cpus, work, "%s_%d" % (name, w))
    print("Played frames (at most %d a row, fewer where a row would take over %.0f s; -fixedstep, cores %s); wall "
          "ms a frame from the first played one; CPU ms and context switches a played frame over the whole run "
          "(start-up included); task counters a played frame; "
          "the main thread's ms a played frame in the physics, entity, AI, animation and occlusion stages and the "
          "render submission" % (frames, budget, cpus))
    header = ("level", "workers", "frames", "median", "p95", "worst", "user", "sys", "sys%", "vcsw", "ivcsw",
              "jobs", "posted", "run", "back", "wakes", "sleeps", "phys", "ent", "ai", "anim", "occl", "rend", "state")
    print("%-11s %7s %6s %7s %7s %7s %7s %7s %5s %6s %6s %6s %6s %6s %6s %6s %6s %6s %6s %6s %6s %6s %6s %s" % header)
    ok = True
    for label, _ in LEVELS:
        reference = results[(label, 0)]["state"]
        for w in WORKERS:
            r = results[(label, w)]
            same = "same" if r["state"] == reference and reference else "DIFFERS"
            if same != "same":
                ok = False
            print(("%-11s %7s %6d %7.3f %7.3f %7.3f %7.3f %7.3f %5.1f %6.1f %6.1f %6.1f %6.1f %6.1f %6.1f %6.1f %6.1f"
                   + " %6.3f" * 6 + " %s") % ((
                       label, "inline" if w == 0 else str(w), r["frames"], r["median"], r["p95"], r["worst"], r["user"],
                       r["sys"], 100.0 * r["sys_share"], r["vcsw"], r["ivcsw"], r["jobs"], r["posted"], r["run"],
                       r["back"], r["wakeups"], r["sleeps"]) + tuple(r["stages"]) + (same,)))
    print()
    b64 = {w: results[("battle 64", w)]["median"] for w in WORKERS}
    print("Goal: battle 64 within 4 ms on 7 workers: %s (%.3f ms)" % ("met" if b64[7] <= 4.0 else "missed", b64[7]))
    print("Goal: battle 64 within 8 ms inline: %s (%.3f ms)" % ("met" if b64[0] <= 8.0 else "missed", b64[0]))
    b256 = results[("battle 256", 7)]["median"]
    print("Goal: battle 256 within 12 ms on 7 workers: %s (%.3f ms)" % ("met" if b256 <= 12.0 else "missed", b256))
    for label in ("battle 128", "battle 256"):
        inline, seven = results[(label, 0)]["median"], results[(label, 7)]["median"]
        gain = inline / max(1e-9, seven)
        print("Goal: %s 1.5x faster on 7 workers than inline: %s (%.2fx)" % (label, "met" if gain >= 1.5 else "missed",
                                                                            gain))
    slower = [l for l, _ in LEVELS if results[(l, 7)]["median"] > results[(l, 3)]["median"] * 1.05 or
              results[(l, 3)]["median"] > results[(l, 0)]["median"] * 1.05]
    print("Goal: no configuration slower with more workers (5%% margin): %s" %
          ("met" if not slower else "missed on " + ", ".join(slower)))
    worst_sys = max(r["sys_share"] for r in results.values())
    print("Goal: system time under 5%% of CPU: %s (worst %.1f%%)" % ("met" if worst_sys < 0.05 else "missed",
                                                                   100.0 * worst_sys))
    print("End states: %s" % ("every configuration of a level ends in one state" if ok else "DIFFER"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
