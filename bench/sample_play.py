"""What the benchmark scripts share: a sample game root written by the
sample-data generator, and one run of the program on it (its environment,
the core list and an optional wrapper such as xvfb-run)."""
import os
import subprocess
import time


def make_root(gen, root, extra=()):
    """Writes the sample game into root (its bin and user folders made)."""
    os.makedirs(os.path.join(root, "bin"))
    os.makedirs(os.path.join(root, "user"))
    subprocess.run([gen] + list(extra) + [root], check=True, stdout=subprocess.DEVNULL)


def start_script(work):
    """The -exec script that waits out start-up and starts the sample level."""
    script = os.path.join(work, "start.txt")
    if not os.path.exists(script):
        with open(script, "w") as f:
            f.write("\\\\ start-up waits\n" * 400)
            f.write("Core.StartGame Sample\\Sample\n")
    return script


def play(exe, root, work, instance, args, env=None, cpus=None, wrap=()):
    """Runs exe with args on root (pinned to cpus when given, inside wrap);
    answers its merged output."""
    full = dict(os.environ)
    full.update({"QUILLFEN_GAME_ROOT": root, "QUILLFEN_USER_ROOT": os.path.join(root, "user"),
                 "QUILLFEN_INSTANCE": "%s-%d" % (instance, os.getpid()),
                 "XDG_RUNTIME_DIR": os.path.join(work, "run")})
    full.update(env or {})
    os.makedirs(full["XDG_RUNTIME_DIR"], exist_ok=True)
    cmd = list(wrap) + [exe] + list(args)
    if cpus:
        cmd = ["taskset", "-c", cpus] + cmd
    return subprocess.run(cmd, env=full, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                          errors="replace").stdout


def repeat_within(most, budget, run_once):
    """Calls run_once(i) for i = 0, 1, ... at most `most` times, the first
    always; a further call starts only while the calls so far, at their mean
    wall time, leave room for it within `budget` seconds. Answers the calls'
    results and the seconds they took."""
    results = []
    start = time.monotonic()
    while len(results) < max(1, most):
        spent = time.monotonic() - start
        if results and spent + spent / len(results) > budget:
            break
        results.append(run_once(len(results)))
    return results, time.monotonic() - start
