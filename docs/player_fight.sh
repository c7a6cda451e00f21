#!/usr/bin/env bash
# The player's fight of the README: writes fight.txt and keys.txt into a
# temporary folder and plays them on the sample level with ./run.sh; prints
# the camera, combat and test-hook lines.
set -euo pipefail
cd "$(dirname "$0")/.."
d="$(mktemp -d)"
trap 'rm -rf "$d"' EXIT
w() { for i in $(seq "$1"); do echo '\\ wait'; done; }
{
  w 400; echo 'Core.StartGame Sample\Sample'; w 60; echo 'Corvane.TraceCombat 1'
  w 150; echo Corvane.Test.LocalPlayer; w 80; echo Corvane.Test.LocalPlayer
  w 40; echo Corvane.Test.LocalPlayer; w 150
  printf 'Corvane.Test.KillCharacter 6001\nCorvane.Test.SearchCorpse 6002 6001\n'
} >"$d/fight.txt"
# Walk half a metre forward, turn left towards soldier 6001's head, fire
# three times.
cat >"$d/keys.txt" <<'KEYS'
615 pad 0 stick left 0 1
675 pad 0 stick left 0 0
700 mouse move -300 0
702 mouse move -300 0
720 mouse button left down
722 mouse button left up
790 mouse button left down
792 mouse button left up
860 mouse button left down
862 mouse button left up
KEYS
./run.sh -fixedstep -frames=900 -exec="$d/fight.txt" -input="$d/keys.txt" |
  grep -E '^Corvane\.(Test\.LocalPlayer view|TraceCombat: (shot|hit 6001 part 10|death)|Test\.(KillCharacter|SearchCorpse):)'
