#!/usr/bin/env bash
# The player's character announced to its manager: the program ($1) on the
# sample game root ($2), the picture probe ($3). "Corvane.Test.PlayerManager"
# prints the local player manager's character, the flag its per-frame steps
# wait on ("has character") and how many announcements reached it.
#  1. Single play of Sample\Sample (-fixedstep, played twice with the same
#     lines): the level's player Character is loaded, and announced, before
#     the manager exists, so the manager knows its character from the bind
#     alone. After "Core.Restart" the reloaded Character announces itself
#     to the manager, once (read on every frame after the restart). The
#     last frame shows the soldier before the view with its HUD.
#  2. A LAN team match of a host and a client (paced): each player's
#     "Player.Die" and "Player.RequestRespawn" bring a new soldier from the
#     host; its announcement reaches the player's manager once, on the host
#     from the host's own Character, on the client from the host, and the
#     manager follows the new soldier. No machine drops an announcement.
#     Played twice: the same lines.
set -u
exe="$1"
gen="$2"
probe="${3:-}"
source "$(dirname "$0")/sample_run_support.sh" announce
base="$QUILLFEN_INSTANCE"
net="127.$(( $$ % 200 + 20 )).$(( $$ / 200 % 250 + 1 ))"
shown() { sed -n 's/^Corvane.Test.PlayerManager: //p' "$1"; }

# ---- single play and a restart
{ wait_lines 400 "start-up"; printf 'Core.StartGame Sample\\Sample\n'; wait_lines 200 "the level plays"
  printf 'Corvane.Test.PlayerManager\nCore.Restart\n'
  for i in $(seq 1 200); do printf 'Corvane.Test.PlayerManager\n'; done; } >"$work/single.txt"
for round in 1 2; do
  QUILLFEN_INSTANCE="$base-single" "$exe" -novid -fixedstep -frames=$(($(wc -l <"$work/single.txt") + 2)) \
    -exec="$work/single.txt" -shot="$work/single-$round.png" >"$work/single-$round" 2>&1 ||
    { echo "FAIL: single play $round: exit code"; tail -20 "$work/single-$round"; fail=1; }
  shown "$work/single-$round" | uniq >"$work/single-$round.lines"
done
cat >"$work/single.expected" <<'LINES'
player 1000, character 6002, has character 1, announced 0
player 1000, character 6002, has character 1, announced 1
LINES
cmp -s "$work/single.expected" "$work/single-1.lines" ||
  { echo "FAIL: single play: the manager did not go as announced"; diff "$work/single.expected" "$work/single-1.lines"; fail=1; }
cmp -s "$work/single-1.lines" "$work/single-2.lines" || { echo "FAIL: single play: the runs differ"; fail=1; }
# The soldier stands dark green before the view, the HUD's
# panel green at the top right.
if [ -n "$probe" ]; then
  body="$("$probe" "$work/single-1.png" 640 800 820 1000 mean)"
  [[ "$body" =~ ^1920\ 1080\ ([0-9]+)\ ([0-9]+)\ ([0-9]+)$ ]] && [ "${BASH_REMATCH[1]}" -lt 60 ] &&
    [ "${BASH_REMATCH[2]}" -lt 60 ] && [ "${BASH_REMATCH[2]}" -ge "${BASH_REMATCH[1]}" ] ||
    { echo "FAIL: single play: no soldier before the view ($body)"; fail=1; }
  bar="$("$probe" "$work/single-1.png" 1660 80 1850 130 mean)"
  [[ "$bar" =~ ^1920\ 1080\ ([0-9]+)\ ([0-9]+)\ ([0-9]+)$ ]] && [ "${BASH_REMATCH[2]}" -gt $((BASH_REMATCH[1] + 60)) ] &&
    [ "${BASH_REMATCH[2]}" -gt $((BASH_REMATCH[3] + 40)) ] || { echo "FAIL: single play: no green HUD panel ($bar)"; fail=1; }
fi

# ---- a LAN team match: both players die and come back
# lines FILE: the host's or the client's lines of one machine's play.
pids=()
names=()
run() {
  QUILLFEN_INSTANCE="$base-$1" timeout -k 10 300 "$exe" -novid -ip="$2" -frames=$(($(wc -l <"$3") + 30)) -exec="$3" \
    >"$work/$1" 2>&1 &
  pids+=($!)
  names+=("$1")
}
finish() {
  local i
  for i in "${!pids[@]}"; do
    wait "${pids[$i]}" || { echo "FAIL: ${names[$i]} exit code"; tail -20 "$work/${names[$i]}"; fail=1; }
  done
  pids=()
  names=()
}
# play START: a machine's -exec file from its start line: it plays, reads
# its manager, dies, reads the countdown's end, asks for its new soldier
# and reads its manager again.
# The host and the client step at gates this script opens from their
# outputs: the host hosts once both show the front end (not after a count
# of start-up frames), the client joins once the host hosts, both look at their
# managers until each follows its first soldier, the host dies and the client once it has seen that death, and look again once the host has made both new
# soldiers; each quits once both have looked.
play() {  # $1: the host's or the client's start, $2: 1 joins
  printf 'Corvane.TraceRules 1\nFrontend.ServerSettings.ForceRespawn 0\n'; hold front
  [ "$2" = 1 ] && hold hosted
  printf '%s\n' "$1"; hold playing; poll managed 'Corvane.Test.PlayerManager'
  [ "$2" = 1 ] && hold died
  printf 'Player.Die\n'; wait_lines 500 "the countdown runs out"
  printf 'Corvane.Player.DisplayRespawnMessage\nPlayer.RequestRespawn\n'; hold again; wait_lines 150 "the new soldier comes"
  printf 'Corvane.Test.PlayerManager\n'; hold looked; printf 'Core.Quit\n'
}
# spawns P N HOST: the host made N soldiers of player P.
spawns() { [ "$(grep -c "^Corvane.TraceRules: player $1 spawns character " "$3")" -ge "$2" ]; }
# follows P FILE HOST: FILE's last look at its manager names player P's
# first soldier as HOST made it.
follows() {
  local first
  first="$(sed -n "s/^Corvane.TraceRules: player $1 spawns character \([0-9]*\) .*/\1/p" "$3" | head -1)"
  [ -n "$first" ] && shown "$2" | tail -1 | grep -q "^player $1, character $first, "
}
looks() { sed -n '/^> Player.RequestRespawn$/,$p' "$1" | grep -q '^Corvane.Test.PlayerManager: '; }
for round in 1 2; do
  rm -f "$work"/gate-*
  # (Made again each round: a poll's gate is shut as its lines are made.)
  play "$(printf 'Network.Lan.WaitForPlayers 2\nCorvane.Multiplayer.LanHost SampleTeam\\SampleTeam')" 0 >"$work/host.txt"
  play "Corvane.Multiplayer.LanJoin $net.11 SampleTeam\\SampleTeam" 1 >"$work/client.txt"
  : >"$work/host-$round"
  : >"$work/client-$round"
  run "host-$round" $net.11 "$work/host.txt"
  run "client-$round" $net.12 "$work/client.txt"
  await front 120 "round $round: a machine did not reach the front end" fronts "$work/host-$round" "$work/client-$round"
  await hosted 120 "round $round: the host did not host" has "^Network: hosting on $net.11:" "$work/host-$round"
  await playing 180 "round $round: the client's soldier did not spawn" \
    eval 'spawns 1001 1 "$work/host-$round" && has "^Corvane.TraceRules: player 1001 is ready\$" "$work/client-$round"'
  await managed 60 "round $round: a machine's manager does not follow its first soldier" \
    eval 'follows 1000 "$work/host-$round" "$work/host-$round" && follows 1001 "$work/client-$round" "$work/host-$round"'
  await died 60 "round $round: the host's death did not reach the client" \
    has '^Corvane.TraceRules: kill notice: player 1000 dies' "$work/client-$round"
  await again 180 "round $round: the host did not make both new soldiers" \
    eval 'spawns 1000 2 "$work/host-$round" && spawns 1001 2 "$work/host-$round"'
  await looked 120 "round $round: a machine did not look again" eval 'looks "$work/host-$round" && looks "$work/client-$round"'
  finish
  h="$work/host-$round" c="$work/client-$round"
  : >"$work/match-$round.lines"
  for p in 1000 1001; do
    f="$h"; [ $p = 1001 ] && f="$c"
    # The player's soldiers as the host made them: the first, then the one
    # its request brought.
    made="$(sed -n "s/^Corvane.TraceRules: player $p spawns character \([0-9]*\) .*/\1/p" "$h" | tr '\n' ' ')"
    set -- $made
    [ $# = 2 ] || { echo "FAIL: round $round: player $p's soldiers are not two ('$made')"; grep spawns "$h"; fail=1; continue; }
    first=$1 again=$2
    need "^Corvane.Player.DisplayRespawnMessage: true$" "$f" "round $round: player $p's countdown did not run out"
    # (It looked until its manager followed the first soldier: the last
    # look before its death.)
    before="$(sed '/^> Player.Die$/q' "$f" | shown /dev/stdin | tail -1)" after="$(shown "$f" | tail -1)"
    # Before its death the manager follows the first soldier, whose
    # announcement may have come before the manager was made (the client's
    # first soldier is made as soon as its machine is ready).
    case "$before" in "player $p, character $first, has character 1, announced "[01]) ;;
      *) echo "FAIL: round $round: player $p's manager does not follow its first soldier ($before)"; fail=1 ;; esac
    n=${before##* }
    [ "$after" = "player $p, character $again, has character 1, announced $((n + 1))" ] ||
      { echo "FAIL: round $round: player $p's new soldier $again was not announced once to its manager ($after)"; fail=1; }
    printf 'player %s: one more announcement, the new soldier followed\n' $p >>"$work/match-$round.lines"
  done
  ! grep -h "^Player manager: message 32824 " "$h" "$c" ||
    { echo "FAIL: round $round: an announcement was dropped"; fail=1; }
done
cmp -s "$work/match-1.lines" "$work/match-2.lines" ||
  { echo "FAIL: the matches' lines differ"; diff "$work/match-1.lines" "$work/match-2.lines"; fail=1; }
# Bad use is refused with a console line.
{ printf 'Corvane.Test.PlayerManager\n'; } >"$work/none.txt"
QUILLFEN_INSTANCE="$base-none" "$exe" -novid -fixedstep -frames=3 -exec="$work/none.txt" >"$work/none" 2>&1
need "^Corvane.Test.PlayerManager: no player manager$" "$work/none" "without a level the hook did not say so"
exit $fail
