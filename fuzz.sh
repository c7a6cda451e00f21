#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for the given seconds
# (default 30) on its seed corpus.
set -euo pipefail
cd "$(dirname "$0")"
secs="${1:-30}"
source ./scripts/setup.sh
ORVEX_PACKAGES="$ORVEX_PACKAGES clang libclang-rt-14-dev"
orvex_install_deps
B="$PWD/build/fuzz"
CC=clang CXX=clang++ cmake -S . -B "$B" -G Ninja -DORVEX_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$B" -j"$(orvex_jobs)"
for t in "$B"/bin/fuzz_*; do
  name="$(basename "$t")"
  corpus="$B/corpus/$name"
  mkdir -p "$corpus"
  if [ -x "$B/bin/orvex_sample_data" ]; then "$B/bin/orvex_sample_data" --fuzz-seeds "$name" "$corpus" || true; fi
  # Standard output of the targets (console mirroring) is closed.
  "$t" -max_total_time="$secs" -close_fd_mask=1 "$corpus"
done
