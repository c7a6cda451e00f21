#!/usr/bin/env bash
# End-to-end run of a bullet's push: the program ($1) on the sample game root
# made by the sample-data generator ($2). Soldier 6001 stands at -4 0 12; the
# player, at his start point and then set down west and east of the soldier,
# leaves him 9 health and shoots him dead with one rifle round. The body
# falls away from the shot: the place where it lies on the floor lies at
# least half a metre past where he stood, along the round's way (from the
# west it falls east, from the east west), more than the body's own fall
# gives. The same run twice prints the same lines.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/sample_run_support.sh" shotpush

# run NAME [X Z YAW]: the player (6002) set down at X 0 Z facing YAW, or at his
# start point; the hit that leaves the soldier 9 health, the aimed shot, and
# the soldier's place before the shot and once he lies still.
run() {
  local name="$1"
  shift
  {
    printf 'Corvane.TraceCombat 1\n'
    wait_lines 399 "start-up waits"
    printf 'Core.StartGame Sample\\Sample\n'
    wait_lines 60 "the level runs"
    [ $# -eq 3 ] && printf 'Corvane.Test.PlaceCharacter 6002 %s 0 %s %s\n' "$1" "$2" "$3"
    wait_lines 60 "the player stands"
    printf 'Corvane.Test.HitCharacter 6001 6002 91\nCorvane.Test.FireAt 6001\n'
    wait_lines 3 "the aim"
    printf 'Corvane.Test.ListCharacters\n'
    wait_lines 200 "the shot and the fall"
    printf 'Corvane.Test.ListCharacters\n'
  } >"$work/$name.txt"
  "$exe" -novid -fixedstep -frames=760 -exec="$work/$name.txt" >"$work/$name" 2>&1 ||
    { echo "FAIL: run $name exit code"; tail -20 "$work/$name"; fail=1; }
}

# check NAME WHAT: the soldier died of the player's round, and his body lies
# on the floor at least 0.5 m further along the round's horizontal way than
# he stood.
check() {
  local f="$work/$1"
  need "^Corvane.TraceCombat: death of 6001 by 6002 weapon " "$f" "$2: the round did not kill soldier 6001"
  awk -v what="$2" '
    /^Corvane.TraceCombat: shot by 6002 weapon / && !shot { dx = $(NF - 5) + 0; dz = $(NF - 3) + 0; shot = 1 }
    /^Corvane.Test.ListCharacters: character 6001 body at/ {
      gsub(/[()]/, ""); n++; x[n] = $6 + 0; y[n] = $7 + 0; z[n] = $8 + 0
    }
    END {
      if (!shot || n != 2) { print "FAIL: " what ": no shot or no places of the soldier"; exit 1 }
      h = sqrt(dx * dx + dz * dz)
      if (h == 0) { print "FAIL: " what ": the round flew straight up or down"; exit 1 }
      along = ((x[2] - x[1]) * dx + (z[2] - z[1]) * dz) / h
      if (!(y[2] < -0.1 && y[2] > -0.3)) { print "FAIL: " what ": the body is not on the floor (" y[2] ")"; exit 1 }
      if (!(along > 0.5)) {
        printf "FAIL: %s: the body fell %.2f m along the shot, from %.2f %.2f to %.2f %.2f\n", what, along, x[1], z[1], x[2], z[2]
        exit 1
      }
      printf "shot push: %s: the body lies %.2f m further along the shot\n", what, along
    }' "$f" || fail=1
}

run front
run west -12 12 90
run east 4 12 -90
check front "from the start point"
check west "from the west"
check east "from the east"
run front2
lines() { grep '^Corvane\.' "$1"; }
diff <(lines "$work/front") <(lines "$work/front2") >/dev/null ||
  { echo "FAIL: the same run printed other lines"; diff <(lines "$work/front") <(lines "$work/front2"); fail=1; }
exit $fail
