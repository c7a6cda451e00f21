#!/usr/bin/env bash
# The same set-up as test.sh, then runs the program headless on generated
# sample data. Without arguments it plays the benchmark level: an input
# script presses Escape after 300 frames, the benchmark ends through its own
# path and writes its report under the sample user folder, and the run
# prints where the report is and its summary. Arguments go to the program
# as they are (for example: ./run.sh -frames=5); "./run.sh -window" alone
# plays the sample level in a window on the desktop.
# ORVEX_RUN_PREBUILT=1 runs the programs already built (no package check, no
# build) and ORVEX_SAMPLE_DIR names another sample folder: the README's
# output check runs this script so, beside a build or a test run.
set -euo pipefail
cd "$(dirname "$0")"
source ./scripts/setup.sh
if [ "${ORVEX_RUN_PREBUILT:-0}" != 1 ]; then
  orvex_install_deps
  orvex_build
fi
SAMPLE="${ORVEX_SAMPLE_DIR:-$ORVEX_BUILD_DIR/sample}"
mkdir -p "$SAMPLE/bin" "$SAMPLE/user"
cp "$ORVEX_BUILD_DIR/bin/quillfen" "$SAMPLE/bin/quillfen"
if [ -x "$ORVEX_BUILD_DIR/bin/orvex_sample_data" ]; then
  "$ORVEX_BUILD_DIR/bin/orvex_sample_data" "$SAMPLE"
fi
if [ "$#" -eq 1 ] && [ "$1" = "-window" ]; then
  # In a window on the desktop: the sample level starts once the start-up
  # has reached the front end (about 400 frames), and plays until the
  # window is closed.
  {
    for i in $(seq 1 399); do printf '\\\\ start-up\n'; done
    printf 'Core.StartGame Sample\\Sample\n'
  } >"$SAMPLE/window_start.txt"
  set -- -window -novid -exec="$SAMPLE/window_start.txt"
elif [ "$#" -eq 0 ]; then
  cat >"$SAMPLE/benchmark_input.txt" <<'SCRIPT'
# Escape ends the benchmark (frames count from 1).
300 key down 0x1B
302 key up 0x1B
SCRIPT
  # -frames only ends a run whose Escape went unheard.
  set -- -benchmark -fixedstep -input="$SAMPLE/benchmark_input.txt" -frames=3000
fi
export QUILLFEN_USER_ROOT="$SAMPLE/user"
exec "$SAMPLE/bin/quillfen" "$@"
