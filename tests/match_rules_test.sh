#!/usr/bin/env bash
# End-to-end run of a match's rules on one machine: the program ($1) on the
# sample game root made by the sample-data generator ($2) takes a time
# limit of one minute, sudden death and "Grenades" (the "Items" flag)
# through the front end's settings variables and hosts a team match of the
# sample level alone ("Corvane.Multiplayer.HostAlone"). With no lobby no
# member keeps points, so the teams stay tied: at the time limit sudden
# death begins (the level's sudden-death entity counts it on
# "Sample.SuddenDeaths") and the match goes on. A restart without sudden
# death plays a new match that the time limit ends after 60 s: the host's
# match-end message reaches the game flow, which ends the level with that
# reason. The same run twice prints the same lines.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/sample_run_support.sh" matchrules
{
  printf 'Corvane.TraceRules 1\n'
  wait_lines 399 "start-up waits"
  printf 'Frontend.ServerSettings.TimeLimitMins 1\n'
  printf 'Frontend.ServerSettings.SuddenDeath 1\n'
  printf 'Frontend.ServerSettings.Grenades 0\n'
  printf 'Frontend.ServerSettings.Items\n'
  printf 'Corvane.Multiplayer.HostAlone Sample\\Sample\n'
  wait_lines 4200 "the level loads and the match runs past its minute"
  printf 'Sample.SuddenDeaths\n'
  printf 'Frontend.ServerSettings.SuddenDeath 0\n'
  printf 'Core.Restart\n'
} >"$work/lines.txt"
run() {
  "$exe" -novid -fixedstep -frames=8700 -exec="$work/lines.txt" >"$1" 2>&1
  [ $? -eq 0 ] || { echo "FAIL: run exit code"; cat "$1"; fail=1; }
}
run "$work/one"
need '^Frontend.ServerSettings.Items: false$' "$work/one" "Grenades is not the Items flag"
need '^Sample.SuddenDeaths: 1$' "$work/one" "the level's sudden-death entity did not count the sudden death"
rules="$(grep '^Corvane.TraceRules: ' "$work/one")"
expected='Corvane.TraceRules: match begins, game type 4
Corvane.TraceRules: join entry of player 1000 added
Corvane.TraceRules: play starts at 0.05
Corvane.TraceRules: player 1000 spawns character 6002 at start point 0 (-1.50 0.00 -3.00)
Corvane.TraceRules: join entry of player 1000 0 -> 1
Corvane.TraceRules: join entry of player 1000 1 -> 2
Corvane.TraceRules: join entry of player 1000 2 -> 3
Corvane.TraceRules: sudden-death event 10015
Corvane.TraceRules: sudden death begins after 60.0 s of play
Corvane.TraceRules: match begins, game type 4
Corvane.TraceRules: match end decided, reason 1 after 60.0 s of play
Corvane.TraceRules: match ends, reason 1'
[ "$rules" = "$expected" ] || { echo "FAIL: the matches ran as"; echo "$rules"; cat "$work/one"; fail=1; }
# The restart comes between the tied match and the one the time ends.
order="$(sed -n -e 's/^Corvane.TraceRules: sudden death begins.*/sudden/p' -e 's/^> Core.Restart$/restart/p' \
  -e 's/^Corvane.TraceRules: match end decided.*/decided/p' -e 's/^Corvane.TraceRules: match ends.*/ended/p' \
  "$work/one" | tr '\n' ' ')"
[ "$order" = "sudden restart decided ended " ] || { echo "FAIL: the order was $order"; fail=1; }
grep -q "not from the host\|refused" "$work/one" && { echo "FAIL: a message was dropped"; grep "not from the host\|refused" "$work/one"; fail=1; }
run "$work/two"
lines() { grep '^Corvane\.\|^Frontend\.\|^Sample\.' "$1"; }
diff <(lines "$work/one") <(lines "$work/two") >/dev/null ||
  { echo "FAIL: the same run printed other lines"; diff <(lines "$work/one") <(lines "$work/two"); fail=1; }
exit $fail
