#!/usr/bin/env bash
# LAN matches a player can trust, over loopback UDP: the program ($1) on the
# sample game root made by the sample-data generator ($2), with the hostile
# peer ($3). Every process runs paced on an address of this run's own
# loopback net (127.A.B.x by the process id); each step waits at a gate
# that this script opens once the step before shows in the outputs, so the
# runs hold on a loaded machine.
#  1. A host and a client play the team level under a score limit of 1.
#     A hostile peer asks the host for a challenge and answers it in
#     connect requests from six other addresses and from another port,
#     forges disconnects from other addresses at both machines, floods the
#     client (which answers no LAN queries) and the host with queries, and
#     sends malformed datagrams at both: no phantom player, no dropped
#     client, no crash. Then the host's soldier kills the client's: both
#     machines count the kill in the team scores (1 : 0 from the host's
#     side, 0 : 1 from the client's) and the score limit ends the match on
#     both (reason 2). The client leaves; the host sees it go. The host's
#     console has refused nothing the client sent.
#  2. A host and three clients: each joins, spawns and sees the other
#     players' soldiers; one client leaves and every machine sees the
#     match's score table shrink from four players to three; the host's
#     soldier kills a client's and the score limit ends the match on every
#     machine that is left.
set -u
exe="$1"
gen="$2"
hostile="$3"
source "$(dirname "$0")/sample_run_support.sh" lanmatch
base="$QUILLFEN_INSTANCE"
net="127.$(( $$ % 200 + 20 )).$(( $$ / 200 % 250 + 1 ))"

gate() { printf '%s/gate-%s' "$work" "$1"; }
hold() { printf 'Exec.WaitFor %s 150\n' "$(gate "$1")"; }
# poll GATE LINES: LINES again and again, each round waiting up to a second
# for GATE.
poll() { local i; for i in $(seq 1 90); do printf '%s\nExec.WaitFor %s 1\n' "$2" "$(gate "$1")"; done; }
await() {  # await GATE SECONDS WHAT TEST...
  local g="$1" secs="$2" what="$3" end
  shift 3
  end=$((SECONDS + secs))
  until "$@"; do
    [ "$SECONDS" -ge "$end" ] && { echo "FAIL: $what (not seen in $secs s)"; fail=1; break; }
    sleep 0.2
  done
  : >"$(gate "$g")"
}
every() {  # every PATTERN FILE...: PATTERN in each FILE
  local p="$1" f
  shift
  for f; do grep -q -- "$p" "$f" 2>/dev/null || return 1; done
}
# The answers of a console line, one a line.
answers() { grep --no-group-separator -A1 -x -- "> $1" "$2" | sed -n '2~2p'; }

pids=()
names=()
launch() {  # launch NAME IP FILE [OPTION...]
  local name="$1" ip="$2" file="$3"
  shift 3
  : >"$work/$name"
  { QUILLFEN_INSTANCE="$base-$name" timeout -k 10 400 "$exe" -novid -ip="$ip" -exec="$file" \
      -frames=$(($(wc -l <"$file") + 30)) "$@" >"$work/$name" 2>&1; echo $? >"$work/rc-$name"; } &
  pids+=($!)
  names+=("$name")
}
finish() {
  local i rc
  for i in "${pids[@]}"; do wait "$i" 2>/dev/null; done
  for i in "${names[@]}"; do
    rc="$(cat "$work/rc-$i" 2>/dev/null)"
    [ "$rc" = 0 ] || { echo "FAIL: $i exited ${rc:-without a code}"; last_words "$work/$i"; fail=1; }
  done
  pids=()
  names=()
}
# The character a player's soldier is, by the host's spawn line.
body_of() { sed -n "s/^Corvane.TraceRules: player $1 spawns character \([0-9]*\) .*/\1/p" "$2" | head -1; }
# A refusal or drop on the host, but for the hostile peer's (from .50 up).
# What the host refused or dropped of the honest machines: not the hostile
# peer's datagrams, nor a player state that crossed its soldier's death on
# the wire (sent for a character the host had already let die).
refusals() {
  awk '/^Corvane.TraceCombat: death of [0-9]+ / { dead[$4] = 1; next }
    /^Message 32823 for character [0-9]+ from machine [0-9]+ refused$/ && ($5 in dead) { next }
    /refused|dropped/' "$1" | grep -v -E "a datagram from $net\.([5-9][0-9]):|more datagrams refused"
}
scores() { printf 'Corvane.Multiplayer.TDM.VAR.LocalScore\nCorvane.Multiplayer.TDM.VAR.OpposingScore\n'; }
traces='Core.TraceGameFlow 1\nCorvane.TraceRules 1\nCorvane.TraceCombat 1\n'
settings='Frontend.ServerSettings.ScoreLimit 1\nFrontend.ServerSettings.OneShotKills 1\nFrontend.ServerSettings.TimeLimitMins 10\n'

# ---- 1. a host and a client, and a hostile peer
rm -f "$work"/gate-*
{ printf "$traces$settings"; hold front; printf 'Network.Lan.WaitForPlayers 2\nCorvane.Multiplayer.LanHost SampleTeam\\SampleTeam\n'
  hold spawned; hold attacked; printf 'Network.Stats.ShowSummmaryInConsole\n'; scores
  printf 'Corvane.Test.FireAtPlayer 1001\n'; hold ended; scores; hold left; printf 'Core.Quit\n'; } >"$work/h1.txt"
{ printf "$traces"; hold hosting; printf 'Corvane.Multiplayer.LanJoin %s.11 SampleTeam\\SampleTeam\n' "$net"
  poll mine 'Corvane.Test.LocalPlayer'; printf 'Network.TraceReplication 1\n'
  hold attacked; hold ended; scores; printf 'Network.TraceReplication 0\nCore.Quit\n'; } >"$work/c1.txt"
launch h1 "$net.11" "$work/h1.txt"
launch c1 "$net.12" "$work/c1.txt"
h="$work/h1" c="$work/c1"
await front 120 "1: a machine did not reach the front end" fronts "$h" "$c"
await hosting 60 "1: the host did not host" every "^Network: hosting on $net.11:3658$" "$h"
await spawned 150 "1: the client's soldier did not spawn" every '^Corvane.TraceRules: player 1001 spawns character' "$h"
cb="$(body_of 1001 "$h")"
await mine 60 "1: the client does not play its soldier" every '^Corvane.Test.LocalPlayer: body [0-9]* at' "$c"
await seen 60 "1: the client does not see the host's soldier" \
  every "^Network.TraceReplication: player 1000 body 6002 at" "$c"
# The hostile peer, from .50 up: forged joins at the host, forged
# disconnects at both, floods of queries and malformed datagrams.
"$hostile" forge-joins "$net.11" 3658 "$net.50" 6 >"$work/hostile" 2>&1
"$hostile" forge-disconnects "$net.11" 3658 "$net.60" 4 >>"$work/hostile" 2>&1
"$hostile" forge-disconnects "$net.12" 3658 "$net.70" 4 >>"$work/hostile" 2>&1
"$hostile" flood "$net.12" 3658 "$net.80" 5 >>"$work/hostile" 2>&1 &
flood1=$!
"$hostile" flood "$net.11" 3658 "$net.81" 5 >>"$work/hostile" 2>&1 &
flood2=$!
wait "$flood1" "$flood2"
"$hostile" junk "$net.11" 3658 "$net.90" >>"$work/hostile" 2>&1
"$hostile" junk "$net.12" 3658 "$net.91" >>"$work/hostile" 2>&1
sleep 2
: >"$(gate attacked)"
await ended 120 "1: the score limit did not end the match on both machines" \
  every '^Corvane.TraceRules: match ends, reason 2$' "$h" "$c"
await left 60 "1: the host did not see the client leave" every '^Network: machine 1 released, close reason 1$' "$h"
finish
need '^challenge received$' "$work/hostile" "1: the hostile peer got no challenge"
for k in 1 2 3 4 5 6 7; do
  need "^forged connect $k: reject 14$" "$work/hostile" "1: forged connect $k was not refused with 14"
done
need '^flood: [0-9]* queries sent$' "$work/hostile" "1: no flood"
grep -q '^Network: machine [2-9] joined' "$h" && { echo "FAIL: 1: a forged request joined"; grep joined "$h"; fail=1; }
grep -q '^Corvane.TraceRules: player 100[2-9] ' "$h" && { echo "FAIL: 1: a phantom player"; fail=1; }
need "^- Players       : 2$" "$h" "1: the host does not count 2 players after the attack"
# Released only at the client's own leave, once; the client closed only then.
[ "$(grep -c '^Network: machine 1 released' "$h")" = 1 ] || { echo "FAIL: 1: the client was released more than once"; fail=1; }
sed -n '/^> Core.Quit$/q;p' "$c" | grep -q '^Network: the connection to the host closed' &&
  { echo "FAIL: 1: the client's connection closed before it left"; fail=1; }
need "^Corvane.TraceRules: player 1000 kills player 1001 (character ${cb:-none})$" "$h" "1: the host's kill was not counted"
need '^Corvane.TraceRules: match end decided, reason 2 ' "$h" "1: the host did not decide the end by the score limit"
for f in "$h" "$c"; do
  need '^Corvane.TraceRules: player 1000 has 1 kills, score 1$' "$f" "1: $(basename "$f") does not count the kill"
done
# After the kill: team 0 (the host's) leads 1 : 0 on both machines.
[ "$(answers Corvane.Multiplayer.TDM.VAR.LocalScore "$h" | tr '\n' ' ')" = "Corvane.Multiplayer.TDM.VAR.LocalScore: 0 Corvane.Multiplayer.TDM.VAR.LocalScore: 1 " ] ||
  { echo "FAIL: 1: the host's own score"; answers Corvane.Multiplayer.TDM.VAR.LocalScore "$h"; fail=1; }
[ "$(answers Corvane.Multiplayer.TDM.VAR.OpposingScore "$c" | tail -1)" = "Corvane.Multiplayer.TDM.VAR.OpposingScore: 1" ] ||
  { echo "FAIL: 1: the client's opposing score"; answers Corvane.Multiplayer.TDM.VAR.OpposingScore "$c"; fail=1; }
[ "$(answers Corvane.Multiplayer.TDM.VAR.LocalScore "$c" | tail -1)" = "Corvane.Multiplayer.TDM.VAR.LocalScore: 0" ] ||
  { echo "FAIL: 1: the client's own score"; answers Corvane.Multiplayer.TDM.VAR.LocalScore "$c"; fail=1; }
if refusals "$h" >/dev/null; then echo "FAIL: 1: the host refused the honest client's messages"; refusals "$h" | sort | uniq -c | head; fail=1; fi

# ---- 2. a host and three clients
rm -f "$work"/gate-*
{ printf "$traces$settings"; hold front; printf 'Network.Lan.WaitForPlayers 4\nCorvane.Multiplayer.LanHost SampleTeam\\SampleTeam\n'
  hold spawned; hold left
  poll killed 'Corvane.Test.HitPlayer 1001 200'; hold ended; hold quit; printf 'Core.Quit\n'; } >"$work/h2.txt"
for k in 2 3 4; do
  { printf "$traces"; hold hosting; printf 'Corvane.Multiplayer.LanJoin %s.11 SampleTeam\\SampleTeam\n' "$net"
    hold spawned; printf 'Network.TraceReplication 1\n'; hold seen; printf 'Network.TraceReplication 0\n'
    printf 'Exec.SkipUnless %s 2\nCore.Quit\n\\\\ the leaver quits here\n' "$(gate "leave$k")"
    hold left; hold ended; hold quit; printf 'Core.Quit\n'; } >"$work/c2-$k.txt"
done
launch h2 "$net.11" "$work/h2.txt"
for k in 2 3 4; do launch "c2-$k" "$net.1$k" "$work/c2-$k.txt"; done
h="$work/h2"
await front 120 "2: a machine did not reach the front end" fronts "$h" "$work"/c2-2 "$work"/c2-3 "$work"/c2-4
await hosting 60 "2: the host did not host" every "^Network: hosting on $net.11:3658$" "$h"
spawned_all() { local p; for p in 1000 1001 1002 1003; do [ -n "$(body_of $p "$h")" ] || return 1; done; }
await spawned 180 "2: not every player's soldier spawned" spawned_all
# Each client sees the soldiers of the three other players.
sees_others() {
  local k p me
  for k in 2 3 4; do
    me="$(sed -n 's/^Network: the host gave this machine player \([0-9]*\)$/\1/p' "$work/c2-$k" | head -1)"
    [ -n "$me" ] || return 1
    for p in 1000 1001 1002 1003; do
      [ "$p" = "$me" ] && continue
      grep -q "^Network.TraceReplication: player $p body $(body_of $p "$h") at" "$work/c2-$k" || return 1
    done
  done
}
# The client that leaves once all see each other: the one that plays
# player 1003 (team 1, with 1001); its gate is there before the others'.
leaver=""
for k in 2 3 4; do grep -q '^Network: the host gave this machine player 1003$' "$work/c2-$k" && leaver=$k; done
: >"$(gate "leave${leaver:-none}")"
await seen 90 "2: a client does not see every other player's soldier" sees_others
stayers=()
for k in 2 3 4; do [ "$k" != "$leaver" ] && stayers+=("$work/c2-$k"); done
# The match's score table goes from four players to three on every machine.
await left 90 "2: a machine did not see the client leave" \
  every '^Corvane.TraceRules: the score table lists 3 players$' "$h" "${stayers[@]}"
# The host's soldier hits player 1001's until the kill counts (the shot
# itself is the two machines' case above: here the level's soldiers and the
# rifle's spread may leave a target standing or strike it first).
await killed 90 "2: the host's soldier did not kill player 1001's" \
  every '^Corvane.TraceRules: player 1000 has 1 kills, score 1$' "$h"
await ended 120 "2: the score limit did not end the match on every machine" \
  every '^Corvane.TraceRules: match ends, reason 2$' "$h" "${stayers[@]}"
: >"$(gate quit)"
finish
need '^Network: machine [1-3] released, close reason 1$' "$h" "2: the host did not release the leaver's machine"
for f in "$h" "${stayers[@]}"; do
  awk '/^Corvane.TraceRules: the score table lists 4 players$/ { four = NR }
    /^Corvane.TraceRules: the score table lists 3 players$/ { three = NR } END { exit !(four && three > four) }' "$f" ||
    { echo "FAIL: 2: $(basename "$f") did not list four players, then three"; grep 'score table' "$f"; fail=1; }
  need '^Corvane.TraceRules: player 1000 has 1 kills, score 1$' "$f" "2: $(basename "$f") does not count the kill"
done
if refusals "$h" >/dev/null; then echo "FAIL: 2: the host refused honest clients' messages"; refusals "$h" | sort | uniq -c | head; fail=1; fi
exit $fail
