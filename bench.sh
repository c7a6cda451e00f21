#!/usr/bin/env bash
# Builds the benchmarks in release mode (with the public structures they
# compare against) and runs them all, or those whose name matches $1.
set -euo pipefail
cd "$(dirname "$0")"
source ./scripts/setup.sh
ORVEX_PACKAGES="$ORVEX_PACKAGES libbenchmark-dev libabsl-dev libtbb-dev libmimalloc-dev libbullet-dev"
orvex_install_deps
B="$PWD/build/bench"
cmake -S . -B "$B" -G Ninja -DORVEX_BENCH=ON -DCMAKE_BUILD_TYPE=Release
cmake --build "$B" -j"$(orvex_jobs)"
for b in "$B"/bin/bench_*; do
  case "$(basename "$b")" in *"${1:-}"*) echo "== $(basename "$b")"; "$b" --benchmark_min_time=0.2 ;; esac
done
