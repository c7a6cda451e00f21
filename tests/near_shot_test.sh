#!/usr/bin/env bash
# End-to-end run of a rifle shot at a soldier beside the player: the program
# ($1) on the sample game root made by the sample-data generator ($2).
# Soldier 6001 stands at -4 0 12, left 9 health; the player (6002) is set
# down 1.5 m west of him facing north, south or east, and fires at his
# chest ("Corvane.Test.FireAt"). Whichever way the player faced, the round
# leaves along the line from its muzzle to the soldier's chest (within 3
# degrees) and kills him: a soldier that turns to his foe brings his rifle
# round with him, and a rifle left facing away would send it past a man so
# close. The same run twice prints the same lines.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/sample_run_support.sh" nearshot

# run NAME YAW: the player set down at -5.5 0 12 facing YAW, the soldier
# left 9 health, the aimed shot.
run() {
  {
    printf 'Corvane.TraceCombat 1\n'
    wait_lines 399 "start-up waits"
    printf 'Core.StartGame Sample\\Sample\n'
    # The player's body is his (the view behind it) before it is set down:
    # a body set down facing away from a view it does not have yet would
    # turn on the spot towards that view once it has it.
    wait_lines 120 "the level runs"
    printf 'Corvane.Test.PlaceCharacter 6002 -5.5 0 12 %s view\n' "$2"
    wait_lines 60 "the player stands"
    printf 'Corvane.Test.HitCharacter 6001 6002 91\nCorvane.Test.FireAt 6001\n'
    wait_lines 60 "the aim and the shot"
  } >"$work/$1.txt"
  "$exe" -novid -fixedstep -frames=660 -exec="$work/$1.txt" >"$work/$1" 2>&1 ||
    { echo "FAIL: run $1 exit code"; tail -20 "$work/$1"; fail=1; }
}

# check NAME WHAT: the round's way from its muzzle meets the soldier's chest
# (1.3 m above his feet, up is -y), and he died of it.
check() {
  local f="$work/$1"
  awk -v what="$2" '
    /^Corvane.TraceCombat: shot by 6002 weapon / && !shot {
      ox = $8; oy = $9; oz = $10; dx = $12; dy = $13; dz = $14; shot = 1
    }
    END {
      if (!shot) { print "FAIL: " what ": no shot"; exit 1 }
      cx = -4 - ox; cy = -1.3 - oy; cz = 12 - oz
      n = sqrt(cx * cx + cy * cy + cz * cz); m = sqrt(dx * dx + dy * dy + dz * dz)
      c = (cx * dx + cy * dy + cz * dz) / (n * m)
      if (c > 1) c = 1
      a = atan2(sqrt(1 - c * c), c) * 57.29578
      if (!(a < 3)) {
        printf "FAIL: %s: the round left %.1f degrees off the chest (towards %s %s %s)\n", what, a, dx, dy, dz
        exit 1
      }
    }' "$f" || fail=1
  need "^Corvane.TraceCombat: death of 6001 by 6002 weapon " "$f" "$2: the round did not kill soldier 6001"
}

run north 0
run south 180
run east 90
check north "facing away (north)"
check south "facing away (south)"
check east "facing him"
run north2 0
lines() { grep '^Corvane\.' "$1"; }
diff <(lines "$work/north") <(lines "$work/north2") >/dev/null ||
  { echo "FAIL: the same run printed other lines"; diff <(lines "$work/north") <(lines "$work/north2"); fail=1; }
exit $fail
