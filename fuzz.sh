#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for the given seconds
# (default 30) on its seed corpus. Every target runs even when an earlier
# one finds a crash; each crash's reproducer is kept under
# build/fuzz/artifacts/<target>/, and the script fails at the end when any
# target found one. An input that takes longer than ORVEX_FUZZ_TIMEOUT
# seconds (default 5) counts as a failure too: its reproducer is kept the
# same way ("timeout-..." beside the "crash-..." ones) and named.
set -euo pipefail
cd "$(dirname "$0")"
secs="${1:-30}"
timeout="${ORVEX_FUZZ_TIMEOUT:-5}"
source ./scripts/setup.sh
ORVEX_PACKAGES="$ORVEX_PACKAGES clang"
orvex_install_deps
# libFuzzer comes with the clang runtime of the installed clang's own
# version, whatever the Debian release ships.
clang_major="$(clang -dumpversion | cut -d. -f1)"
ORVEX_PACKAGES="libclang-rt-${clang_major}-dev"
orvex_install_deps
B="$PWD/build/fuzz"
CC=clang CXX=clang++ cmake -S . -B "$B" -G Ninja -DORVEX_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$B" -j"$(orvex_jobs)"
failed=()
for t in "$B"/bin/fuzz_*; do
  name="$(basename "$t")"
  corpus="$B/corpus/$name"
  artifacts="$B/artifacts/$name"
  mkdir -p "$corpus" "$artifacts"
  if [ -x "$B/bin/orvex_sample_data" ]; then "$B/bin/orvex_sample_data" --fuzz-seeds "$name" "$corpus" || true; fi
  # Standard output of the targets (console mirroring) is closed.
  if ! "$t" -max_total_time="$secs" -timeout="$timeout" -close_fd_mask=1 -artifact_prefix="$artifacts/" "$corpus"; then
    echo "fuzz.sh: $name failed (a crash, or an input slower than ${timeout} s); reproducers in $artifacts/:"
    ls -t "$artifacts" | head -n 5 | sed "s|^|fuzz.sh:   $artifacts/|"
    failed+=("$name")
  fi
done
if [ "${#failed[@]}" -gt 0 ]; then
  echo "fuzz.sh: ${#failed[@]} target(s) failed: ${failed[*]}"
  exit 1
fi
echo "fuzz.sh: every target ran for ${secs} s without a crash or an input slower than ${timeout} s"
