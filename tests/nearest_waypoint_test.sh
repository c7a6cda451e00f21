#!/usr/bin/env bash
# The nearest-waypoint query in play, end to end: the program ($1) on the
# sample game root of the sample-data generator ($2) plays the sample level
# and the battle variant (--soldiers=32), and between played frames asks
# "Corvane.Test.NearestWaypoint" for points on waypoints, between them
# (where two to four waypoints score alike and the tree's order decides),
# on the excluded corner and far off every waypoint (the whole table then
# answers). Every answer is the one the walk of the whole search box gives,
# the excluded waypoint is never one, and the same run played twice gives
# the same answers and ends in the same state.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/sample_run_support.sh" nearest-waypoint

# play NAME POINTS...: the level started, a point asked for each frame while
# it plays, the Characters listed.
play() {
  local name="$1"
  shift
  {
    wait_lines 400 'start-up waits'
    printf 'Core.StartGame Sample\\Sample\n'
    wait_lines 60 'the level plays'
    for point in "$@"; do
      printf 'Corvane.Test.NearestWaypoint %s\n' "$point"
      wait_lines 5 'the soldiers act'
    done
    printf 'Corvane.Test.ListCharacters\n'
    printf 'Core.OnQuitApplicationConfirmed\n'
  } >"$work/$name.txt"
  "$exe" -novid -fixedstep -frames=$((5 * $# + 1200)) -exec="$work/$name.txt" >"$work/$name" 2>&1
  [ $? -eq 0 ] || { echo "FAIL: $name: run exit code"; tail -40 "$work/$name"; fail=1; }
  grep -E '^Corvane.Test.(NearestWaypoint|ListCharacters): ' "$work/$name" >"$work/$name.lines"
}

# agree NAME COUNT: COUNT answers, each the box walk's.
agree() {
  local got
  got=$(grep -c '^Corvane.Test.NearestWaypoint: (' "$work/$1")
  [ "$got" -eq "$2" ] || { echo "FAIL: $1: $got answers of $2"; cat "$work/$1"; fail=1; }
  awk '/^Corvane.Test.NearestWaypoint: \(/ { n = $5; sub(",", "", n); if (n != $NF) { print; bad = 1 } }
       END { exit bad }' "$work/$1" || { echo "FAIL: $1: an answer differs from the box walk's"; fail=1; }
}

# twice NAME: the two runs answered alike and ended alike.
twice() {
  if [ ! -s "$work/$1.lines" ] || ! cmp -s "$work/$1.lines" "$work/$1-again.lines"; then
    echo "FAIL: $1 played twice differs"; diff "$work/$1.lines" "$work/$1-again.lines" | head -20; fail=1
  fi
}

# ---- the sample level: waypoints at (0 0), (8 0), (8 8) (excluded) and (0 8), 2 m wide
sample=('0 0 0' '1 -1 7' '-3 0.5 2.5' '4 0 0' '4 0 4' '8 0 8' '40 0 40')
play sample "${sample[@]}"
play sample-again "${sample[@]}"
agree sample 7
twice sample
need '(0.00 0.00 0.00) 0 at (0.00 0.00 0.00)' "$work/sample" "the point on the first waypoint finds it"
need '(1.00 -1.00 7.00) [0-9]* at (0.00 0.00 8.00)' "$work/sample" "a point near (0 8) finds it"
need '(40.00 0.00 40.00) [0-9]* at' "$work/sample" "a point off the search box finds a waypoint of the table"
if grep -q '^Corvane.Test.NearestWaypoint: .* at (8.00 0.00 8.00)' "$work/sample"; then
  echo "FAIL: the excluded waypoint was found"; fail=1
fi

# ---- the battle: two grids of 5 x 3 waypoints 6 m apart, x -12 to 12, z 14 to 26 and -14 to -26
"$gen" --soldiers=32 "$QUILLFEN_GAME_ROOT" >/dev/null || { echo "FAIL: battle sample data"; exit 1; }
battle=('-12 0 -26' '5.9 0.3 -20.1' '0 0 17' '3 0 14' '3 0 17' '-9 0 23' '0 0 -17' '100 0 100' '0.5 0 0.5')
play battle "${battle[@]}"
play battle-again "${battle[@]}"
agree battle 9
twice battle
need '(-12.00 0.00 -26.00) [0-9]* at (-12.00 0.00 -26.00)' "$work/battle" "the point on a battle waypoint finds it"
need '(5.90 0.30 -20.10) [0-9]* at (6.00 0.00 -20.00)' "$work/battle" "a point near (6 -20) finds it"
need '(0.50 0.00 0.50) [0-9]* at (0.00 0.00 0.00)' "$work/battle" "the sample's own waypoints still answer"
soldiers=$(grep -c '^Corvane.Test.ListCharacters: character [0-9]* team' "$work/battle")
[ "$soldiers" -gt 32 ] || { echo "FAIL: the battle lists $soldiers Characters"; fail=1; }

[ "$fail" -eq 0 ] && echo "nearest waypoint end to end: ok"
exit "$fail"
