#!/usr/bin/env bash
# End-to-end run of a match's rules on one machine: the program ($1) on the
# sample game root made by the sample-data generator ($2) takes a time
# limit of one minute and "Grenades" (the "Items" flag) through the front
# end's settings variables, hosts a team match of the sample level alone
# ("Corvane.Multiplayer.HostAlone"), and after 60 s of play the host decides
# the end by the time limit: the match-end message reaches the game flow,
# which ends the level with that reason. A restart plays a new match that
# ends the same way. The same run twice prints the same lines.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/sample_run_support.sh" matchrules
{
  printf 'Corvane.TraceRules 1\n'
  wait_lines 399 "start-up waits"
  printf 'Frontend.ServerSettings.TimeLimitMins 1\n'
  printf 'Frontend.ServerSettings.Grenades 0\n'
  printf 'Frontend.ServerSettings.Items\n'
  printf 'Corvane.Multiplayer.HostAlone Sample\\Sample\n'
  wait_lines 3900 "the level loads and a minute is played"
  printf 'Core.Restart\n'
} >"$work/lines.txt"
run() {
  "$exe" -novid -fixedstep -frames=9000 -exec="$work/lines.txt" >"$1" 2>&1
  [ $? -eq 0 ] || { echo "FAIL: run exit code"; cat "$1"; fail=1; }
}
run "$work/one"
need '^Frontend.ServerSettings.Items: false$' "$work/one" "Grenades is not the Items flag"
rules="$(grep '^Corvane.TraceRules: ' "$work/one")"
expected='Corvane.TraceRules: match begins, game type 4
Corvane.TraceRules: match end decided, reason 1 after 60.0 s of play
Corvane.TraceRules: match ends, reason 1
Corvane.TraceRules: match begins, game type 4
Corvane.TraceRules: match end decided, reason 1 after 60.0 s of play
Corvane.TraceRules: match ends, reason 1'
[ "$rules" = "$expected" ] || { echo "FAIL: the matches ran as"; echo "$rules"; cat "$work/one"; fail=1; }
# The end reaches the game flow: the level ends after each decision, the
# restart comes between them.
order="$(sed -n -e 's/^Corvane.TraceRules: match end decided.*/decided/p' -e 's/^Corvane.TraceRules: match ends.*/ended/p' \
  -e 's/^> Core.Restart$/restart/p' "$work/one" | tr '\n' ' ')"
[ "$order" = "decided ended restart decided ended " ] || { echo "FAIL: the order was $order"; fail=1; }
grep -q "not from the host\|refused" "$work/one" && { echo "FAIL: a message was dropped"; grep "not from the host\|refused" "$work/one"; fail=1; }
run "$work/two"
lines() { grep '^Corvane\.\|^Frontend\.' "$1"; }
diff <(lines "$work/one") <(lines "$work/two") >/dev/null ||
  { echo "FAIL: the same run printed other lines"; diff <(lines "$work/one") <(lines "$work/two"); fail=1; }
exit $fail
