#!/usr/bin/env bash
# The soldiers' fight of the README: writes soldiers.txt and keys.txt into a
# temporary folder and plays them on the sample level with ./run.sh; prints
# where soldier 6001's mind and fire change and what his squad's bullets do
# to the player.
set -euo pipefail
cd "$(dirname "$0")/.."
d="$(mktemp -d)"
trap 'rm -rf "$d"' EXIT
w() { for i in $(seq "$1"); do echo '\\ wait'; done; }
# The player steps into soldier 6001's view, 8 m in front of him.
{
  w 400; echo 'AI.TraceActors 1'; echo 'Corvane.TraceCombat 1'; echo 'Core.StartGame Sample\Sample'; w 60
  echo 'Corvane.Test.PlaceCharacter 6002 -4 0 20 180'
} >"$d/soldiers.txt"
# ... and walks half a metre towards him.
cat >"$d/keys.txt" <<'KEYS'
617 pad 0 stick left 0 1
677 pad 0 stick left 0 0
KEYS
# Each kind of line once: the target and task 6001 turns to, the cover he
# takes, his shots and
# the player's hits and death.
./run.sh -novid -fixedstep -frames=1800 -exec="$d/soldiers.txt" -input="$d/keys.txt" |
  grep -E '^(Corvane\.Test\.PlaceCharacter:|AI\.TraceActors: soldier 6001 (at|target|shoots|takes)|Corvane\.TraceCombat: (shot by|hit 6002|death of 6002)|Run summary: Characters)' |
  awk '{ key = $0; gsub(/\([^)]*\)|[0-9]+ rounds left|from .* towards .*,|damage .*/, "", key) } !seen[key]++'
