#!/usr/bin/env bash
# Played frames and the task system, end to end: the program ($1) on the
# sample game root of the sample-data generator ($2).
#  - The sample level with 7 workers: its work is all small and posts
#    (nearly) nothing to the workers (fewer than one job in ten frames).
#  - The same level with 7 workers, 3 workers and every job inline ends in
#    the same state: every Character's place, health and life.
#  - The run summary's stage times: the physics step and the render
#    submission take time in a played frame.
#  - Bad -workers and -frametimes values stop the run.
#  - The battle variant (--soldiers=32): 32 more soldiers in squads 7520
#    (German) and 7521 (Russian) stand ahead of and behind the player, and
#    some of them leave their rows for cover, with the same end state on 7
#    workers and inline; its work too stays off the workers.
#  - The battle's squads fight each other: with "Corvane.TraceCombat" on,
#    soldiers of each squad shoot at, hit and kill soldiers of the other,
#    and the same run played twice fights the same fight.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/sample_run_support.sh" frame-tasks

# play NAME WORKERS FRAMES: the sample level started, FRAMES frames played,
# the Characters listed.
play() {
  local name="$1" workers="$2" frames="$3"
  {
    wait_lines 400 'start-up waits'
    printf 'Core.StartGame Sample\\Sample\n'
    wait_lines "$frames" 'the level plays'
    printf 'Corvane.Test.ListCharacters\n'
    printf 'Core.OnQuitApplicationConfirmed\n'
  } >"$work/$name.txt"
  "$exe" -novid -fixedstep -workers="$workers" -frames=$((frames + 900)) -exec="$work/$name.txt" >"$work/$name" 2>&1
  [ $? -eq 0 ] || { echo "FAIL: $name: run exit code"; tail -40 "$work/$name"; fail=1; }
  grep '^Corvane.Test.ListCharacters: character' "$work/$name" | sort >"$work/$name.state"
}

# same A B WHAT: the two runs end in one state (and list Characters).
same() {
  if [ ! -s "$work/$1.state" ] || ! cmp -s "$work/$1.state" "$work/$2.state"; then
    echo "FAIL: $3"; diff "$work/$1.state" "$work/$2.state" | head -20; fail=1
  fi
}

# Bad values of the benchmark options stop the run before it starts.
for bad in -workers=256 -workers=-1 -workers=abc -workers=; do
  "$exe" "$bad" -frames=1 >"$work/bad" 2>&1 && { echo "FAIL: $bad accepted"; fail=1; }
  need '-workers needs a count from 0 to 255' "$work/bad" "$bad refused with its range"
done
"$exe" -frametimes="$work/no/such/folder/times" -frames=1 >"$work/bad" 2>&1 && { echo "FAIL: unwritable -frametimes accepted"; fail=1; }
need '-frametimes needs a file it can write' "$work/bad" "an unwritable -frametimes file refused"

play seven 7 240
play three 3 240
play inline 0 240
same inline seven "the sample level ends alike inline and on 7 workers"
same inline three "the sample level ends alike inline and on 3 workers"
# counters RUN: the run's task counters (jobs, entries posted, wake-ups,
# sleeps) and its frame count, or a failure.
counters() {
  local tasks
  tasks="$(grep '^Task system: ' "$work/$1")"
  read -r jobs posted wakes sleeps <<<"$(sed -E 's/^Task system: ([0-9]+) jobs, ([0-9]+) entries posted, [0-9]+ run by workers, [0-9]+ taken back, ([0-9]+) wake-ups, ([0-9]+) sleeps$/\1 \2 \3 \4/' <<<"$tasks")"
  frames="$(sed -nE 's/^Run summary: ([0-9]+) frames run, .*/\1/p' "$work/$1")"
  if ! [[ "${jobs:-}" =~ ^[0-9]+$ && "${sleeps:-}" =~ ^[0-9]+$ && "${frames:-}" =~ ^[0-9]+$ && "$frames" -gt 0 ]]; then
    echo "FAIL: $1: no task counters or frame count after the run: $tasks"; fail=1; return 1
  fi
}
# Small work stays where it is: the physics steps of the level's few
# bodies, the one-chunk loops, the occlusion drawing of its two quads, the
# gathers of its few lights, its few scenery leaves and environment items
# and its texture streaming without streamed textures post nothing, so
# fewer than one job in ten frames reaches the workers (about five a frame
# did).
if counters seven && [ $((jobs * 10)) -ge "$frames" ]; then
  echo "FAIL: the sample level posted $jobs jobs in $frames frames"; grep '^Task system: ' "$work/seven"; fail=1
fi
[ "$(grep -c '^Run summary: ' "$work/inline")" -eq 6 ] || { echo "FAIL: the inline run has no summary"; fail=1; }
# The main thread's time in the frame's stages: the physics step and the
# render submission take time in every played frame.
for run in seven inline; do
  stages="$(grep '^Stage times: ' "$work/$run")"
  if ! [[ "$stages" =~ ^Stage\ times:\ physics\ ([0-9.]+),\ entities\ [0-9.]+,\ AI\ [0-9.]+,\ animation\ [0-9.]+,\ occlusion\ [0-9.]+,\ render\ submission\ ([0-9.]+)\ ms$ ]]; then
    echo "FAIL: $run: no stage times: $stages"; fail=1
  elif [ "${BASH_REMATCH[1]}" = 0.000 ] || [ "${BASH_REMATCH[2]}" = 0.000 ]; then
    echo "FAIL: $run: the physics step or the render submission took no time: $stages"; fail=1
  fi
done

# ---- the battle
"$gen" --soldiers=0 "$work/refused" >"$work/refused.out" 2>&1 && { echo "FAIL: --soldiers=0 accepted"; fail=1; }
need 'expected --soldiers=N with N from 1 to 256' "$work/refused.out" "--soldiers=0 refused with its range"
"$gen" --soldiers=32 "$QUILLFEN_GAME_ROOT" >/dev/null || { echo "FAIL: battle sample data"; exit 1; }
play battle7 7 300
play battle0 0 300
same battle0 battle7 "the battle ends alike inline and on 7 workers"
# The battle's work is small too (its steps of fewer than 256 awake bodies
# included): fewer than one job in ten frames, and no more wake-ups than
# entries (the task system's unit tests post real batches).
if counters battle7; then
  [ $((jobs * 10)) -lt "$frames" ] || { echo "FAIL: the battle posted $jobs jobs in $frames frames"; fail=1; }
  [ "$wakes" -le "$posted" ] || { echo "FAIL: more wake-ups than entries: $wakes wake-ups, $posted entries"; fail=1; }
fi
# The squad ahead is German, the one behind Russian.
for squad_team in 7520:0xb587e586 7521:0x5cb7cf93; do
  squad="${squad_team%%:*}" team="${squad_team##*:}"
  n="$(grep -c "character 2[0-9]* team $team squad $squad at" "$work/battle7.state")"
  [ "$n" -eq 16 ] || { echo "FAIL: squad $squad has $n of its 16 soldiers of team $team"; cat "$work/battle7.state"; fail=1; }
done
# The soldiers act: some have left their rows (z beyond 17 m out, a row
# every 1.5 m) on their way to cover.
moved="$(grep -cE 'character 2[0-9]+ team .* at \([-0-9.]+ [-0-9.]+ -?([0-9]|1[0-6])\.' "$work/battle7.state")"
[ "$moved" -gt 0 ] || { echo "FAIL: no battle soldier left his row"; cat "$work/battle7.state"; fail=1; }
# fight NAME: the battle played 2400 frames with the combat trace on (the
# first German that a Russian kills falls after 1400); its shots, hits and
# deaths kept.
fight() {
  {
    wait_lines 400 'start-up waits'
    printf 'Corvane.TraceCombat 1\n'
    printf 'Core.StartGame Sample\\Sample\n'
    wait_lines 2400 'the squads fight'
    printf 'Core.OnQuitApplicationConfirmed\n'
  } >"$work/$1.txt"
  "$exe" -novid -fixedstep -workers=7 -frames=3300 -exec="$work/$1.txt" >"$work/$1" 2>&1
  [ $? -eq 0 ] || { echo "FAIL: $1: run exit code"; tail -40 "$work/$1"; fail=1; }
  grep -E '^Corvane.TraceCombat: (shot by|hit|death of) ' "$work/$1" >"$work/$1.combat"
}
fight fight1
fight fight2
cmp -s "$work/fight1.combat" "$work/fight2.combat" ||
  { echo "FAIL: the battle's fight differs between two runs"; diff "$work/fight1.combat" "$work/fight2.combat" | head -20; fail=1; }
# Soldiers of the battle (guids 20000 up; the even ones German, the odd
# ones Russian) by side: who shot, who was hit, who killed whom.
side() { [ $(($1 % 2)) -eq 0 ] && echo german || echo russian; }
for s in german russian; do
  shooters=0 hit=0
  for g in $(sed -n 's/^Corvane.TraceCombat: shot by \(200[0-9][0-9]\) .*/\1/p' "$work/fight1.combat" | sort -u); do
    [ "$(side "$g")" = "$s" ] && shooters=$((shooters + 1))
  done
  for g in $(sed -n 's/^Corvane.TraceCombat: hit \(200[0-9][0-9]\) .*/\1/p' "$work/fight1.combat" | sort -u); do
    [ "$(side "$g")" = "$s" ] && hit=$((hit + 1))
  done
  [ "$shooters" -gt 0 ] || { echo "FAIL: no $s soldier of the battle fires"; fail=1; }
  [ "$hit" -gt 0 ] || { echo "FAIL: no $s soldier of the battle is hit"; fail=1; }
done
kills="$(sed -n 's/^Corvane.TraceCombat: death of \(200[0-9][0-9]\) by \(200[0-9][0-9]\) .*/\1 \2/p' "$work/fight1.combat")"
foes=0 russians_killed=0 germans_killed=0
while read -r victim killer; do
  [ -n "$victim" ] || continue
  [ "$(side "$victim")" != "$(side "$killer")" ] && foes=$((foes + 1))
  [ "$(side "$victim")" = russian ] && russians_killed=$((russians_killed + 1)) || germans_killed=$((germans_killed + 1))
done <<<"$kills"
[ "$foes" -gt 0 ] && [ "$russians_killed" -gt 0 ] && [ "$germans_killed" -gt 0 ] ||
  { echo "FAIL: the squads do not kill each other"; grep 'death of' "$work/fight1.combat"; fail=1; }
exit "$fail"
