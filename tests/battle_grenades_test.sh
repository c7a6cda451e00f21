#!/usr/bin/env bash
# End-to-end run of the battle's grenades: the program ($1) on the sample
# game root made by the sample-data generator ($2) with its 32-soldier
# battle (two squads of foes, German and Russian) plays 2,400 frames with
# the combat trace on. No grenade's blast kills its thrower or a soldier of
# his side (his squad or another: the level's own soldiers stand on the
# German side beside the German squad); both sides kill; the run summary
# counts what the trace printed.
set -u
exe="$1"
gen="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export QUILLFEN_GAME_ROOT="$work/game" QUILLFEN_USER_ROOT="$work/user"
export QUILLFEN_INSTANCE="battle-grenades-$$" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$QUILLFEN_GAME_ROOT/bin" "$QUILLFEN_USER_ROOT" "$XDG_RUNTIME_DIR"
"$gen" --soldiers=32 "$QUILLFEN_GAME_ROOT" >/dev/null || { echo "FAIL: sample data"; exit 1; }
fail=0
{
  printf 'Corvane.TraceCombat 1\n'
  for i in $(seq 399); do printf '\\\\ start-up waits\n'; done
  printf 'Core.StartGame Sample\\Sample\n'
  for i in $(seq 100); do printf '\\\\ the level loads\n'; done
  # Who is in which squad.
  printf 'Corvane.Test.ListCharacters\n'
} >"$work/battle.txt"
"$exe" -novid -fixedstep -frames=2400 -exec="$work/battle.txt" >"$work/out" 2>&1 ||
  { echo "FAIL: run exit code"; tail -20 "$work/out"; fail=1; }
grep -q 'Corvane.Test.ListCharacters: 43 characters' "$work/out" || { echo "FAIL: the battle's soldiers are not there"; fail=1; }
awk '
  /^Corvane.Test.ListCharacters: character [0-9]+ team / { team[$3] = $5; squad[$3] = $7 }
  /^Corvane.TraceCombat: projectile [0-9]+ thrown by / { thrower[$3] = $6; throws++ }
  /^Corvane.TraceCombat: death of / {
    victim = $4; killer = $6
    if (killer in thrower) {
      t = thrower[killer]
      if (victim == t) { print "FAIL: grenade " killer " killed its thrower " t; bad = 1 }
      else if (squad[victim] == squad[t] && squad[t] != 999) {
        print "FAIL: grenade " killer " of " t " killed his squad mate " victim; bad = 1
      } else if ((victim in team) && team[victim] == team[t]) {
        print "FAIL: grenade " killer " of " t " killed " victim " of his side (squad " squad[victim] ")"; bad = 1
      }
      killer = t
    }
    if ((killer in team) && (victim in team) && team[killer] != team[victim]) sides[team[killer]] = 1
  }
  END {
    # The German (0xb587e586) and the Russian (0x5cb7cf93) soldiers.
    if (!("0xb587e586" in sides) || !("0x5cb7cf93" in sides)) { print "FAIL: not both sides killed"; bad = 1 }
    print "battle: " throws + 0 " grenades thrown"
    exit bad
  }' "$work/out" || fail=1
shots=$(grep -c '^Corvane.TraceCombat: shot by' "$work/out")
hits=$(grep -c '^Corvane.TraceCombat: hit ' "$work/out")
kills=$(grep -c '^Corvane.TraceCombat: death of' "$work/out")
grep -q "^Run summary: $shots shots fired, $hits hits, $kills kills$" "$work/out" ||
  { echo "FAIL: the run summary differs from the trace ($shots, $hits, $kills)"; grep '^Run summary' "$work/out"; fail=1; }
grep '^Run summary: [0-9]* shots' "$work/out"
exit $fail
