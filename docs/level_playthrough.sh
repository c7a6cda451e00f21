#!/usr/bin/env bash
# The level's play-through of the README: plays level_playthrough_play.txt
# (console lines, one a frame) and level_playthrough_keys.txt (the keys that
# walk the player through the yard: three crates, the checkpoint, the exit)
# on the sample level with ./run.sh, and on into the next level; the end-to-
# end test plays the same two files. Prints the objective's counts, the
# triggers, the checkpoint and the game flow's changes of level; then a
# second, short run of the same lines shows the profile it reads back from
# the slot the first one wrote.
set -euo pipefail
cd "$(dirname "$0")/.."
play=docs/level_playthrough_play.txt
./run.sh -fixedstep -frames=1500 -exec="$play" -input=docs/level_playthrough_keys.txt |
  grep -E '^(Gather the crates|Corvane\.TraceTriggers: volume trigger 83|Checkpoint:|Game flow: (checkpoint|state 11|mode 2|loading|state 8$))' |
  uniq
ORVEX_RUN_PREBUILT=1 ./run.sh -fixedstep -frames=420 -exec="$play" | grep '^Corvane.Test.Profile:'
