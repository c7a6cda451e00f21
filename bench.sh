#!/usr/bin/env bash
# Builds the benchmarks in release mode (with the public structures they
# compare against) and runs them all, or those whose program name matches
# $1, pinned to a few cores, five repetitions each; then prints one table
# of medians: row, ours, best peer, ratio (peer time / ours).
# BENCH_CPUS picks the cores (default 1-7); BENCH_REPS the repetitions.
# The sample's lit picture (bench/picture_bench.py) and its played frame in
# a window (bench/window_frame_bench.py) join the table; then
# the played-frame table of bench/frame_bench.py.
set -euo pipefail
cd "$(dirname "$0")"
source ./scripts/setup.sh
ORVEX_PACKAGES="$ORVEX_PACKAGES libbenchmark-dev libabsl-dev libtbb-dev libmimalloc-dev libfmt-dev libbullet-dev libnanoflann-dev libboost-graph-dev libconcurrentqueue-dev libenet-dev python3"
orvex_install_deps
B="$PWD/build/bench"
cmake -S . -B "$B" -G Ninja -DORVEX_BENCH=ON -DCMAKE_BUILD_TYPE=Release
cmake --build "$B" -j"${BENCH_JOBS:-3}" --target orvex_bench_programs
CPUS="${BENCH_CPUS:-1-7}"
REPS="${BENCH_REPS:-5}"
OUT="$B/results"
mkdir -p "$OUT"
for b in "$B"/bin/bench_*; do
  name="$(basename "$b")"
  case "$name" in *"${1:-}"*) ;; *) continue ;; esac
  echo "== $name"
  taskset -c "$CPUS" "$b" --benchmark_min_time=0.2 --benchmark_repetitions="$REPS" \
    --benchmark_report_aggregates_only=true --benchmark_out="$OUT/$name.json" --benchmark_out_format=json
done
# The sample's lit picture of a -shot run at 1920 x 1080 and 1280 x 720 on
# 1 and 7 rasteriser workers, by pass (BENCH_PICTURE_REPS runs a row,
# default 3): its rows of the table are Bench_SamplePicture's.
case "picture_bench" in *"${1:-}"*)
  echo
  python3 bench/picture_bench.py "$B" "$OUT/picture_bench.json" --cpus="${BENCH_FRAME_CPUS:-1-8}" ;;
esac
# The sample level's played frame in a 640 x 360 window on Xvfb, through
# OpenGL (Mesa's llvmpipe) and by the rasteriser on 7 workers
# (BENCH_WINDOW_REPS runs a device, default 3): its rows of the table are
# Bench_WindowFrame's; skipped, saying why, where no X server or GL can be had.
case "window_frame_bench" in *"${1:-}"*)
  echo
  python3 bench/window_frame_bench.py "$B" "$OUT/window_frame_bench.json" --cpus="${BENCH_FRAME_CPUS:-1-8}" ;;
esac
echo
python3 scripts/bench_table.py bench/table.txt "$OUT"/*.json
# Whole played frames of the sample level and its battles (BENCH_FRAMES
# played frames a configuration, default 3000). -workers=7 plays a machine
# of 8 processors, so those rows get a core for each of the 7 workers and
# the main thread (BENCH_FRAME_CPUS, default 1-8).
case "frame_bench" in *"${1:-}"*)
  echo
  python3 bench/frame_bench.py "$B" --frames="${BENCH_FRAMES:-3000}" --cpus="${BENCH_FRAME_CPUS:-1-8}" ;;
esac
