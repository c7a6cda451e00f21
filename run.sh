#!/usr/bin/env bash
# The same set-up as test.sh, then runs the program headless on generated
# sample data. Without arguments it plays the demo of docs/demo/ (another
# folder with ORVEX_DEMO_DIR): from the title page through the menus into
# the sample campaign's yard, a firefight, the crates, the level's end and
# the next level, told in the lines of docs/demo/narrate.awk; it writes the
# pictures its script names and the sound of the run under the sample user
# folder and names them at the end. "./run.sh -benchmark" alone plays the
# benchmark level (an input script presses Escape after 300 frames, the
# benchmark writes its report under the sample user folder); "./run.sh
# -window" alone opens the game in a window at its title page. Other
# arguments go to the program as they are (for example: ./run.sh -frames=5).
# ORVEX_RUN_PREBUILT=1 runs the programs already built (no package check, no
# build) and ORVEX_SAMPLE_DIR names another sample folder: the README's
# output check and the demo's test run this script so, beside a build.
set -euo pipefail
# A demo folder named relative to where the script was started from.
[ -z "${ORVEX_DEMO_DIR:-}" ] || ORVEX_DEMO_DIR="$(realpath -m -- "$ORVEX_DEMO_DIR")"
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
export QUILLFEN_USER_ROOT="$SAMPLE/user"

# The demo's console lines ("FRAME LINE", "FIRST-LAST/STEP LINE") as an
# -exec file, one line a frame.
demo_exec_lines() {
  awk '
    /^[ \t]*(#|$)/ || $1 == "frames" || $1 == "shot" { next }
    {
      at = $1; line = $0; sub(/^[ \t]*[^ \t]+[ \t]+/, "", line)
      first = at; last = at; step = 1
      if (at ~ /^[0-9]+-[0-9]+\/[0-9]+$/) { split(at, p, /[-\/]/); first = p[1]; last = p[2]; step = p[3] }
      else if (at !~ /^[0-9]+$/) { print "run.sh: " FILENAME " line " FNR ": no frame: " $0 > "/dev/stderr"; bad = 1; next }
      if (first + 0 < 1 || step + 0 < 1) { print "run.sh: " FILENAME " line " FNR ": frames count from 1: " $0 > "/dev/stderr"; bad = 1; next }
      for (f = first + 0; f <= last + 0; f += step) {
        if (f in text) { print "run.sh: " FILENAME " line " FNR ": frame " f " has a line already" > "/dev/stderr"; bad = 1 }
        text[f] = line
        if (f > most) most = f
      }
    }
    END { if (bad) exit 2; for (f = 1; f <= most; f++) print (f in text) ? text[f] : "\\\\ demo" }
  ' "$1"
}

# The demo: the run itself, its lines told by narrate.awk, and a run cut
# at each picture's frame beside it.
play_demo() {
  local dir="${ORVEX_DEMO_DIR:-docs/demo}" out="$SAMPLE/user/demo" frames
  for f in keys.txt lines.txt narrate.awk; do
    [ -f "$dir/$f" ] || { echo "run.sh: the demo folder $dir has no $f" >&2; exit 2; }
  done
  frames=$(awk '$1 == "frames" { print $2 }' "$dir/lines.txt")
  [[ "$frames" =~ ^[0-9]+$ ]] || { echo "run.sh: $dir/lines.txt gives no \"frames N\" line" >&2; exit 2; }
  # A new profile each time: the campaign's menus ask otherwise.
  rm -rf "$out"
  mkdir -p "$out"
  demo_exec_lines "$dir/lines.txt" >"$out/demo_exec.txt"
  local common=(-novid -fixedstep -exec="$out/demo_exec.txt" -input="$dir/keys.txt")
  # The pictures, checked before any run starts.
  local ats=() names=() pids=() at name i
  while read -r at name; do
    [[ "$at" =~ ^[1-9][0-9]*$ && "$name" =~ ^[A-Za-z0-9_-]+$ ]] ||
      { echo "run.sh: $dir/lines.txt: a picture is \"shot FRAME NAME\" (a name of letters, digits, _ and -), not \"shot $at $name\"" >&2; exit 2; }
    ats+=("$at")
    names+=("$name")
  done < <(awk '$1 == "shot" { print $2, $3 }' "$dir/lines.txt")
  for i in "${!names[@]}"; do
    mkdir -p "$out/runs/${names[$i]}"
    QUILLFEN_USER_ROOT="$out/runs/${names[$i]}" QUILLFEN_INSTANCE="demo-${names[$i]}" \
      "$SAMPLE/bin/quillfen" "${common[@]}" -frames="${ats[$i]}" -shot="$out/${names[$i]}.png" \
      >"$out/runs/${names[$i]}.txt" 2>&1 &
    pids+=($!)
  done
  local code=0
  QUILLFEN_USER_ROOT="$out" QUILLFEN_INSTANCE=demo \
    "$SAMPLE/bin/quillfen" "${common[@]}" -frames="$frames" -wav="$out/demo.wav" | awk -f "$dir/narrate.awk" || code=$?
  if [ "$code" != 0 ]; then
    [ "${#pids[@]}" = 0 ] || kill "${pids[@]}" 2>/dev/null || true
    wait || true
    echo "run.sh: the demo's run failed (exit code $code)" >&2
    exit "$code"
  fi
  local failed=0
  for i in "${!pids[@]}"; do
    wait "${pids[$i]}" || { echo "run.sh: the run of the picture ${names[$i]} failed; its output: $out/runs/${names[$i]}.txt" >&2; failed=1; }
  done
  [ "$failed" = 0 ] || exit 1
  local pictures=("${names[@]/#/$out/}")
  echo "Demo: the pictures: ${pictures[*]/%/.png}"
  echo "Demo: the sound: $out/demo.wav"
}

if [ "$#" -eq 0 ]; then
  play_demo
  exit 0
elif [ "$#" -eq 1 ] && [ "$1" = "-window" ]; then
  # In a window on the desktop, at the title page: the menus lead into the
  # campaign; it plays until the window is closed.
  set -- -window -novid
elif [ "$#" -eq 1 ] && [ "$1" = "-benchmark" ]; then
  cat >"$SAMPLE/benchmark_input.txt" <<'SCRIPT'
# Escape ends the benchmark (frames count from 1).
300 key down 0x1B
302 key up 0x1B
SCRIPT
  # -frames only ends a run whose Escape went unheard.
  set -- -benchmark -fixedstep -input="$SAMPLE/benchmark_input.txt" -frames=3000
fi
exec "$SAMPLE/bin/quillfen" "$@"
