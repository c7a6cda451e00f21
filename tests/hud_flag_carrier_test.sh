#!/usr/bin/env bash
# End-to-end runs of a carried flag on the HUD: the program ($1) on the
# sample game root made by the sample-data generator ($2), the host's last
# frame (-shot, 640 x 360) probed by the PNG probe ($3). Two processes on a
# loopback net of this run's own, paced (they meet in real time): each step
# waits at a gate this script opens once the step before shows in the
# outputs.
# - Capture the flag (game type 8) on "SampleFlag\SampleFlag": the host
#   (team 0) stands back from its base; the client (team 1, by join) is put
#   onto the host's flag at its base (z -3) and takes it, then steps aside
#   holding it. The host's HUD marks the carrier over his head with the own
#   flag's away mark (blue), and its own base, whose flag is gone, with the
#   home-base mark (blue); the enemy flag stays marked orange at its base.
#   Then the host shoots the carrier dead (the "Corvane.Test.KillCharacter"
#   hook): the flag drops where he fell, and its blue mark lies there on the
#   ground; no carrier mark is left over him.
# - The one-flag game (game type 12): the one flag is a side's, at a base
#   drawn at random; a player of the other side is put onto each base in
#   turn and takes it. The host's HUD prints the carrier's hold left, from
#   the rules' hold limit (10 s) down, at the top of its screen
#   ("Qel.HUD.RenderObjectiveTimer").
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" hudcarrier
base="$QUILLFEN_INSTANCE"
net="127.$(( $$ % 200 + 20 )).$(( $$ / 200 % 250 + 5 ))"

in_play() {  # in_play HOST CLIENT
  has '^Corvane.TraceRules: player 1001 spawns character ' "$1" && has '^Corvane.Test.LocalPlayer: body ' "$2" &&
    has '^Corvane.TraceRules: flag of team [01] placed at ' "$1"
}

# pair NAME TYPE HOSTSTEPS CLIENTSTEPS: the host ($work/NAME-host) and the
# client ($work/NAME-client) play a match of game type TYPE; each runs its
# steps (functions printing -exec lines) once both are in play.
pair() {
  local name="$1" type="$2" k rc
  local -a pids=()
  rm -f "$work"/gate-*
  { hold front
    printf 'Corvane.TraceRules 1\nFrontend.ServerSettings.GameTypeIndex %s\nFrontend.ServerSettings.Update\n' "$type"
    printf 'Network.Lan.WaitForPlayers 2\nCorvane.Multiplayer.LanHost SampleFlag\\SampleFlag\n'
    hold play
    "$3"; } >"$work/$name-host.txt"
  { hold front; hold hosting; printf 'Corvane.Multiplayer.LanJoin %s.11 SampleFlag\\SampleFlag\n' "$net"
    printf 'Exec.WaitFor %s 150\n' "$(gate joined)"
    wait_lines 120 "the client plays"
    printf 'Corvane.Test.LocalPlayer\n'
    hold play
    "$4"; } >"$work/$name-client.txt"
  for k in host client; do
    local ip="$net.11"
    [ "$k" = client ] && ip="$net.12"
    { QUILLFEN_INSTANCE="$base-$name-$k" timeout -k 10 300 "$exe" -novid -ip="$ip" -winsize=640,360 \
        -shot="$work/$name-$k.png" -frames=$(($(wc -l <"$work/$name-$k.txt") + 20)) -exec="$work/$name-$k.txt" \
        >"$work/$name-$k" 2>&1; echo $? >"$work/rc-$name-$k"; } &
    pids+=($!)
  done
  local h="$work/$name-host" c="$work/$name-client"
  # The host hosts once both show the front end, and the client joins once
  # it hosts (not after counts of start-up frames).
  await front 120 "$name: a machine did not reach the front end" fronts "$h" "$c"
  await hosting 120 "$name: the host did not host" has "^Network: hosting on $net.11:" "$h"
  await joined 120 "$name: the client did not join" has '^Corvane.TraceRules: player 1001 spawns character ' "$h"
  await play 120 "$name: not both in play with the flags out" in_play "$h" "$c"
  "${5:-true}" "$name"
  await quit 200 "$name: the host did not end" has '^Quillfen: shutting down after ' "$h"
  for k in "${pids[@]}"; do wait "$k" 2>/dev/null; done
  for k in host client; do
    rc="$(cat "$work/rc-$name-$k" 2>/dev/null)"
    [ "$rc" = 0 ] || { echo "FAIL: $name: the $k exited ${rc:-without a code}"; last_words "$work/$name-$k"; fail=1; }
  done
}

# ---- capture the flag: the client carries the host's flag ----

# The level's soldiers shoot the players: while it waits, the host keeps
# the client's soldier alive (full health and a second of no damage, at
# least every 2 s) until it looks.
guard() {  # guard GATE: the gate's wait, a keep-alive every 2 s
  local i
  for i in $(seq 1 75); do printf 'Corvane.Test.KeepAlive %s\nExec.WaitFor %s 2\n' "$client_body" "$(gate "$1")"; done
}
carry_host() {
  printf 'Corvane.Test.PlaceCharacter 6002 2.5 0 -12 0\n'
  guard moved
  for i in 1 2 3 4 5 6; do printf 'Corvane.Test.KeepAlive %s\n' "$client_body"; wait_lines 10 "the HUD draws the carrier"; done
  printf 'Corvane.Test.LocalPlayer\n'
}
drop_host() {
  carry_host
  wait_lines 70 "the keep-alive's second runs out"
  printf 'Corvane.Test.KillCharacter %s\n' "$client_body"
  wait_lines 90 "the flag drops"
  printf 'Corvane.Test.LocalPlayer\n'
}
carry_client() {
  printf 'Corvane.Test.PlaceCharacter local 4.75 0 -3.5 0\n'
  hold taken
  printf 'Corvane.Test.PlaceCharacter local 0 0 -3 0\n'
  wait_lines 300 "the host looks"
}
carry_gates() {  # the take on both machines, then the carrier's step aside
  local h="$work/$1-host" c="$work/$1-client"
  await taken 60 "$1: the client did not take the host's flag" \
    has "^Corvane.TraceRules: body $client_body carries a flag$" "$h"
  await moved 60 "$1: the carrier did not step aside" has '^Corvane.Test.PlaceCharacter: ' "$c"
}
client_body=10000002
# The flag level is the sample level with its soldiers, who shoot at the
# players on the host: a carrier they kill before the host's look (or, in
# the drop run, before the host's own kill) drops the flag wherever he
# fell. Such a run shows nothing of what is looked for here: it is played
# again (twice at most).
shot_early() {  # shot_early NAME LINE: the client died before the host's LINE
  awk -v last="$2" '/^Corvane.TraceRules: kill notice: player 1001 dies/ { dead = 1 }
    $0 == last { found = 1; exit } END { exit !(found && dead) }' "$work/$1-host"
}
for run in carry drop; do
  last='> Corvane.Test.LocalPlayer'
  [ $run = drop ] && last="> Corvane.Test.KillCharacter $client_body"
  for try in 1 2 3; do
    pair $run 8 ${run}_host carry_client carry_gates
    shot_early $run "$last" || break
    echo "$run: the level's soldiers shot the carrier before the host's look (try $try)"
  done
done
# ---- the one flag: whoever is of the other side takes it ----

# Onto each base in turn (the flag stands at one of them), then back.
take_steps() {
  printf 'Corvane.Test.PlaceCharacter %s 4.75 0 -3.5 0\n' "$1"
  wait_lines 20 "the take"
  printf 'Corvane.Test.PlaceCharacter %s 4.75 0 2.5 0\n' "$1"
  wait_lines 20 "the take"
  printf 'Corvane.Test.PlaceCharacter %s %s 0 -12 0\n' "$1" "$2"
}
one_host() {
  hold side
  printf 'Exec.SkipUnless %s %s\n' "$(gate side1)" "$(take_steps 6002 2.5 | wc -l)"
  take_steps 6002 2.5
  hold taken
  wait_lines 20 "the HUD counts the hold"
  printf 'Qel.HUD.RenderObjectiveTimer 0\n'
  wait_lines 5 "the HUD draws"
}
one_client() {
  hold side
  # A joiner fades into its level for 1.5 s of play, with no world update:
  # a take placed in it is never seen. 150 paced frames outlast it.
  wait_lines 150 "the joiner's fade"
  printf 'Exec.SkipUnless %s %s\n' "$(gate side0)" "$(take_steps local 0 | wc -l)"
  take_steps local 0
  wait_lines 400 "the host looks"
}
one_gates() {
  local h="$work/$1-host"
  local side=0
  has '^Corvane.TraceRules: flag of team 1 placed at ' "$h" && side=1
  : >"$(gate "side$side")"
  await side 1 "" true
  await taken 60 "$1: nobody took the one flag" has '^Corvane.TraceRules: body [0-9]* carries a flag$' "$h"
}
pair one 12 one_host one_client one_gates
need '^Corvane.TraceRules: match begins, game type 12$' "$work/one-host" "one: no one-flag match"
grep -A1 '^> Qel.HUD.RenderObjectiveTimer 0' "$work/one-host" | grep -Eq '^00:(0[0-9]|10)$' ||
  { echo "FAIL: one: the timer prints no hold left"; cat "$work/one-host"; fail=1; }
# The timer's white digits over the sky at the top's middle, brighter than
# the sky beside them.
red() { "$probe" "$1" "$2" 18 $(($2 + 50)) 34 mean | cut -d' ' -f3; }
[ $(($(red "$work/one-host.png" 278) - $(red "$work/one-host.png" 200))) -gt 10 ] ||
  { echo "FAIL: one: no timer drawn at the top ($(red "$work/one-host.png" 278) against $(red "$work/one-host.png" 200))"; fail=1; }
[ $(($(red "$work/carry-host.png" 278) - $(red "$work/carry-host.png" 200))) -le 4 ] ||
  { echo "FAIL: carry: a timer drawn outside the one-flag game"; fail=1; }

for run in carry drop; do
  h="$work/$run-host"
  need '^Corvane.TraceRules: match begins, game type 8$' "$h" "$run: no capture-the-flag match"
  need "^Corvane.TraceRules: player 1001 spawns character $client_body " "$h" "$run: the client's soldier is not $client_body"
  need '^Corvane.Test.LocalPlayer: body 6002 at 2.50 0.00 -12.00' "$h" "$run: the host did not step back"
done
need "^Corvane.Test.KillCharacter: character $client_body health 0.0" "$work/drop-host" "the carrier was not killed"

# A 6 x 6 box's mean colour about a pixel; the flag marks' blue and orange.
colour() { "$probe" "$1" $(($2 - 3)) $(($3 - 3)) $(($2 + 3)) $(($3 + 3)) mean | cut -d' ' -f3-5; }
is_blue() { read -r r g b <<<"$(colour "$@")"; [ "$b" -gt 200 ] && [ "$r" -lt 140 ] && [ "$g" -lt 190 ]; }
is_orange() { read -r r g b <<<"$(colour "$@")"; [ "$r" -gt 220 ] && [ "$g" -gt 90 ] && [ "$g" -lt 190 ] && [ "$b" -lt 60 ]; }
# The host stands at (2.5, 0, -12) looking up the yard: the carrier at
# (0, 0, -3) left of the middle, his mark over his head; the own base
# (4.75, 0, -3) and the enemy flag's (4.75, 0, 3) right of it.
is_blue "$work/carry-host.png" 210 165 || { echo "FAIL: no carrier mark over the client ($(colour "$work/carry-host.png" 210 165))"; fail=1; }
is_blue "$work/carry-host.png" 383 242 || { echo "FAIL: no home-base mark at the robbed base ($(colour "$work/carry-host.png" 383 242))"; fail=1; }
is_orange "$work/carry-host.png" 362 220 || { echo "FAIL: the enemy flag is not marked at its base ($(colour "$work/carry-host.png" 362 220))"; fail=1; }
# Shot dead, the carrier drops the flag at his feet: its mark there, none
# over him.
# Where he falls (and so the flag) varies by a body's length: the mark is
# looked for round his feet.
dropped=0
for x in 186 198 210 222 234; do for y in 230 242 254; do is_blue "$work/drop-host.png" $x $y && dropped=1; done; done
[ $dropped = 1 ] || { echo "FAIL: no mark on the dropped flag ($(colour "$work/drop-host.png" 210 242))"; fail=1; }
! is_blue "$work/drop-host.png" 210 165 || { echo "FAIL: the dead carrier is still marked"; fail=1; }
is_blue "$work/drop-host.png" 383 242 || { echo "FAIL: no home-base mark while the own flag lies away"; fail=1; }
[ $fail -eq 0 ] && echo "flag carrier: the HUD marks the carrier, the base he robbed, the flag he dropped and the one-flag hold"
exit $fail
