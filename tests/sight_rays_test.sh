#!/usr/bin/env bash
# The sight passes' rays on the workers, end to end: the program ($1) on the
# battle variant of the sample game root (--soldiers=128) of the sample-data
# generator ($2). With 128 soldiers a sensor's pass casts enough rays to
# send them to the workers, each ray's entity half cast read-only there.
#  - On 7 workers passes go to the workers ("Corvane.Test.SightRays"), most
#    of their rays answered there; inline none do.
#  - Passes look at fewer foes than they walk: those beyond every cone's
#    reach with nothing to keep are passed over, alike on 7 workers and inline.
#  - The soldiers see, shoot, hit and kill each other ("Corvane.TraceCombat").
#  - The fight is the same fight on 7 workers and inline: the same shots,
#    hits and deaths, every Character ending in the same place, health and
#    life, and the last frame the same picture.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/sample_run_support.sh" sight-rays

"$gen" --soldiers=128 "$QUILLFEN_GAME_ROOT" >/dev/null || { echo "FAIL: battle sample data"; exit 1; }

# fight NAME WORKERS: the battle played 600 frames with the combat trace on,
# then its ray counts and Characters listed; the run ends playing, its
# last frame shot at 640 x 360.
fight() {
  {
    wait_lines 400 'start-up waits'
    printf 'Corvane.TraceCombat 1\n'
    printf 'Core.StartGame Sample\\Sample\n'
    wait_lines 600 'the squads fight'
    printf 'Corvane.Test.SightRays\n'
    printf 'Corvane.Test.ListCharacters\n'
    wait_lines 1000 'the fight goes on'
  } >"$work/$1.txt"
  "$exe" -novid -fixedstep -workers="$2" -frames=1100 -winsize=640,360 -exec="$work/$1.txt" -shot="$work/$1.png" \
    >"$work/$1" 2>&1
  [ $? -eq 0 ] || { echo "FAIL: $1: run exit code"; tail -40 "$work/$1"; fail=1; }
  grep -E '^Corvane.TraceCombat: (shot by|hit|death of) ' "$work/$1" >"$work/$1.combat"
  grep '^Corvane.Test.ListCharacters: character' "$work/$1" | sort >"$work/$1.state"
}
fight seven 7
fight inline 0

# rays NAME: the run's "passes rays left" from its ray counts.
rays() { sed -n 's/^Corvane.Test.SightRays: \([0-9]*\) passes on the workers, \([0-9]*\) rays, \([0-9]*\) left to the main thread$/\1 \2 \3/p' "$work/$1"; }
read -r passes cast left <<<"$(rays seven)"
if [ -z "${passes:-}" ]; then
  echo "FAIL: no ray counts on 7 workers"; tail -20 "$work/seven"; fail=1
else
  [ "$passes" -gt 0 ] && [ "$cast" -ge $((passes * 48)) ] ||
    { echo "FAIL: no sight pass sent its rays to the workers: $(rays seven)"; fail=1; }
  [ $((left * 2)) -lt "$cast" ] || { echo "FAIL: most rays were left to the main thread: $(rays seven)"; fail=1; }
fi
[ "$(rays inline)" = "0 0 0" ] || { echo "FAIL: inline, passes went to workers: $(rays inline)"; fail=1; }
# looked NAME: the run's "looked-at passed-over" characters.
looked() { sed -n "s/^Corvane.Test.SightRays: \([0-9]*\) characters looked at, \([0-9]*\) beyond every cone's reach$/\1 \2/p" "$work/$1"; }
read -r seen over <<<"$(looked seven)"
if [ -z "${seen:-}" ]; then
  echo "FAIL: no look counts on 7 workers"; fail=1
else
  [ "$over" -gt 0 ] && [ "$over" -lt "$seen" ] || { echo "FAIL: no foe passed over beyond the cones: $(looked seven)"; fail=1; }
  [ "$(looked inline)" = "$seen $over" ] || { echo "FAIL: 7 workers and inline looked otherwise: $(looked seven) / $(looked inline)"; fail=1; }
fi

# The soldiers see and fight: shots, hits and deaths in the trace.
for what in 'shot by' 'hit' 'death of'; do
  n="$(grep -c "^Corvane.TraceCombat: $what " "$work/seven.combat")"
  [ "$n" -gt 0 ] || { echo "FAIL: no '$what' in the battle"; fail=1; }
done
# The same fight on 7 workers and inline.
[ -s "$work/seven.combat" ] && cmp -s "$work/seven.combat" "$work/inline.combat" ||
  { echo "FAIL: the fight differs between 7 workers and inline"; diff "$work/seven.combat" "$work/inline.combat" | head -20; fail=1; }
[ -s "$work/seven.state" ] && cmp -s "$work/seven.state" "$work/inline.state" ||
  { echo "FAIL: the battle ends otherwise on 7 workers and inline"; diff "$work/seven.state" "$work/inline.state" | head -20; fail=1; }
dead="$(grep -c 'health 0.0' "$work/seven.state")"
[ "$dead" -gt 0 ] || { echo "FAIL: nobody died in the battle"; fail=1; }
[ -s "$work/seven.png" ] && cmp -s "$work/seven.png" "$work/inline.png" ||
  { echo "FAIL: the last frame differs between 7 workers and inline"; fail=1; }
exit "$fail"
