#!/usr/bin/env bash
# End-to-end runs of the player bound again: after "Core.Restart" and after
# a checkpoint load the view camera stands behind and above the player's
# body again and the left mouse button fires the rifle, from the magazine
# the level's start (a full one) or the checkpoint (the one it saved) gave
# back.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/sample_run_support.sh" rebind
# The camera is behind the body (z below the body's) and above it (y up is
# negative) by less than 3 m, on the last camera line of the file.
behind() {
  local body camera
  body="$(grep 'Corvane.Test.LocalPlayer: body 6002 at' "$1" | tail -1)"
  camera="$(grep 'Corvane.Test.LocalPlayer view: camera at' "$1" | tail -1)"
  printf '%s\n%s\n' "$body" "$camera" | awk '
    /body 6002 at/ { bz = $7 + 0; by = $6 + 0; b = 1 }
    /camera at/ { cz = $7 + 0; cy = $6 + 0; c = 1 }
    END { dz = bz - cz; dy = by - cy; exit !(b && c && dz > 0.5 && dz < 3.0 && dy > 0.5 && dy < 3.0) }'
}
# The lines after the first one matching $1.
after() { sed -n "/$1/,\$p" "$2"; }

# ---- restart: the level plays, fires once, restarts; the body bound again
# has its camera and fires from a full magazine.
{
  printf 'Corvane.TraceCombat 1\n'
  wait_lines 399 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 250 "the level plays and the rifle fires once"
  printf 'Core.Restart\n'
  wait_lines 200 "the level restarts and the spawn block runs out"
  printf 'Corvane.Test.LocalPlayer\n'
  wait_lines 60 "the rifle fires"
  printf 'Corvane.Test.LocalPlayer\n'
} >"$work/restart.txt"
cat >"$work/restart-keys.txt" <<'KEYS'
620 mouse button left down
622 mouse button left up
880 mouse button left down
882 mouse button left up
KEYS
"$exe" -novid -fixedstep -frames=930 -exec="$work/restart.txt" -input="$work/restart-keys.txt" >"$work/restart" 2>&1
[ $? -eq 0 ] || { echo "FAIL: restart run exit code"; cat "$work/restart"; fail=1; }
need "Corvane.TraceCombat: shot by 6002 .* 4 rounds left" "$work/restart" "the rifle did not fire before the restart"
after '^> Core.Restart' "$work/restart" >"$work/restarted"
need "Corvane.Test.LocalPlayer view: camera at" "$work/restarted" "no view camera after the restart"
behind "$work/restarted" || { echo "FAIL: the camera is not behind and above the body after the restart"; grep LocalPlayer "$work/restarted"; fail=1; }
need "Corvane.TraceCombat: shot by 6002 weapon 06119dfb .* 4 rounds left" "$work/restarted" \
  "the rifle did not fire from a full magazine after the restart"

# ---- checkpoint (a root without the riders, so that the save is allowed):
# save with a full magazine, fire twice, load; the body bound again has its
# camera and fires from the saved magazine.
"$gen" --without-riders "$work/quiet" >/dev/null || { echo "FAIL: sample data without riders"; exit 1; }
mkdir -p "$work/quiet/bin"
{
  printf 'Corvane.TraceCombat 1\n'
  wait_lines 399 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 220 "the level plays"
  printf 'Corvane.Checkpoint.Save\n'
  wait_lines 160 "the rifle fires twice"
  printf 'Corvane.Checkpoint.Load\n'
  wait_lines 200 "the checkpoint loads"
  printf 'Corvane.Test.LocalPlayer\n'
  wait_lines 60 "the rifle fires"
  printf 'Corvane.Test.LocalPlayer\n'
} >"$work/checkpoint.txt"
cat >"$work/checkpoint-keys.txt" <<'KEYS'
660 mouse button left down
662 mouse button left up
730 mouse button left down
732 mouse button left up
1010 mouse button left down
1012 mouse button left up
KEYS
QUILLFEN_GAME_ROOT="$work/quiet" "$exe" -novid -fixedstep -frames=1060 -exec="$work/checkpoint.txt" \
  -input="$work/checkpoint-keys.txt" >"$work/checkpoint" 2>&1
[ $? -eq 0 ] || { echo "FAIL: checkpoint run exit code"; cat "$work/checkpoint"; fail=1; }
need "Corvane.TraceCombat: shot by 6002 .* 3 rounds left" "$work/checkpoint" "the rifle did not fire twice after the save"
after '^> Corvane.Checkpoint.Load' "$work/checkpoint" >"$work/loaded"
need "Corvane.Test.LocalPlayer view: camera at" "$work/loaded" "no view camera after the checkpoint load"
behind "$work/loaded" || { echo "FAIL: the camera is not behind and above the body after the load"; grep LocalPlayer "$work/loaded"; fail=1; }
need "Corvane.TraceCombat: shot by 6002 weapon 06119dfb .* 4 rounds left" "$work/loaded" \
  "the rifle did not fire from the saved magazine after the load"
exit $fail
