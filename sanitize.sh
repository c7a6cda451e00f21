#!/usr/bin/env bash
# Builds and runs the whole suite under the sanitizers: address and
# undefined behaviour in build/asan, then thread in build/tsan (each in its
# own folder; every report fails its test). Usage: ./sanitize.sh [asan|tsan]
# (default both). Heavy: run it before a stop, beside the plain ./test.sh.
set -euo pipefail
cd "$(dirname "$0")"
which="${1:-both}"
status=0
run() {
  local dir="$1" sanitizers="$2"
  echo "sanitize.sh: $sanitizers in $dir"
  # The reports stop the test that made them; leaks are reported at exit.
  ASAN_OPTIONS="halt_on_error=1:detect_leaks=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}" \
  UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}" \
  TSAN_OPTIONS="halt_on_error=1:suppressions=$PWD/scripts/tsan_suppressions.txt${TSAN_OPTIONS:+:$TSAN_OPTIONS}" \
  ORVEX_BUILD_DIR="$PWD/$dir" ./test.sh -DORVEX_SANITIZE="$sanitizers" || status=1
}
case "$which" in
  asan) run build/asan address,undefined ;;
  tsan) run build/tsan thread ;;
  both) run build/asan address,undefined; run build/tsan thread ;;
  *) echo "usage: $0 [asan|tsan]" >&2; exit 2 ;;
esac
exit "$status"
