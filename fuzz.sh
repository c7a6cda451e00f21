#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for the given seconds
# (default 30) on its seed corpus. Every target runs even when an earlier
# one finds a crash; each crash's reproducer is kept under
# build/fuzz/artifacts/<target>/, and the script fails at the end when any
# target found one. An input that takes longer than ORVEX_FUZZ_TIMEOUT
# seconds (default 5) counts as a failure too: its reproducer is kept the
# same way ("timeout-..." beside the "crash-..." ones) and named. Every
# sanitizer report halts its input (the build does not let the checker carry
# on, and the check below proves it before any target runs); only a kept
# input that fails again when run alone is named as a reproducer.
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
# Only the targets, the halt checker and the seed writer, not the tests.
cmake --build "$B" -j"$(orvex_jobs)" --target orvex_fuzz_all
export ASAN_OPTIONS="halt_on_error=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
if ! fuzz/checks/sanitizer_halt_check.sh "$B/bin/orvex_sanitizer_halt_check"; then
  echo "fuzz.sh: the fuzz build lets sanitizer reports pass; no target is run"
  exit 1
fi
failed=()
for t in "$B"/bin/fuzz_*; do
  name="$(basename "$t")"
  corpus="$B/corpus/$name"
  artifacts="$B/artifacts/$name"
  mkdir -p "$corpus" "$artifacts"
  started="$(mktemp)"
  if [ -x "$B/bin/orvex_sample_data" ]; then "$B/bin/orvex_sample_data" --fuzz-seeds "$name" "$corpus" || true; fi
  # Standard output of the targets (console mirroring) is closed.
  if ! "$t" -max_total_time="$secs" -timeout="$timeout" -close_fd_mask=1 -artifact_prefix="$artifacts/" "$corpus"; then
    echo "fuzz.sh: $name failed (a crash, a sanitizer report, or an input slower than ${timeout} s)"
    # Each input this run kept is run again alone: only one that fails by
    # itself is named as the reproducer.
    named=0
    while IFS= read -r input; do
      [ -n "$input" ] || continue
      if ! "$t" -timeout="$timeout" -close_fd_mask=1 "$input" >/dev/null 2>&1; then
        echo "fuzz.sh:   reproducer $input"
        named=$((named + 1))
      else
        echo "fuzz.sh:   $input does not fail when run alone"
      fi
    done < <(find "$artifacts" -type f -newer "$started" 2>/dev/null | head -n 5)
    [ "$named" -gt 0 ] || echo "fuzz.sh:   no kept input fails alone (the failure depends on inputs run before it)"
    failed+=("$name")
  fi
  rm -f "$started"
done
if [ "${#failed[@]}" -gt 0 ]; then
  echo "fuzz.sh: ${#failed[@]} target(s) failed: ${failed[*]}"
  exit 1
fi
echo "fuzz.sh: every target ran for ${secs} s without a crash or an input slower than ${timeout} s"
