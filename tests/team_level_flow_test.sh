#!/usr/bin/env bash
# A team match on the team level, which keeps the campaign level's
# objectives and its level-end scripts: the program ($1) on the sample game
# root made by the sample-data generator ($2) hosts the match alone
# ("Corvane.Multiplayer.HostAlone"); the picture is read by the PNG probe
# ($3). The host's soldier, set down at the crates' spawn point, takes its
# three crates: the crates objective is complete, and the flow readies the
# way out and arms the exit, which holds the soldier. There the soldier
# dies. The campaign's end (the won level's record, to this machine alone)
# and the soldier's death notice are not the match's: the match plays on,
# no end state, no end of the match, a new soldier comes after the respawn
# time, and the last frame shows the yard, not the end's fade to black.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" teamflow
{
  printf 'Corvane.TraceRules 1\nCore.TraceGameFlow 1\n'
  wait_lines 399 "start-up waits"
  printf 'Corvane.Multiplayer.HostAlone SampleTeam\\SampleTeam\n'
  wait_lines 400 "the level loads and the match begins"
  printf 'Objective.GetText 0\n'
  printf 'Corvane.Test.PlaceCharacter 6002 3 0 6\n'
  wait_lines 30 "the made crates are taken"
  printf 'Objective.GetText 0\nObjective.GetText 1\n'
  printf 'Corvane.Test.KillCharacter 6002\n'
  wait_lines 360 "the respawn time and the end's fade would pass"
  printf 'Corvane.Test.LocalPlayer\n'
} >"$work/lines.txt"
out="$work/out"
"$exe" -novid -fixedstep -frames=$(($(wc -l <"$work/lines.txt") + 10)) -exec="$work/lines.txt" \
  -shot="$work/last.png" >"$out" 2>&1
[ $? -eq 0 ] || { echo "FAIL: run exit code"; cat "$out"; fail=1; }
answer() { grep --no-group-separator -A1 -x -- "> $1" "$out" | sed -n '2~2p' | sed -n "${2:-1}p"; }
# The flow ran as on the campaign level.
[ "$(answer 'Objective.GetText 0' 2)" = "Gather the crates (3 / 3)" ] ||
  { echo "FAIL: the crates were not gathered: '$(answer 'Objective.GetText 0' 2)'"; cat "$out"; fail=1; }
[ "$(answer 'Objective.GetText 1')" = "Leave the yard" ] ||
  { echo "FAIL: the way out was not readied"; cat "$out"; fail=1; }
need '^Corvane.Test.KillCharacter: character 6002 health 0.0, body dead$' "$out" "the host's soldier did not die"
# Up to the last look (the run's close ends the match after it) the level
# plays and the match runs.
played="$(sed -n '/^> Corvane.Test.LocalPlayer$/q;p' "$out")"
grep -q '^Game flow: state 11$' <<<"$played" &&
  { echo "FAIL: the level ended"; grep -E '^(Game flow: state|Corvane.TraceRules: match)' "$out"; fail=1; }
grep -q '^Corvane.TraceRules: match ends' <<<"$played" &&
  { echo "FAIL: the match ended before the close"; grep '^Corvane.TraceRules: match' "$out"; fail=1; }
again="$(sed -n 's/^Corvane.TraceRules: player 1000 spawns character \([0-9]*\) at .*/\1/p' "$out" | grep -vx 6002 | head -1)"
[ -n "$again" ] || { echo "FAIL: no new soldier after the death"; grep 'spawns character' "$out"; fail=1; }
need "^Corvane.Test.LocalPlayer: body ${again:-none} at " "$out" "the host does not play its new soldier"
# The last frame: the yard's blue-grey sky above the HUD's text, lit.
sky="$("$probe" "$work/last.png" 0 0 1200 200 mean)"
[[ "$sky" =~ ^1920\ 1080\ ([0-9]+)\ ([0-9]+)\ ([0-9]+)$ ]] && [ "${BASH_REMATCH[1]}" -gt 100 ] &&
  [ "${BASH_REMATCH[3]}" -gt "${BASH_REMATCH[1]}" ] ||
  { echo "FAIL: the last frame's sky is '$sky', not the yard's"; fail=1; }
exit "$fail"
