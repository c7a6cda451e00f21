#!/usr/bin/env bash
# LAN play over a bad network: the program ($1) on the sample game root made
# by the sample-data generator ($2), every process in a network namespace of
# its own with its own address, game root and user folder, on a bridge of
# this run's own. Loss and cut links come from nftables rules in a machine's
# namespace; delay, jitter, duplicates and reordering from a wire filter
# (vde2) between two hub switches, one with a tap in the machine's namespace
# and one with a tap on the bridge. Each case is a team match on the team
# level; each step waits at a gate that this script opens once the step
# before shows in the outputs.
#  loss:  a host and three clients, 5% of the datagrams lost each way on
#         every client's link: every client joins, spawns and sees the
#         others; the host's kill is counted once on every machine and the
#         score limit ends the match everywhere; the transport resends and
#         nothing times out.
#  delay: a host, a client 80 ms (+/- 40 ms) away and a client on a clean
#         link: the far client's soldier walks to and fro on the host and
#         on the watcher without jumps past its history (its place and time every
#         frame), and its shots kill where the host decides, counted once
#         on every machine; its latency shows in its network statistics
#         and on the host's scoreboard.
#  cut:   a host and three clients: one client's link is cut for 10 s
#         while the host kills his soldier, and the match goes on (the
#         kill and the third client's leave reach him after, the newest
#         score table last); cut for
#         25 s, the host releases it at the 20 s time-out, the other
#         client sees it leave, and it returns to the front end with the
#         time-out's reason; it joins again.
#  dup:   a host and a client whose datagrams come twice (30%) and out of
#         order: the kill and the match's end are applied once each.
#  join:  a host and a client play; a second client's link is cut while
#         the host hands it the world's state, and the host's kill ends
#         the match meanwhile: once the link is back the joiner counts the
#         kill and ends its match, once each.
# BADNET_CASES="delay cut" plays only those cases. On a failure the tail of
# every process's output of the case is printed.
# Skipped (77) where namespaces cannot be made or the tools are missing.
set -u
exe="$1"
gen="$2"
skip() { echo "SKIP: $*"; exit 77; }
[ "$(id -u)" = 0 ] || skip "network namespaces need root"
for t in ip nft vde_switch wirefilter; do command -v "$t" >/dev/null || skip "$t is not installed"; done
tag="qfn$$"
# Namespaces of runs that ended without their clean-up (a killed run).
for ns in $(ip netns list 2>/dev/null | awk '{print $1}' | grep -E '^qfn[0-9]+'); do
  pid="$(printf '%s' "$ns" | sed -E 's/^qfn([0-9]+).*/\1/')"
  kill -0 "$pid" 2>/dev/null || ip netns del "$ns" 2>/dev/null
done
ip netns add "${tag}probe" 2>/dev/null || skip "network namespaces cannot be made here"
ip netns del "${tag}probe"

source "$(dirname "$0")/sample_run_support.sh" badnet
cleanup() {
  local f ns
  for f in "$work"/*.pid; do [ -f "$f" ] && kill "$(cat "$f")" 2>/dev/null; done
  for ns in $(ip netns list 2>/dev/null | awk '{print $1}' | grep "^$tag"); do
    ip netns pids "$ns" 2>/dev/null | xargs -r kill -9 2>/dev/null
    ip netns del "$ns" 2>/dev/null
  done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
base="$QUILLFEN_INSTANCE"
started=$SECONDS
playing() { [ -z "${BADNET_CASES:-}" ] || [[ " $BADNET_CASES " == *" $1 "* ]]; }

# ---- the network: one bridge a case, a namespace a machine
net=""    # the case's /24, 10.N.M
bridge="" # the bridge's namespace
caseStarted=$SECONDS
lan() {  # lan CASE INDEX: a bridge of its own for the case
  caseStarted=$SECONDS
  bridge="${tag}b$2"
  net="10.$(( $$ % 200 + 20 )).$2"
  ip netns add "$bridge"
  ip -n "$bridge" link set lo up
  ip -n "$bridge" link add br0 type bridge
  ip -n "$bridge" link set br0 up
}
declare -A ipof
ready() {  # ready WHAT TEST...: TEST holds within 10 s
  local what="$1" i
  shift
  for i in $(seq 1 100); do "$@" && return 0; sleep 0.1; done
  echo "FAIL: $what did not come up"; fail=1
}
wire_runs() { [ -s "$work/wire-$1.pid" ] && kill -0 "$(cat "$work/wire-$1.pid")" 2>/dev/null; }
ns_of() { printf '%s%s' "$tag" "$1"; }
# machine NAME HOST [FILTER...]: NAME's namespace with address $net.HOST on
# the bridge; with FILTER (wirefilter options), through a filtered wire.
machine() {
  local name="$1" hostpart="$2" ns dev
  shift 2
  ns="$(ns_of "$name")"
  ip netns add "$ns"
  ip -n "$ns" link set lo up
  if [ "$#" = 0 ]; then
    dev="${tag}v$hostpart"
    ip link add "${dev}a" type veth peer name "${dev}b"
    ip link set "${dev}a" netns "$ns"
    ip link set "${dev}b" netns "$bridge"
  else
    dev="${tag}t$hostpart"
    ip netns exec "$ns" vde_switch -x -t "${dev}a" -s "$work/vde-$name-a" -d -p "$work/vde-$name-a.pid" >/dev/null
    ip netns exec "$bridge" vde_switch -x -t "${dev}b" -s "$work/vde-$name-b" -d -p "$work/vde-$name-b.pid" >/dev/null
    # A detached switch makes its socket after it returns: the wire joins
    # both once they are there, and the machine plays once the wire runs.
    ready "the switches of $name's wire" test -S "$work/vde-$name-a/ctl" -a -S "$work/vde-$name-b/ctl"
    wirefilter -v "$work/vde-$name-a:$work/vde-$name-b" "$@" --daemon --pidfile "$work/wire-$name.pid" \
      >"$work/wire-$name.log" 2>&1
    ready "$name's wire" wire_runs "$name"
  fi
  ip -n "$bridge" link set "${dev}b" master br0
  ip -n "$bridge" link set "${dev}b" up
  ip -n "$ns" addr add "$net.$hostpart/24" dev "${dev}a"
  ipof[$name]="$net.$hostpart"
  ip -n "$ns" link set "${dev}a" up
  mkdir -p "$work/user-$name"
}
# Rules in the machines' namespaces, on what each receives (a rule on what
# a machine sends would fail its send, which no wire does): PERCENT of the
# datagrams between NAME and the host lost each way, or all of them (a cut).
filter() {  # filter NAME TABLE RULE: RULE on NAME's input, and on the host's from NAME
  ip netns exec "$(ns_of "$1")" nft -f - <<EOF
table inet $2 { chain in { type filter hook input priority -10; meta l4proto udp $3; }; }
EOF
  ip netns exec "$(ns_of h)" nft -f - <<EOF
table inet $2$1 { chain in { type filter hook input priority -10; ip saddr ${ipof[$1]} meta l4proto udp $3; }; }
EOF
}
lose() { filter "$1" loss "numgen random mod 100 < $2 drop"; }
cut_link() { filter "$1" cut drop; }
mend_link() {
  ip netns exec "$(ns_of "$1")" nft delete table inet cut
  ip netns exec "$(ns_of h)" nft delete table inet "cut$1"
}
drop_lan() {  # drop_lan CASE: the case's network goes; its outputs move aside
  local f ns
  echo "$1: the case took $((SECONDS - caseStarted)) s"
  mkdir -p "$work/out-$1"
  for f in "${names[@]}" h c1 c2 c3 far near; do [ -f "$work/$f" ] && mv "$work/$f" "$work/out-$1/"; done
  shown=()
  for f in "$work"/vde-*.pid "$work"/wire-*.pid; do [ -f "$f" ] && kill "$(cat "$f")" 2>/dev/null && rm -f "$f"; done
  for ns in $(ip netns list 2>/dev/null | awk '{print $1}' | grep "^$tag"); do ip netns del "$ns"; done
}

# ---- the processes, their gates and what they print
shown=()  # the outputs of the case's processes, for a failure's tails
explain() {
  local f
  for f in "${shown[@]}"; do
    [ -f "$f" ] || continue
    echo "---- the last lines of $(basename "$f"):"
    tail -25 "$f"
  done
  for f in "$work"/wire-*.log; do [ -s "$f" ] && { echo "---- $(basename "$f"):"; tail -5 "$f"; }; done
}
gate() { printf '%s/gate-%s' "$work" "$1"; }
hold() { printf 'Exec.WaitFor %s 150\n' "$(gate "$1")"; }
# poll GATE LINES: LINES again and again, each round waiting up to a second
# for GATE.
poll() { local i; for i in $(seq 1 90); do printf '%s\nExec.WaitFor %s 1\n' "$2" "$(gate "$1")"; done; }
# until_open GATE ROUNDS LINES: LINES again and again, every frame (no wait
# between rounds), until GATE opens: the rounds left are skipped then (they
# take no frame), ROUNDS at most.
until_open() {
  local g="$1" rounds="$2" n i
  n=$(printf '%s\n' "$3" | wc -l)
  : >"$(gate "$g").shut"
  for i in $(seq 1 "$rounds"); do
    printf 'Exec.SkipUnless %s %d\n%s\n' "$(gate "$g").shut" $((n + (rounds - i) * (n + 1))) "$3"
  done
}
# The frames a process's -exec lines run (the waits at gates count none).
frames_of() { grep -vc '^Exec.WaitFor ' "$1"; }
await() {  # await GATE SECONDS WHAT TEST...
  local g="$1" secs="$2" what="$3" end
  shift 3
  end=$((SECONDS + secs))
  until "$@"; do
    [ "$SECONDS" -ge "$end" ] && { echo "FAIL: $what (not seen in $secs s)"; fail=1; explain; break; }
    sleep 0.2
  done
  : >"$(gate "$g")"
  rm -f "$(gate "$g").shut"
}
every() {  # every PATTERN FILE...: PATTERN in each FILE
  local p="$1" f
  shift
  for f; do grep -q -- "$p" "$f" 2>/dev/null || return 1; done
}
once() {  # once PATTERN FILE WHAT: PATTERN exactly once in FILE
  local n
  n="$(grep -c -- "$1" "$2")"
  [ "$n" = 1 ] || { echo "FAIL: $3 ($n times)"; grep -- "$1" "$2"; echo "---- the last lines of $(basename "$2"):"; tail -25 "$2"; fail=1; }
}
pids=()
names=()
# Each process's bound: 480 s, 900 s under the thread checker (its options
# set, as ./sanitize.sh does), whose frames are several times slower (on a
# loaded machine the delay case's processes there ran past 600 s, each one
# already shutting down); the delay case's walk of 800 frames is given
# 150 s, 400 s there, and its far client's kill 240 s, 600 s there (each
# process 480 s then).
bound=480 watch_bound=150 shoot_bound=240
[ -n "${TSAN_OPTIONS:-}" ] && bound=900 watch_bound=400 shoot_bound=600
launch() {  # launch NAME HOSTPART FILE [OPTION...]: NAME plays FILE in its namespace
  local name="$1" ip="$net.$2" file="$3"
  shift 3
  : >"$work/$name"
  shown+=("$work/$name")
  { ip netns exec "$(ns_of "$name")" env QUILLFEN_INSTANCE="$base-$name" QUILLFEN_USER_ROOT="$work/user-$name" \
      timeout -k 10 "$bound" "$exe" -novid -ip="$ip" -exec="$file" -frames=$(($(wc -l <"$file") + 30)) "$@" \
      >"$work/$name" 2>&1; echo $? >"$work/rc-$name"; } &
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
# The line a console command printed after its echo in FILE (the last one).
answers() { grep --no-group-separator -A1 -x -- "> $1" "$2" | sed -n '2~2p' | tail -1; }
body_of() { sed -n "s/^Corvane.TraceRules: player $1 spawns character \([0-9]*\) .*/\1/p" "$2" | head -1; }
spawned3() { local p; for p in 1000 1001 1002; do [ -n "$(body_of $p "$h")" ] || return 1; done; }
player_of() { sed -n 's/^Network: the host gave this machine player \([0-9]*\)$/\1/p' "$1" | tail -1; }
# Refusals and errors on a machine. One line is known and left for later: a
# client's packed impact record (32860) addressed to the system handler.
refusals() {
  grep -E 'refused|dropped|error' "$1" | grep -v '^Network: message 32860 for destination 1 from machine [1-9] refused$'
}
traces='Core.TraceGameFlow 1\nCorvane.TraceRules 1\nNetwork.TraceTransport 1\n'
settings='Frontend.ServerSettings.ScoreLimit 1\nFrontend.ServerSettings.OneShotKills 1\nFrontend.ServerSettings.TimeLimitMins 10\n'
host_start() {  # host_start PLAYERS [SETTINGS]: the host's first lines
  printf "$traces$settings${2:-}"; hold hostfront
  printf 'Network.Lan.WaitForPlayers %s\nCorvane.Multiplayer.LanHost SampleTeam\\SampleTeam\n' "$1"
}
client_start() { printf "$traces"; hold "${1:-hosting}"; printf 'Corvane.Multiplayer.LanJoin %s.11 SampleTeam\\SampleTeam\n' "$net"; }
# Every process of the case at the front end. A game starts only from
# there: a client still loading at its start-up when the host hosts would
# have its join refused ("refused: a game starts only from the front end")
# and wait for a soldier that never comes, so the host hosts (its gate
# "hostfront") once every client shows the front end too.
at_front() { local n; for n in "${names[@]}"; do every '^Game flow: mode 4 (front end)$' "$work/$n" || return 1; done; }
# The figures of a case: what every machine's transport said as its
# connections ended.
figures() {  # figures CASE FILE...
  local f
  for f in "${@:2}"; do
    awk -v c="$1" -v m="$(basename "$f")" '
      /^Corvane.TraceRules: player [0-9]+ has [0-9]+ kills/ { if ($5 + 0 > most[$3]) most[$3] = $5 + 0 }
      /^Network.TraceTransport: [0-9]+ datagrams resent/ { resent += $2 }
      /^Network.TraceTransport: .* ends \(reason/ {
        n++; if ($(NF-1) + 0 > slow) slow = $(NF-1) + 0
        if ($0 ~ /reason 2\)/) timeouts++ }
      /^Network.TraceTransport: .* had its resend queue at most/ { if ($(NF-1) + 0 > peak) peak = $(NF-1) + 0 }
      /^Network.TraceTransport: .* held [0-9]+ datagrams for their turn/ { held += $4; if ($(NF-1) + 0 > heldMs) heldMs = $(NF-1) + 0 }
      /^Network.TraceTransport: the socket sent [0-9]+ datagrams fewer/ { unsent += $5; lost += $(NF-4) }
      END { kills = 0; for (p in most) kills += most[p]
        printf "%s: %s: %d kills counted, %d datagrams resent, %d connections ended, %d by time-out, resend queue at most %d%% full, slowest acknowledgement %d ms, %d held for their turn (at most %d ms), %d sends the socket did not take, %d lost in its receive buffer\n",
        c, m, kills, resent, n, timeouts, peak, slow, held, heldMs, unsent, lost }' "$f"
  done
}

if playing loss; then
# ---- loss: a host and three clients, 5% lost each way on every client's link
lan loss 1
machine h 11
for k in 1 2 3; do machine "c$k" "1$((k + 1))"; lose "c$k" 5; done
rm -f "$work"/gate-*
{ host_start 4; hold spawned; hold seen; printf 'Corvane.Test.FireAtPlayer 1001\n'; hold ended; hold quit
  printf 'Core.Quit\n'; } >"$work/loss-h.txt"
for k in 1 2 3; do
  { client_start; hold spawned; printf 'Network.TraceReplication 1\n'; hold seen; printf 'Network.TraceReplication 0\n'
    hold ended; hold quit; printf 'Core.Quit\n'; } >"$work/loss-c$k.txt"
done
launch h 11 "$work/loss-h.txt"
for k in 1 2 3; do launch "c$k" "1$((k + 1))" "$work/loss-c$k.txt"; done
h="$work/h"
await hostfront 120 "loss: a machine did not reach the front end" at_front
await hosting 120 "loss: the host did not host" every "^Network: hosting on $net.11:3658$" "$h"
spawned_all() { local p; for p in 1000 1001 1002 1003; do [ -n "$(body_of $p "$h")" ] || return 1; done; }
await spawned 150 "loss: not every player's soldier spawned" spawned_all
sees_others() {  # each client sees the soldiers of the other players
  local k p me
  for k in "$@"; do
    me="$(player_of "$work/c$k")"
    [ -n "$me" ] || return 1
    for p in 1000 1001 1002 1003; do
      [ "$p" = "$me" ] && continue
      grep -q "^Network.TraceReplication: player $p body $(body_of $p "$h") at" "$work/c$k" || return 1
    done
  done
}
await seen 90 "loss: a client does not see every other player's soldier" sees_others 1 2 3
await ended 90 "loss: the score limit did not end the match on every machine" \
  every '^Corvane.TraceRules: match ends, reason 2$' "$h" "$work/c1" "$work/c2" "$work/c3"
: >"$(gate quit)"
finish
for f in "$h" "$work/c1" "$work/c2" "$work/c3"; do
  m="$(basename "$f")"
  once '^Corvane.TraceRules: player 1000 has 1 kills, score 1$' "$f" "loss: $m does not count the kill once"
  once '^Corvane.TraceRules: match ends, reason 2$' "$f" "loss: $m does not end the match once"
  grep -q 'close reason 2' "$f" && { echo "FAIL: loss: $m timed out a connection"; fail=1; }
done
if refusals "$h" >/dev/null; then echo "FAIL: loss: the host refused or failed"; refusals "$h" | sort | uniq -c | head; fail=1; fi
grep -q '^Network.TraceTransport: [0-9]* datagrams resent to' "$h" || { echo "FAIL: loss: the host resent nothing"; fail=1; }
figures loss "$h" "$work/c1" "$work/c2" "$work/c3"
drop_lan loss
fi

if playing delay; then
# ---- delay: a host, a client 80 +/- 40 ms away (walks, shoots) and a watcher
lan delay 2
machine h 11
machine far 12 -d 80+40
machine near 13
rm -f "$work"/gate-*
# The host and the watcher print where the far soldier stands, with the
# game time, every frame until the far client has walked (however slow its
# machine) and 120 frames more (his last states come a latency and a
# history's lag after), then the host the latencies its scoreboard shows
# (rows 0 to 2 of both teams). The level's soldiers shoot players, and the
# game runs on while a process waits at a gate (a slow machine's waits are
# long in game time too): the host keeps the clients' soldiers (the first
# two bodies the match makes after the level's own) alive from their spawn
# to the match's end, so the far one walks and shoots, and takes the
# level's soldiers out once every player's soldier stands: the level's
# three, and the one its spawner made (the first body of 10000001 to
# 10000004 that is no player's: the script leaves a file "kill-ID" for it
# once they spawned). Left in, on a loaded machine they fought through the
# far client's rounds: the host counted 130 shots (runs in a quiet yard
# count one at most), the far client fired 35 times and none killed.
watch() {
  local id
  hold spawned
  if [ "$1" = host ]; then
    printf 'Corvane.Test.KeepAlive %s 3600\n' 10000002 10000003
    printf 'Corvane.Test.KillCharacter %s\n' 6000 6001 6003
    for id in 10000001 10000002 10000003 10000004; do
      printf 'Exec.SkipUnless %s 1\nCorvane.Test.KillCharacter %s\n' "$work/kill-$id" "$id"
    done
  fi
  until_open walked 200 "$(for i in $(seq 1 40); do printf 'Corvane.Test.PlayerBody 1001\n'; done)"
  for i in $(seq 1 120); do printf 'Corvane.Test.PlayerBody 1001\n'; done
  printf 'Network.Stats.ShowSummmaryInConsole\n'
}
scoreboard() { local t r; for t in 1 2; do for r in 0 1 2; do printf 'Corvane.MP.Team%s.GetPlayerLatency %s\n' "$t" "$r"; done; done; }
# Each one's quit takes it back to the front end, where it ends the
# program: a run ends there only at its frame bound, which the rounds'
# lines, skipped once their gate opens, leave far ahead (the host and the
# watcher idled there some 120 s, the far client 150 s).
quit_all() { printf 'Core.Quit\nExec.WaitFor %s 2\nCore.OnQuitApplicationConfirmed\n' "$work/never"; }
{ printf 'Corvane.TraceCombat 1\n'; host_start 3; watch host; scoreboard; hold ended; hold quit; quit_all; } >"$work/delay-h.txt"
# The clients play the host's settings, as a lobby would hand them theirs
# (one shot kills: played with their own, a client's hit took 60 of the
# soldier's 80 and a level soldier's could take the rest first).
# The far client walks its soldier to and fro for 13 s (the stick turns
# every 1.5 s) once the host and the watcher show it, then shoots the
# host player's living soldier (whichever he has then) again and again,
# reloading (X) after every shot, until the host counts the far player's
# kill (the gate "scored"): rounds of a fixed count of frames (its -input
# frames are its -exec lines; held lines do not count), as many as the
# script's bound on the kill lets pass, not a count of rounds timed by a
# machine's frame rate.
{ printf "$settings"; client_start; hold watching; printf 'Corvane.Test.LocalPlayer\n'; } >"$work/delay-far.txt"
walk="$(($(frames_of "$work/delay-far.txt") + 1))"
shot="$(printf 'Corvane.Test.FireAtPlayer 1000\n'; wait_lines 100 "the rifle is worked and reloaded")"
{ for i in $(seq 1 800); do printf 'Corvane.Test.PlayerBody 1001\n'; done
  printf 'Corvane.Test.LocalPlayer\nNetwork.Stats.ShowSummmaryInConsole\nCorvane.TraceCombat 1\n'
} >>"$work/delay-far.txt"
shots="$(($(frames_of "$work/delay-far.txt") + 1))"
{ until_open scored 600 "$shot"; hold ended; hold quit; quit_all; } >>"$work/delay-far.txt"
{ for i in $(seq 0 8); do printf '%d pad 0 stick left 0 %d\n' $((walk + i * 90)) $((i % 2 * 2 - 1)); done
  # The stick is let go after the walk's last frame, whose line shows it held.
  printf '%d pad 0 stick left 0 0\n' $((walk + 802))
  # A round is its skip line, the shot's line and 100 more: the rifle has
  # fired by its 25th frame.
  for i in $(seq 0 599); do printf '%d pad 0 button 0x4000 down\n%d pad 0 button 0x4000 up\n' \
    $((shots + i * 102 + 50)) $((shots + i * 102 + 54)); done; } >"$work/far-keys.txt"
{ printf "$settings"; client_start farjoined; watch near; hold ended; hold quit; quit_all; } >"$work/delay-near.txt"
launch h 11 "$work/delay-h.txt"
launch far 12 "$work/delay-far.txt" -input="$work/far-keys.txt"
launch near 13 "$work/delay-near.txt"
h="$work/h"
await hostfront 120 "delay: a machine did not reach the front end" at_front
await hosting 120 "delay: the host did not host" every "^Network: hosting on $net.11:3658$" "$h"
await farjoined 90 "delay: the far client did not join" every '^Network: the host gave this machine player 1001$' "$work/far"
# Once every player's soldier spawned, the spawner's is the first body of
# 10000001 to 10000004 that is no player's (marked before the gate opens).
spawned_marked() {
  local id
  spawned3 || return 1
  for id in 10000001 10000002 10000003 10000004; do
    if [ "$id" != "$(body_of 1000 "$h")" ] && [ "$id" != "$(body_of 1001 "$h")" ] && [ "$id" != "$(body_of 1002 "$h")" ]; then
      : >"$work/kill-$id"
      return 0
    fi
  done
}
await spawned 150 "delay: not every player's soldier spawned" spawned_marked
# The walk begins once both clients play: through the fade-in of its level
# (the intro state) a joiner neither updates its world nor reads the
# network, and at its first playing frame it takes all that came meanwhile.
watching() {
  every '^Corvane.Test.PlayerBody: player 1001 body [0-9]* at' "$h" "$work/near" &&
    every '^Game flow: playing frame 1$' "$work/far" "$work/near"
}
await watching 60 "delay: the clients do not play, or the host and the watcher do not show the far soldier" watching
walked() { [ "$(grep -c '^Corvane.Test.LocalPlayer: body' "$work/far")" -ge 2 ]; }
await walked "$watch_bound" "delay: the far client did not walk its soldier" walked
await watched 60 "delay: the host and the watcher did not watch the far soldier's walk" \
  every '^- Latency' "$h" "$work/near"
grep '^Corvane.Test.LocalPlayer: body' "$work/far" | tail -1 | sed 's/^/delay: the far client: /'
# Its shots kill where the host decides: it fires until the host counts
# the kill, and the score limit ends the match everywhere.
scored() { has '^Corvane.TraceRules: player 1001 has [0-9]* kills' "$h"; }
await scored "$shoot_bound" "delay: the far client's shots did not kill on the host" scored
fired="$(sed -n 's/^Corvane.Test.FireAt: body [0-9]* fires at character [0-9]*$/fired/p; s/^Corvane.Test.FireAtPlayer: .*; not fired$/not fired (a dead target)/p; s/^Corvane.Test.FireAtPlayer: no body.*/not fired (no body)/p' "$work/far" | sort | uniq -c | tr -s ' \n' ' ')"
echo "delay: the far client's rounds:${fired:- none}"
await ended 90 "delay: the far client's kill did not end the match on every machine" \
  every '^Corvane.TraceRules: match ends, reason 2$' "$h" "$work/far" "$work/near"
: >"$(gate quit)"
finish
for f in "$h" "$work/near" "$work/far"; do
  once '^Corvane.TraceRules: player 1001 has 1 kills, score 1$' "$f" "delay: $(basename "$f") does not count the far client's kill once"
done
# The far soldier was one the host kept alive, and it lived through the
# case (one spawn); the kill was the host player's soldier, decided there.
need '^Corvane.TraceRules: player 1001 spawns character 1000000[23] ' "$h" "delay: the far client's soldier is not one the host keeps alive"
once '^Corvane.TraceRules: player 1001 spawns character' "$h" "delay: the far client's soldier does not live through the case"
need '^Corvane.TraceRules: player 1001 kills player 1000 ' "$h" "delay: the host does not decide the far client's kill of its soldier"
grep '^Corvane.Test.LocalPlayer: body' "$work/far" | grep -q 'move input 0.00 -\?1.00' ||
  { echo "FAIL: delay: the far client's soldier does not walk"; grep '^Corvane.Test.LocalPlayer: body' "$work/far"; fail=1; }
# The far soldier walks on the host, whose copy follows its state, and on
# the watcher, whose copy follows the host's records: to and fro, more than
# 5 m, without jumps past what the body's history allows. The history draws
# it between two of its samples and carries it on at most 0.1 s past the
# newest, so at a turn it can be off its path by a tenth of a second's
# walk, and come back to it: in one frame it moves at most its walk for the
# frame and two tenths of a second (its walk speed the median of the
# frames it moves), with 0.1 m to spare, in all but LIMIT frames: three
# on the host, which maps the far player's own states onto its clock by
# their arrival (a loaded far machine's long frames stamp them short, see
# docs/left-open.md); two on the watcher, which reads the host's records
# (of the host's copy) at the host's time as it follows it. Stamped ahead
# of the clock, its states threw it back by 1 to 3 m at turn after turn,
# on both.
# A frame longer than a fifth of a second adds only that to the game time,
# while the far client's states come on in real time: on the host they land
# together at the end of such a frame (at or before its clock), so its copy
# walks in a frame of game time the real time the clock did not count, and
# the watcher, on the host's clock, draws the host's records of that walk
# the same. Each place line follows a line of the frames' real
# milliseconds; a frame's allowance adds the real time the host's clock did
# not count (its frames' real length past their game time) in the stretch
# of host time the frame drew from (from 0.4 s before the last frame's clock
# or newest state, the history's delay and carry-on and a frame, to this
# frame's); where no host frame was cut short the allowance is the one
# above. The frames that only the uncounted time lets pass are counted.
walk_of() {  # walk_of FILE WHO LIMIT [CLOCKFILE (the host's output)]
  awk -v who="$2" -v limit="$3" -v clocked=$(($# > 3)) '
    FNR == 1 { pass++ }
    /^Corvane.Test.PlayerBody: real ms -?[0-9]+$/ { r = $4 + 0; seen = 1; next }
    clocked && pass == 1 { if ($0 ~ /^Corvane.Test.PlayerBody: player 1001 body [0-9]* at/) {
        t = $11 + 0; if (seen && hn++ && t > ht[hn - 1]) { late = (r - hr) / 1000 - (t - ht[hn - 1]); if (late > 0.005) { hl[hn] = late; cut++; uncounted += late } }
        ht[hn] = t; hr = r; seen = 0 }
      next }
    /^Corvane.Test.PlayerBody: player 1001 body [0-9]* at/ { x = $7; z = $9 + 0; t = $11 + 0; st = ($12 == "state") ? $14 + 0 : t
      if (n++ && t > pt) { d = sqrt((x - px) ^ 2 + (z - pz) ^ 2); path += d; if (d > worst) worst = d
        m++; dd[m] = d; dt[m] = t - pt; from[m] = (pt < ps ? pt : ps) - 0.4; to[m] = t > st ? t : st
        if (d / (t - pt) > 0.5) speed[++moving] = d / (t - pt) }
      px = x; pz = z; pt = t; ps = st }
    END { for (i = 2; i <= moving; i++) { s = speed[i]; for (j = i - 1; j >= 1 && speed[j] > s; j--) speed[j + 1] = speed[j]; speed[j + 1] = s }
      v = moving ? speed[int((moving + 1) / 2)] : 0
      for (i = 1; i <= m; i++) { allowed = v * (dt[i] + 0.2) + 0.1; if (dd[i] <= allowed) continue
        extra = 0; for (j = 2; j <= hn; j++) if (hl[j] > 0 && ht[j] > from[i] && ht[j] <= to[i]) extra += hl[j]
        if (extra > 0 && dd[i] <= allowed + v * extra) { excused++; continue }
        jumps++; if (dd[i] - allowed - v * extra > over) over = dd[i] - allowed - v * extra }
      printf "delay: %s shows the far soldier walk %.1f m in %d frames at %.2f m/s, at most %.3f m a frame, %d of %d moving frames past what its history allows",
        who, path, n, v, worst, jumps, moving
      if (excused) printf " (and %d more past it by no more than the walk of the real time the host did not count)", excused
      printf "\n"
      if (path <= 5) { printf "FAIL: delay: %s does not show the far soldier walk\n", who; exit 1 }
      if (jumps > limit) { printf "FAIL: delay: %s shows the far soldier jump (up to %.3f m past what its history allows)\n", who, over; exit 1 } }' "${@:4}" "$1"
}
# The host's frames cut short by its clock, as the walk check counts them.
cut_of() {  # cut_of FILE
  awk '/^Corvane.Test.PlayerBody: real ms -?[0-9]+$/ { r = $4 + 0; seen = 1; next }
    /^Corvane.Test.PlayerBody: player 1001 body [0-9]* at/ { t = $11 + 0
      if (seen && n++ && t > pt) { late = (r - pr) / 1000 - (t - pt); if (late > 0.005) { cut++; lost += late; if (late > most) most = late } }
      pt = t; pr = r; seen = 0 }
    END { if (!n) { print "delay: the host printed no real time of its frames"; exit }
      printf "delay: %d of the host'"'"'s %d watching frames were longer than its clock counts (%.2f s of real time uncounted, at most %.2f s in a frame)\n", cut, n, lost, most }' "$1"
}
# On a loaded machine the far client's own soldier can be thrown where it
# is played (the history that draws it, see docs/left-open.md): the copies
# may show those throws too, on top of their own allowance.
own="$(walk_of "$work/far" "the far client itself" 100000)"
echo "$own"
thrown="$(printf '%s\n' "$own" | sed -n 's/.*, \([0-9]*\) of [0-9]* moving frames past.*/\1/p')"
cut_of "$h"
walk_of "$h" "the host" $((3 + ${thrown:-0})) "$h" || fail=1
walk_of "$work/near" "the watcher" $((2 + ${thrown:-0})) "$h" || fail=1
latency="$(sed -n 's/^- Latency *: \([0-9]*\) ms.$/\1/p' "$work/far" | head -1)"
[ "${latency:-0}" -ge 80 ] || { echo "FAIL: delay: the far client's latency reads ${latency:-nothing}"; fail=1; }
echo "delay: the far client's latency ${latency:-none} ms"
# The host's scoreboard shows the far player's round trip: one row of at
# least 80 ms (the host's own player reads 0, the watcher's a clean link).
pings="$(for t in 1 2; do for r in 0 1 2; do answers "Corvane.MP.Team$t.GetPlayerLatency $r" "$h"; done; done | grep -E '^[0-9]+$')"
echo "delay: the host's scoreboard shows latencies $(echo $pings)"
[ "$(echo "$pings" | awk '$1 >= 80' | wc -l)" = 1 ] ||
  { echo "FAIL: delay: the host's scoreboard does not show the far player's latency"; fail=1; }
if refusals "$h" >/dev/null; then echo "FAIL: delay: the host refused or failed"; refusals "$h" | sort | uniq -c | head; fail=1; fi
figures delay "$h" "$work/far" "$work/near"
drop_lan delay
fi

if playing cut; then
# ---- cut: a host and three clients; one client's link cut for 10 s while
# the host kills his soldier, then 25 s; another client leaves between the
# cuts
lan cut 3
machine h 11
machine c1 12
machine c2 13
machine c3 14
rm -f "$work"/gate-*
# The kill does not end the match: the score limit is 10 here.
{ host_start 4 'Frontend.ServerSettings.ScoreLimit 10\n'; hold spawned; hold fire; printf 'Corvane.Test.FireAtPlayer 1001\n'
  hold back; hold released; hold rejoined; hold quit; printf 'Core.Quit\n'; } >"$work/cut-h.txt"
{ client_start; poll mine 'Corvane.Test.LocalPlayer'; hold cut1; hold back; hold cut2; hold released
  poll front 'Corvane.Test.LocalPlayer'
  printf 'Corvane.Multiplayer.LanJoin %s.11 SampleTeam\\SampleTeam\n' "$net"; hold rejoined; hold quit
  printf 'Core.Quit\n'; } >"$work/cut-c1.txt"
{ client_start c1joined; poll mine 'Corvane.Test.LocalPlayer'; hold back; hold released; hold quit; printf 'Core.Quit\n'; } >"$work/cut-c2.txt"
{ client_start c2joined; hold spawned; hold cut1; printf 'Core.Quit\n'; } >"$work/cut-c3.txt"
launch h 11 "$work/cut-h.txt"
for k in 1 2 3; do launch "c$k" "1$((k + 1))" "$work/cut-c$k.txt"; done
h="$work/h" c1="$work/c1" c2="$work/c2"
await hostfront 120 "cut: a machine did not reach the front end" at_front
await hosting 120 "cut: the host did not host" every "^Network: hosting on $net.11:3658$" "$h"
await c1joined 90 "cut: the first client did not join" every '^Network: the host gave this machine player 1001$' "$c1"
await c2joined 90 "cut: the second client did not join" every '^Network: the host gave this machine player 1002$' "$c2"
spawned4() { local p; for p in 1000 1001 1002 1003; do [ -n "$(body_of $p "$h")" ] || return 1; done; }
await spawned 150 "cut: not every player's soldier spawned" spawned4
# The link is cut once both clients play their soldiers; the host shoots
# the cut client's soldier and counts the kill while the link is down.
await mine 60 "cut: a client does not play its soldier" every '^Corvane.Test.LocalPlayer: body [0-9]* at' "$c1" "$c2"
kill1='^Corvane.TraceRules: player 1000 has 1 kills, score 1$'
cut_link c1
cutAt=$SECONDS
killed() { grep -q "$kill1" "$h"; }
: >"$(gate fire)"
# The cut lasts 10 s, longer (up to 15 s, still below the time-out) only
# when the host is slow to shoot.
cutFor=10
await killed 15 "cut: the host did not count its kill during the cut" killed
[ $((SECONDS - cutAt)) -lt $cutFor ] && sleep $((cutFor - (SECONDS - cutAt)))
grep -q "$kill1" "$c1" && { echo "FAIL: cut: the cut client counted the kill through a cut link"; fail=1; }
mend_link c1
echo "cut: the link was cut for $((SECONDS - cutAt)) s"
# After the cut the match goes on: what the host sent meanwhile arrives
# (the kill is counted on the cut client and the other one), the third
# client leaves, and the cut client hears of it as the other does (four
# players, then three).
after1="$(wc -l <"$c1")" after2="$(wc -l <"$c2")"
: >"$(gate cut1)"
back() {
  tail -n +"$after1" "$c1" | grep -q '^Corvane.TraceRules: the score table lists 3 players$' &&
    tail -n +"$after2" "$c2" | grep -q '^Corvane.TraceRules: the score table lists 3 players$' &&
    every "$kill1" "$c1" "$c2"
}
await back 60 "cut: play did not go on after a cut of $cutFor s (the kill and the leave on both clients)" back
grep -q 'close reason [^1]' "$h" "$c1" && { echo "FAIL: cut: a connection closed on a cut of $cutFor s"; grep 'close reason' "$h" "$c1"; fail=1; }
for f in "$c1" "$c2"; do once "$kill1" "$f" "cut: $(basename "$f") does not count the kill during the cut once"; done
cut_link c1
after2="$(wc -l <"$c2")"
: >"$(gate cut2)"
cutAt=$SECONDS
# The host releases him at the time-out (close reason 2), 20 s after the
# last datagram it had from him: his resend queue there holds what the host
# sent meanwhile.
await released 40 "cut: the host did not release the cut client" \
  every '^Network: machine [0-9]* released, close reason 2$' "$h"
releasedAfter=$((SECONDS - cutAt))
echo "cut: the host released the cut client $releasedAfter s after the cut, $(grep -o 'released, close reason [0-9]*$' "$h" | grep -v 'reason 1$')"
[ "$releasedAfter" -ge 18 ] || { echo "FAIL: cut: the host released the cut client before the time-out"; fail=1; }
grep -q 'released, close reason 5$' "$h" && { echo "FAIL: cut: the host's resend queue for the cut client overflowed"; fail=1; }
gone() { tail -n +"$after2" "$c2" | grep -q '^Corvane.TraceRules: the score table lists 2 players$'; }
await gone 30 "cut: the other client did not see him leave" gone
await timedout 40 "cut: the cut client did not give up the match" \
  every '^Network: the connection to the host closed, close reason 2, disconnect reason' "$c1"
echo "cut: the cut client gave up the match $((SECONDS - cutAt)) s after the cut"
mend_link c1
front_again() { [ "$(grep -c '^Game flow: mode 4 (front end)$' "$c1")" -ge 2 ]; }
await front 60 "cut: the cut client did not return to the front end" front_again
# He joins again: a soldier of his spawns on the host, and the other client
# counts three players again.
rejoined() {
  [ "$(grep -c '^Network: the host gave this machine player' "$c1")" -ge 2 ] &&
    sed -n '/^Network: machine [0-9]* released, close reason 2$/,$p' "$h" | grep -q '^Corvane.TraceRules: player [0-9]* spawns character' &&
    tail -n +"$after2" "$c2" | sed -n '/^Corvane.TraceRules: the score table lists 2 players$/,$p' |
      grep -q '^Corvane.TraceRules: the score table lists 3 players$'
}
await rejoined 90 "cut: the cut client could not join again" rejoined
: >"$(gate quit)"
finish
# What the host sent during the first cut came after it in order: the
# newest score table (three players, once the third client left) last,
# whatever came up to the second cut's time-out.
tables="$(tail -n +"$after1" "$c1" | sed '/^Network: the connection to the host closed/q' |
  sed -n 's/^Corvane.TraceRules: the score table lists \([0-9]*\) players$/\1/p' | tr '\n' ' ')"
echo "cut: after the first cut the cut client's score table listed ${tables:-nothing}players"
[ "$(echo $tables | awk '{print $NF}')" = 3 ] ||
  { echo "FAIL: cut: the cut client did not show the newest score table last"; fail=1; }
sed -n 's/^Network: the connection to the host closed, close reason 2, disconnect reason \([0-9]*\)$/cut: the cut client'"'"'s disconnect reason \1/p' "$c1"
figures cut "$h" "$c1" "$c2" "$work/c3"
drop_lan cut
fi

if playing dup; then
# ---- dup: a host and a client whose datagrams come twice and out of order
lan dup 4
machine h 11
machine c1 12 -D 30 -N -d 20+20
rm -f "$work"/gate-*
{ host_start 2; hold mine; printf 'Corvane.Test.FireAtPlayer 1001\n'; hold ended; hold quit; printf 'Core.Quit\n'; } >"$work/dup-h.txt"
{ client_start; printf 'Network.TraceReplication 1\n'; poll mine 'Corvane.Test.LocalPlayer'; hold ended; hold quit
  printf 'Core.Quit\n'; } >"$work/dup-c1.txt"
launch h 11 "$work/dup-h.txt"
launch c1 12 "$work/dup-c1.txt"
h="$work/h"
await hostfront 120 "dup: a machine did not reach the front end" at_front
await hosting 120 "dup: the host did not host" every "^Network: hosting on $net.11:3658$" "$h"
await spawned 150 "dup: the client's soldier did not spawn" every '^Corvane.TraceRules: player 1001 spawns character' "$h"
# The host shoots once the client plays its soldier and sees the host's.
mine() { every '^Corvane.Test.LocalPlayer: body [0-9]* at' "$work/c1" && every '^Network.TraceReplication: player 1000 body 6002 at' "$work/c1"; }
await mine 60 "dup: the client does not play its soldier" mine
await ended 90 "dup: the score limit did not end the match on both machines" \
  every '^Corvane.TraceRules: match ends, reason 2$' "$h" "$work/c1"
: >"$(gate quit)"
finish
for f in "$h" "$work/c1"; do
  m="$(basename "$f")"
  once '^Corvane.TraceRules: player 1000 has 1 kills, score 1$' "$f" "dup: $m does not count the kill once"
  once '^Corvane.TraceRules: match ends, reason 2$' "$f" "dup: $m does not end the match once"
done
if refusals "$h" >/dev/null; then echo "FAIL: dup: the host refused or failed"; refusals "$h" | sort | uniq -c | head; fail=1; fi
once '^Corvane.TraceRules: player 1001 spawns character' "$h" "dup: the host does not spawn the client once"
figures dup "$h" "$work/c1"
drop_lan dup
fi

if playing join; then
# ---- join: a host and a client play; a second client joins, and its link
# is cut while the host hands it the world's state; meanwhile the host's
# kill ends the match by the score limit
lan join 5
machine h 11
machine c1 12
machine c2 13
rm -f "$work"/gate-*
{ host_start 2; hold fire; printf 'Corvane.Test.FireAtPlayer 1001\n'; hold ended; hold quit; printf 'Core.Quit\n'; } >"$work/join-h.txt"
{ client_start; poll mine 'Corvane.Test.LocalPlayer'; hold ended; hold quit; printf 'Core.Quit\n'; } >"$work/join-c1.txt"
{ client_start mine; hold ended; hold quit; printf 'Core.Quit\n'; } >"$work/join-c2.txt"
launch h 11 "$work/join-h.txt"
launch c1 12 "$work/join-c1.txt"
launch c2 13 "$work/join-c2.txt"
h="$work/h" c1="$work/c1" c2="$work/c2"
await hostfront 120 "join: a machine did not reach the front end" at_front
await hosting 120 "join: the host did not host" every "^Network: hosting on $net.11:3658$" "$h"
await mine 150 "join: the first client does not play its soldier" every '^Corvane.Test.LocalPlayer: body [0-9]* at' "$c1"
# The second client's link goes once the host took its connection; the
# host hands its player the world's state, and shoots the first client's
# soldier while the second cannot answer.
await c2joined 90 "join: the host did not take the second client" every '^Network: machine [0-9]* joined from '"$net"'.13:' "$h"
cut_link c2
handed() { grep -q '^Corvane.TraceRules: join entry of player 1002 0 -> 1$' "$h"; }
await handed 60 "join: the host did not hand the second client's player the world" handed
: >"$(gate fire)"
await decided 30 "join: the host's kill did not end the match" every '^Corvane.TraceRules: match ends, reason 2$' "$h"
grep -q '^Corvane.TraceRules: join entry of player 1002 2 -> 3$' "$h" &&
  { echo "FAIL: join: the second client was ready through a cut link"; fail=1; }
mend_link c2
# Once the link is back the joiner takes the world, the kill and the end.
await ended 90 "join: the match's end did not reach every machine" \
  every '^Corvane.TraceRules: match ends, reason 2$' "$h" "$c1" "$c2"
: >"$(gate quit)"
finish
for f in "$h" "$c1" "$c2"; do
  m="$(basename "$f")"
  once '^Corvane.TraceRules: player 1000 has 1 kills, score 1$' "$f" "join: $m does not count the kill once"
  once '^Corvane.TraceRules: match ends, reason 2$' "$f" "join: $m does not end the match once"
done
if refusals "$h" >/dev/null; then echo "FAIL: join: the host refused or failed"; refusals "$h" | sort | uniq -c | head; fail=1; fi
figures join "$h" "$c1" "$c2"
drop_lan join
fi

echo "the run took $((SECONDS - started)) s"
exit $fail
