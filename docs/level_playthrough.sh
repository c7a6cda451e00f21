#!/usr/bin/env bash
# The level's play-through of the README: writes play.txt and keys.txt into
# a temporary folder and plays them on the sample level with ./run.sh: the
# keys walk the player through the yard (three crates, the checkpoint, the
# exit) and on into the next level. Prints the objective's counts, the
# triggers, the checkpoint's notice and the game flow's changes of level.
set -euo pipefail
cd "$(dirname "$0")/.."
d="$(mktemp -d)"
trap 'rm -rf "$d"' EXIT
w() { for i in $(seq "$1"); do echo '\\ wait'; done; }
{
  printf 'Core.TraceGameFlow 1\nCorvane.TraceTriggers 1\n'
  w 400; echo 'Core.StartGame Sample\Sample'; w 150
  for i in $(seq 14); do echo 'Objective.GetText 0'; w 19; done
  w 450
} >"$d/play.txt"
# A (left) to the first crate's row, W (forward) past it and the checkpoint
# to the second, D (right) onto it, W, D to the third, S (back), D out of
# the yard's exit.
cat >"$d/keys.txt" <<'KEYS'
560 key down 65
585 key up 65
590 key down 87
690 key up 87
695 key down 68
705 key up 68
710 key down 87
740 key up 87
745 key down 68
775 key up 68
780 key down 83
810 key up 83
815 key down 68
860 key up 68
KEYS
./run.sh -fixedstep -frames=1300 -exec="$d/play.txt" -input="$d/keys.txt" |
  grep -E '^(Gather the crates|Corvane\.TraceTriggers: volume trigger 83|Checkpoint:|Game flow: (state 11|mode 2|loading|state 8$))' |
  uniq
