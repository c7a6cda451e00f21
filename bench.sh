#!/usr/bin/env bash
# Builds the benchmarks in release mode (with the public structures they
# compare against) and runs them all, or those whose program name matches
# $1, pinned to a few cores; then prints one table of medians: row, ours,
# best peer, ratio (peer time / ours).
# BENCH_CPUS picks the cores of the benchmark programs (default 1-7).
# Every row's repetitions are capped by wall time, at least one always:
#   BENCH_SECONDS         a benchmark's budget in a benchmark program (default
#                         3 s, its set-up and the iteration-count probing
#                         included), at most BENCH_REPS repetitions (default 5);
#                         BENCH_MIN_TIME is a repetition's least time (0.1 s)
#   BENCH_PICTURE_SECONDS a row of bench/picture_bench.py (default 60 s), at
#                         most BENCH_PICTURE_REPS runs (default 3)
#   BENCH_WINDOW_SECONDS  a row of bench/window_frame_bench.py (default 60 s),
#                         at most BENCH_WINDOW_REPS runs (default 3)
#   BENCH_FRAME_SECONDS   a row of bench/frame_bench.py (default 30 s), at most
#                         BENCH_FRAMES played frames (default 3000)
# The sample's lit picture (bench/picture_bench.py) and its played frame in
# a window (bench/window_frame_bench.py) join the table; then
# the played-frame table of bench/frame_bench.py. At the end it prints each
# stage's wall time and the whole run's.
set -euo pipefail
cd "$(dirname "$0")"
RUN_START="$(date +%s.%N)"
# A script that fails (pictures that differ, end states that differ) fails
# the run at its end, after the table and the stage times.
FAILED=0
STAGES=()
STAGE_START="$RUN_START"
# Ends the stage begun at the last call (or the run's start), named $1.
stage_done() {
  local now
  now="$(date +%s.%N)"
  STAGES+=("$(awk -v a="$STAGE_START" -v b="$now" -v n="$1" 'BEGIN { printf "  %-34s %8.1f s", n, b - a }')")
  STAGE_START="$now"
}
source ./scripts/setup.sh
ORVEX_PACKAGES="$ORVEX_PACKAGES libbenchmark-dev libabsl-dev libtbb-dev libmimalloc-dev libfmt-dev libbullet-dev libnanoflann-dev libboost-graph-dev libconcurrentqueue-dev libenet-dev python3"
orvex_install_deps
stage_done "packages"
B="$PWD/build/bench"
cmake -S . -B "$B" -G Ninja -DORVEX_BENCH=ON -DCMAKE_BUILD_TYPE=Release
cmake --build "$B" -j"${BENCH_JOBS:-3}" --target orvex_bench_programs
stage_done "build (-j${BENCH_JOBS:-3})"
CPUS="${BENCH_CPUS:-1-7}"
OUT="$B/results"
mkdir -p "$OUT"
PROGRAMS_START="$STAGE_START"
for b in "$B"/bin/bench_*; do
  name="$(basename "$b")"
  case "$name" in *"${1:-}"*) ;; *) continue ;; esac
  echo "== $name"
  # The programs' main caps each benchmark's repetitions by BENCH_SECONDS
  # and BENCH_REPS (bench/main/bench_main.cpp).
  taskset -c "$CPUS" "$b" --benchmark_min_time="${BENCH_MIN_TIME:-0.1}" \
    --benchmark_out="$OUT/$name.json" --benchmark_out_format=json
  stage_done "$name"
done
STAGE_START="$PROGRAMS_START"
stage_done "benchmark programs, all"
# The sample's lit picture of a -shot run at 1920 x 1080 and 1280 x 720 on
# 1 and 7 rasteriser workers, by pass: its rows of the table are
# Bench_SamplePicture's.
case "picture_bench" in *"${1:-}"*)
  echo
  python3 bench/picture_bench.py "$B" "$OUT/picture_bench.json" --cpus="${BENCH_FRAME_CPUS:-1-8}" || FAILED=1
  stage_done "picture_bench.py" ;;
esac
# The sample level's played frame in a 640 x 360 window on Xvfb, through
# OpenGL (Mesa's llvmpipe) and by the rasteriser on 7 workers: its rows of
# the table are Bench_WindowFrame's; skipped, saying why, where no X server
# or GL can be had.
case "window_frame_bench" in *"${1:-}"*)
  echo
  python3 bench/window_frame_bench.py "$B" "$OUT/window_frame_bench.json" --cpus="${BENCH_FRAME_CPUS:-1-8}" || FAILED=1
  stage_done "window_frame_bench.py" ;;
esac
echo
python3 scripts/bench_table.py bench/table.txt "$OUT"/*.json
stage_done "bench_table.py"
# Whole played frames of the sample level and its battles. -workers=7 plays
# a machine of 8 processors, so those rows get a core for each of the 7
# workers and the main thread (BENCH_FRAME_CPUS, default 1-8).
case "frame_bench" in *"${1:-}"*)
  echo
  python3 bench/frame_bench.py "$B" --cpus="${BENCH_FRAME_CPUS:-1-8}" || FAILED=1
  stage_done "frame_bench.py" ;;
esac
echo
echo "Stage times (wall):"
printf '%s\n' "${STAGES[@]}"
awk -v a="$RUN_START" -v b="$(date +%s.%N)" \
  'BEGIN { printf "  %-34s %8.1f s (%.1f min)\n", "whole run", b - a, (b - a) / 60 }'
exit "$FAILED"
