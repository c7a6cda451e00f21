#!/usr/bin/env bash
# The README's "Play over a LAN" section ($3), played as it is written:
# the program ($1) on the sample game root made by the sample-data
# generator ($2). The section's two start lines give each instance's name
# and options (run headless here: the window stand-in in place of
# "-window"); its two console lines are typed, each into its own instance,
# once that instance shows the front end. Then what the section says a
# player sees: the host's soldier on team 0's row of start points, the
# joiner's on team 1's, each machine showing the other's soldier, the
# scores it names readable; and its way to end: "Core.Quit" on the joiner,
# after which the host prints the line the section quotes and plays on.
# Each step waits on the outputs (a gate), not on frame counts.
set -u
exe="$1"
gen="$2"
readme="$3"
source "$(dirname "$0")/sample_run_support.sh" lanreadme
grep -qx '### Play over a LAN' "$readme" || { echo "FAIL: the README has no \"Play over a LAN\" section"; exit 1; }
# block N: the lines of the section's code block N (1 or 2).
block() {
  awk -v want="$1" '/^### Play over a LAN$/ { on = 1; next } on && /^##/ { exit }
    on && /^```/ { fence++; next } on && fence == 2 * want - 1 { print }' "$readme"
}
section="$(block 1; block 2)"
starts="$(block 1)"
consoles="$(block 2)"
[ "$(printf '%s\n' "$starts" | wc -l)" = 2 ] && [ "$(printf '%s\n' "$consoles" | wc -l)" = 2 ] ||
  { echo "FAIL: the section does not show two start lines and two console lines"; printf '%s\n' "$section"; exit 1; }
# instance LINE: the QUILLFEN_INSTANCE of a start line; options LINE: what
# it passes to the program (behind ./run.sh), -window left out.
instance() { sed -n 's/.*QUILLFEN_INSTANCE=\([^ ]*\) .*/\1/p' <<<"$1"; }
options() { sed -e 's/.*\.\/run\.sh //' -e 's/-window *//' <<<"$1"; }
host_start="$(sed -n 1p <<<"$starts")" join_start="$(sed -n 2p <<<"$starts")"
host_line="$(sed -n 1p <<<"$consoles")" join_line="$(sed -n 2p <<<"$consoles")"
[[ "$host_line" == Corvane.Multiplayer.LanHost\ * ]] && [[ "$join_line" == Corvane.Multiplayer.LanJoin\ * ]] ||
  { echo "FAIL: the host's line is not first or the joiner's not second"; fail=1; }
# The joiner joins the address the host's start binds.
host_ip="$(grep -o -- '-ip=[0-9.]*' <<<"$host_start" | cut -d= -f2)"
[ "$(awk '{print $2}' <<<"$join_line")" = "$host_ip" ] || { echo "FAIL: the joiner does not join the host's address $host_ip"; fail=1; }

gate() { printf '%s/gate-%s' "$work" "$1"; }
hold() { printf 'Exec.WaitFor %s 150\n' "$(gate "$1")"; }
await() {  # await GATE SECONDS WHAT PATTERN FILE
  local end=$((SECONDS + $2))
  until grep -q -- "$4" "$5" 2>/dev/null; do
    [ "$SECONDS" -ge "$end" ] && { echo "FAIL: $3 (not seen in $2 s)"; fail=1; break; }
    sleep 0.2
  done
  : >"$(gate "$1")"
}
{ printf 'Core.TraceGameFlow 1\nCorvane.TraceRules 1\n'; hold host-front; printf '%s\n' "$host_line"
  hold seen; printf 'Corvane.Multiplayer.TDM.VAR.LocalScore\nCorvane.Multiplayer.TDM.VAR.OpposingScore\n'
  hold left; printf 'Core.Quit\n'; } >"$work/host.txt"
{ printf 'Core.TraceGameFlow 1\nCorvane.TraceRules 1\n'; hold join-front; printf '%s\n' "$join_line"
  hold spawned; printf 'Network.TraceReplication 1\n'; hold seen; printf 'Network.TraceReplication 0\nCorvane.Test.LocalPlayer\nCore.Quit\n'; } >"$work/join.txt"
pids=()
for who in host join; do
  start="$([ $who = host ] && echo "$host_start" || echo "$join_start")"
  # shellcheck disable=SC2046
  { QUILLFEN_INSTANCE="$(instance "$start")" timeout -k 10 240 "$exe" $(options "$start") -exec="$work/$who.txt" \
      -frames=$(($(wc -l <"$work/$who.txt") + 30)) >"$work/$who" 2>&1; echo $? >"$work/rc-$who"; } &
  pids+=($!)
done
h="$work/host" j="$work/join"
await host-front 120 "the host did not show the front end" '^Game flow: mode 4 (front end)$' "$h"
await join-front 120 "the joiner did not show the front end" '^Game flow: mode 4 (front end)$' "$j"
await spawned 150 "the joiner's soldier did not spawn" '^Corvane.TraceRules: player 1001 spawns character' "$h"
await seen 60 "the joiner does not show the host's soldier" '^Network.TraceReplication: player 1000 body 6002 at' "$j"
await left 60 "the host did not see the joiner leave" '^Network: machine 1 released, close reason 1$' "$h"
for p in "${pids[@]}"; do wait "$p"; done
for who in host join; do
  [ "$(cat "$work/rc-$who" 2>/dev/null)" = 0 ] || { echo "FAIL: the $who exited $(cat "$work/rc-$who" 2>/dev/null)"; tail -20 "$work/$who"; fail=1; }
done
need "^Corvane.TraceRules: player 1000 spawns character 6002 at start point [0-9] ([-0-9.]* 0.00 -6.00)$" "$h" \
  "the host's soldier is not on team 0's row"
need "^Corvane.TraceRules: player 1001 spawns character [0-9]* at start point [0-9] ([-0-9.]* 0.00 6.00)$" "$h" \
  "the joiner's soldier is not on team 1's row"
need "^Corvane.Test.LocalPlayer: body [0-9]* at [-0-9.]* 0.00 6.00" "$j" "the joiner does not play its soldier"
need '^Corvane.Multiplayer.TDM.VAR.LocalScore: 0$' "$h" "the host's score is not readable as the section names it"
need '^Corvane.Multiplayer.TDM.VAR.OpposingScore: 0$' "$h" "the opposing score is not readable as the section names it"
# The host played on after the joiner left: it quit through its own line.
sed -n '/^Network: machine 1 released/,$p' "$h" | grep -q '^> Core.Quit$' ||
  { echo "FAIL: the host did not play on after the joiner left"; fail=1; }
exit $fail
