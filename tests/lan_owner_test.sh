#!/usr/bin/env bash
# What a LAN client owns, over loopback UDP: the program ($1) on the sample
# game root made by the sample-data generator ($2). A host and a client play
# the team level, paced, each step gated on the outputs. The client's
# soldier is set down at the ammunition pickup beside the
# prop, which its own interaction search takes (its rifle's reserve gains
# the pickup's ten rounds), takes the pistol with 2 and fires it once. The host's copy of
# that soldier shows each step: the reserve, the pistol in hand, its round
# gone. The host's console refuses nothing the client sent (the level's
# mine and spawners go off on the host alone), the client keeps no soldier
# the host does not have, and the level's soldiers stand where the host has
# them on both machines.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/sample_run_support.sh" lanown
base="$QUILLFEN_INSTANCE"
net="127.$(( $$ % 200 + 20 )).$(( $$ / 200 % 250 + 1 ))"

hold() { printf 'Exec.WaitFor %s 600\n' "$(gate "$1")"; }
poll() { local i; for i in $(seq 1 90); do printf '%s\nExec.WaitFor %s 1\n' "$2" "$(gate "$1")"; done; }
seen() { grep -q -- "$1" "$2" 2>/dev/null; }
pids=()
names=()
launch() {  # launch NAME IP FILE [OPTION...]
  local name="$1" ip="$2" file="$3"
  shift 3
  : >"$work/$name"
  { QUILLFEN_INSTANCE="$base-$name" timeout -k 10 1100 "$exe" -novid -ip="$ip" -exec="$file" \
      -frames=$(($(wc -l <"$file") + 30)) "$@" >"$work/$name" 2>&1; echo $? >"$work/rc-$name"; } &
  pids+=($!)
  names+=("$name")
}
# The client's soldier: the first body a team match makes after the
# level's own spawned soldier (the host's spawn line says so below).
me=10000002
rifle=06119dfb pistol=0001aad5
traces='Core.TraceGameFlow 1\nCorvane.TraceRules 1\nCorvane.TraceCombat 1\n'
{ printf "$traces"; hold front; printf 'Network.Lan.WaitForPlayers 2\nCorvane.Multiplayer.LanHost SampleTeam\\SampleTeam\n'
  hold spawned; printf 'Corvane.Test.Weapons %s\n' $me; hold picked; poll hostpicked "Corvane.Test.Weapons $me"
  hold switched; poll hostswitched "Corvane.Test.Weapons $me"
  hold fired; poll hostfired "Corvane.Test.Weapons $me"; printf 'Corvane.Test.ListCharacters\n'
  hold left; printf 'Core.Quit\n'; } >"$work/host.txt"
{ printf "$traces"; hold hosting; printf 'Corvane.Multiplayer.LanJoin %s.11 SampleTeam\\SampleTeam\n' "$net"
  poll mine 'Corvane.Test.LocalPlayer'
  printf 'Corvane.Test.Weapons %s\n' $me
  printf 'Corvane.Test.PlaceCharacter %s 3 0 3.1 180\n' $me
  # The search takes the pickup once the soldier stands there and the host
  # has made him its player's (how soon is the network's timing): asked
  # until it shows, then held until the host's copy shows it too.
  poll picked "Corvane.Test.Weapons $me"
  hold hostpicked
  printf 'Corvane.Test.LocalPlayer\n'
  wait_lines 60 "the pistol"
  printf 'Corvane.Test.Weapons %s\n' $me
  wait_lines 59 "the pistol's shot"
  printf 'Corvane.Test.Weapons %s\n' $me
  hold listed; printf 'Corvane.Test.ListCharacters\nCore.Quit\n'; } >"$work/client.txt"
# The keys, by the client's frames after both machines show the pickup
# (held frames do not count): 2, the left button.
at=$(grep -n "^Exec.WaitFor $(gate hostpicked) " "$work/client.txt" | cut -d: -f1)
printf '%d key down 0x32\n%d key up 0x32\n%d mouse button left down\n%d mouse button left up\n' \
  $((at + 5)) $((at + 7)) $((at + 70)) $((at + 72)) >"$work/client.keys"
launch host "$net.11" "$work/host.txt"
launch client "$net.12" "$work/client.txt" -input="$work/client.keys"
h="$work/host" c="$work/client"
await front 120 "a machine did not reach the front end" fronts "$h" "$c"
await hosting 60 "the host did not host" seen "^Network: hosting on $net.11:3658$" "$h"
await spawned 400 "the client's soldier did not spawn" seen '^Corvane.TraceRules: player 1001 spawns character' "$h"
await mine 120 "the client does not play its soldier" seen '^Corvane.Test.LocalPlayer: body [0-9]* at' "$c"
await picked 120 "the client did not take the pickup" seen "^Corvane.Test.Weapons: character $me holds $rifle, 5 rounds, 40 in reserve" "$c"
await hostpicked 120 "the host's copy did not take the pickup's rounds" seen "^Corvane.Test.Weapons: character $me holds $rifle, 5 rounds, 40 in reserve" "$h"
await switched 60 "the client did not take its pistol" seen "^Corvane.Test.Weapons: character $me holds $pistol, 8 rounds" "$c"
await hostswitched 60 "the host's copy did not take the pistol" seen "^Corvane.Test.Weapons: character $me holds $pistol, 8 rounds" "$h"
await fired 60 "the client did not fire its pistol" seen "^Corvane.Test.Weapons: character $me holds $pistol, 7 rounds" "$c"
await hostfired 60 "the host's copy did not count the pistol's round" seen "^Corvane.Test.Weapons: character $me holds $pistol, 7 rounds" "$h"
await listed 60 "the host did not list its characters" seen '^Corvane.Test.ListCharacters: [0-9]* characters$' "$h"
await left 60 "the host did not see the client leave" seen '^Network: machine 1 released, close reason 1$' "$h"
for i in "${pids[@]}"; do wait "$i" 2>/dev/null; done
for i in "${names[@]}"; do
  rc="$(cat "$work/rc-$i" 2>/dev/null)"
  [ "$rc" = 0 ] || { echo "FAIL: $i exited ${rc:-without a code}"; last_words "$work/$i"; fail=1; }
done
need "^Corvane.TraceRules: player 1001 spawns character $me " "$h" "the client's soldier is not character $me"
# The client's own soldier: the reserve before and after the pickup, the pistol, its shot.
answers() { grep "^Corvane.Test.Weapons: character $me " "$1" | sed 's/^Corvane.Test.Weapons: character [0-9]* //' | tr '\n' '|'; }
[ "$(answers "$c" | tr '|' '\n' | uniq | tr '\n' '|')" = "holds $rifle, 5 rounds, 30 in reserve|holds $rifle, 5 rounds, 40 in reserve|holds $pistol, 8 rounds, 24 in reserve|holds $pistol, 7 rounds, 24 in reserve|" ] ||
  { echo "FAIL: the client's soldier's weapons: $(answers "$c" | tr '|' '\n' | uniq | tr '\n' '|')"; fail=1; }
# The host's copy of it goes through the same states, in order (each step
# polled until it shows).
[ "$(answers "$h" | tr '|' '\n' | uniq | tr '\n' '|')" = "holds $rifle, 5 rounds, 30 in reserve|holds $rifle, 5 rounds, 40 in reserve|holds $pistol, 8 rounds, 24 in reserve|holds $pistol, 7 rounds, 24 in reserve|" ] ||
  { echo "FAIL: the host's copy of the client's soldier: $(answers "$h" | tr '|' '\n' | uniq | tr '\n' '|')"; fail=1; }
grep -q "^Corvane.TraceCombat: shot by $me weapon $pistol " "$c" || { echo "FAIL: the client's pistol did not fire"; fail=1; }
# Nothing the honest client sent was refused or dropped.
if grep -E 'refused|dropped' "$h" >/dev/null; then
  echo "FAIL: the host refused the client's messages"; grep -E 'refused|dropped' "$h" | sort | uniq -c | head; fail=1
fi
# The level's soldiers stand where the host has them (the client's are
# bodies of the host's records, without a Character).
soldiers() {
  sed -n -E 's/^Corvane.Test.ListCharacters: (character (600[013]) body|body (600[013]) alone) at (\([^)]*\)).*/\2\3 \4/p' "$1" | sort
}
[ -n "$(soldiers "$h")" ] && [ "$(soldiers "$h")" = "$(soldiers "$c")" ] ||
  { echo "FAIL: the client's soldiers stand elsewhere than the host's"; diff <(soldiers "$h") <(soldiers "$c"); fail=1; }
# No soldier of the client's own: every Character it lists, the host has.
ids() { sed -n 's/^Corvane.Test.ListCharacters: character \([0-9]*\) team.*/\1/p' "$1" | sort -u; }
extra="$(comm -13 <(ids "$h") <(ids "$c"))"
[ -z "$extra" ] || { echo "FAIL: the client has Characters the host does not: $extra"; fail=1; }
[ $fail -eq 0 ] && echo "LAN owner: the client's pickup, its pistol and its shot reach the host's copy; nothing refused"
exit $fail
