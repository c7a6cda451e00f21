#!/usr/bin/env bash
# Checks of the benchmark programs' main (two small programs given as $1 and
# $2) and of the table script ($3): a benchmark's repetitions as its budget
# and the most allowed give them, numbered across the passes, with the
# median of their times an iteration; one repetition alone when the budget
# is spent; a templated benchmark's name picked out alone for its further
# pass; and the table's figures from both kinds of output, a row without
# its figure named.
set -u
checksum="$1"
hashes="$2"
table="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail=0

# runs a program: budget, most repetitions, json, then the program's flags
bench() {
  local budget="$1" most="$2" out="$3"
  shift 3
  BENCH_SECONDS="$budget" BENCH_REPS="$most" "$@" --benchmark_min_time=0.01 --benchmark_out="$out" \
    --benchmark_out_format=json >"$out.txt" 2>&1 || { echo "FAIL: $* exited $?"; cat "$out.txt"; fail=1; }
}

# expects: json, repetitions each benchmark, the benchmarks' names (a|b)
check() {
  python3 - "$@" <<'P' || fail=1
import json, re, statistics, sys
path, reps, names = sys.argv[1], int(sys.argv[2]), sys.argv[3].split("|")
data = json.load(open(path))["benchmarks"]
bad = []
for name in names:
    runs = [b for b in data if b["run_name"] == name and b["run_type"] == "iteration"]
    aggs = {b["aggregate_name"]: b for b in data if b["run_name"] == name and b["run_type"] == "aggregate"}
    if len(runs) != reps:
        bad.append("%s: %d repetitions, not %d" % (name, len(runs), reps))
        continue
    if [r["repetition_index"] for r in runs] != list(range(reps)) or {r["repetitions"] for r in runs} != {reps}:
        bad.append("%s: repetitions numbered %s" % (name, [(r["repetition_index"], r["repetitions"]) for r in runs]))
    if reps == 1:
        if aggs:
            bad.append("%s: aggregates of one repetition" % name)
        continue
    median = aggs.get("median")
    want = statistics.median(r["real_time"] for r in runs)
    if not median or abs(median["real_time"] - want) > 1e-6 * want:
        bad.append("%s: median %s, the repetitions' %s" % (name, median and median["real_time"], want))
    elif median["name"] != name + "_median" or median["repetitions"] != reps:
        bad.append("%s: median named %s over %s" % (name, median["name"], median["repetitions"]))
for line in bad:
    print("FAIL: %s: %s" % (path, line))
sys.exit(1 if bad else 0)
P
}

# Room for every repetition: exactly the most allowed.
bench 1000 3 "$work/room.json" "$checksum"
check "$work/room.json" 3 "BM_CheckpointByteHash|BM_ZlibCrc32"
# No room: one repetition each, the first pass's.
bench 0 5 "$work/none.json" "$checksum"
check "$work/none.json" 1 "BM_CheckpointByteHash|BM_ZlibCrc32"
# A name with < > and / in it must match itself alone in the further pass
# (its neighbours of other sizes and kinds stay at the first pass's one).
bench 1000 4 "$work/one.json" "$hashes" '--benchmark_filter=^BM_Std_Fill<StdMap>/1000/'
check "$work/one.json" 4 "BM_Std_Fill<StdMap>/1000/0|BM_Std_Fill<StdMap>/1000/1"
# (By the names: an iteration count or a time may read 1000000 too.)
if grep -q '"name": *"[^"]*/1000000/' "$work/one.json"; then echo "FAIL: the filter let other sizes in"; fail=1; fi

# The table: figures from aggregates and from a lone repetition; a row whose
# benchmark ran nowhere is named as missing its figure.
cat >"$work/table.txt" <<'T'
# label | ours | peers
Hash, room | BM_CheckpointByteHash | BM_ZlibCrc32
Hash, one pass | BM_ZlibCrc32 |
Nowhere | BM_NoSuchBenchmark | BM_ZlibCrc32
T
python3 "$table" "$work/table.txt" "$work/room.json" >"$work/table.out" 2>&1 || {
  echo "FAIL: the table script exited $?"
  fail=1
}
if ! grep -Eq '^Hash, room +[0-9.]+ [num]s +[0-9.]+ [num]s \(BM_ZlibCrc32\) +[0-9.]+' "$work/table.out"; then
  echo "FAIL: the row with a peer has no figures:"
  cat "$work/table.out"
  fail=1
fi
if ! grep -q "(1 rows miss a figure, ours or a peer's: Nowhere)" "$work/table.out"; then
  echo "FAIL: the row without a figure is not named:"
  cat "$work/table.out"
  fail=1
fi
python3 "$table" "$work/table.txt" "$work/none.json" >"$work/table1.out" 2>&1
if ! grep -Eq '^Hash, one pass +[0-9.]+ [num]s' "$work/table1.out"; then
  echo "FAIL: a lone repetition gives no figure:"
  cat "$work/table1.out"
  fail=1
fi
exit "$fail"
