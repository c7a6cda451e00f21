#!/usr/bin/env bash
# End-to-end run of the tank's main gun holding its aim while its shell
# waits: the program ($1) on the sample game root made by the sample-data
# generator ($2). With the squad dead, the player stands 10 m off the tank
# 7801's left flank (23 0 23); its turret turns to him and its main gun (the
# sample cannon) asks for shell after shell ("AI.TraceActors" prints each
# request with its frame). A shell asked for leaves 2 s later, when the
# cannon's fire loop has counted down the time to its next shot; meanwhile
# the coaxial gun, laid with it, goes on firing at him.
#
# A first run finds the frame of the gun's second request. A second run,
# the same script up to then, kills the player 1 s after that request: the
# tank has lost its target while the shell waits. The gun says it holds its
# aim on the point it asked the shell at; the turret stays where it was
# turned while the tank drives off on its patrol, and the shell still
# leaves, along the held turret at the held elevation, towards that point.
# Once it has gone the turret turns back forward. The second run twice
# prints the same lines.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/sample_run_support.sh" tank-shell-hold
script() {
  {
    printf 'Corvane.TraceArmedVehicles 1\nCorvane.TraceCombat 1\nAI.TraceActors 1\n'
    wait_lines 400 "start-up waits"
    printf 'Core.StartGame Sample\\Sample\n'
    wait_lines 5 "the level starts"
    printf 'Corvane.Test.KillCharacter %s\n' 6000 6001 6003 10000001
    wait_lines 160 "the level loads and fades in"
    printf 'Corvane.Test.PlaceCharacter 6002 23 0 23 0\n'
  } >"$1"
  # -exec lines run one a frame, from frame 1: the kill on frame $2.
  if [ -n "${2:-}" ]; then
    n=$(wc -l <"$1")
    wait_lines $(($2 - n - 1)) "the tank engages him" >>"$1"
    printf 'Corvane.Test.KillCharacter 6002\n' >>"$1"
  fi
}
run() {
  "$exe" -novid -fixedstep -frames="$3" -exec="$2" >"$work/$1" 2>&1 ||
    { echo "FAIL: exit code of run $1"; tail -20 "$work/$1"; fail=1; }
}
asks='^AI.TraceActors: vehicle 7801 main gun asks for a shell at '
script "$work/engage.txt"
run engage "$work/engage.txt" 1300
out="$work/engage"
frame=$(grep "$asks" "$out" | sed -n 2p | sed -E 's/.*\(frame ([0-9]+)\)$/\1/')
[ -n "$frame" ] || { echo "FAIL: the tank's main gun did not ask for a second shell"; cat "$out"; exit 1; }
# Each request waits: after the ask the tank's trace (once a second) comes
# round before its shell leaves.
grep -E "$asks|^Vehicle 7801: |^Corvane.TraceCombat: shot by 7801 weapon 770cf6c0 " "$out" | awk '
  /asks for a shell/ { asked = 1; seen = 0; next }
  /^Vehicle 7801/ { if (asked) seen++; next }
  /shot by/ { if (asked) { n++; if (seen < 1) quick++ } asked = 0 }
  END { exit !(n >= 2 && quick == 0) }' ||
  { echo "FAIL: the tank's shells do not wait after the gun asks for them"; fail=1; }
need "^Corvane.TraceCombat: round of 7801 weapon 770cf6c0 bursts at 2[23]\." "$out" "the tank's shells burst at the player"
grep -E "$asks|^Corvane.TraceCombat: shot by 7801 weapon " "$out" | awk '
  /asks for a shell/ { asked = 1; next }
  /weapon 9ef728d6/ { if (asked) ok = 1; next }
  { asked = 0 }
  END { exit !ok }' || { echo "FAIL: the coaxial gun does not fire while a shell waits"; fail=1; }

kill=$((frame + 60))
script "$work/lost.txt" "$kill"
run lost "$work/lost.txt" $((kill + 300))
out="$work/lost"
need "^Corvane.Test.KillCharacter: character 6002 health 0.0" "$out" "the player killed while the shell waits"
# From the kill on: the hold, the shell (the first main gun shot after it),
# and the turret's value on the tank's trace before and after the shell.
tail -n +"$(grep -n -m1 '^Corvane.Test.KillCharacter: character 6002' "$out" | cut -d: -f1)" "$out" |
  grep -E "main gun (holds|asks)|^Vehicle 7801: |^Corvane.TraceCombat: shot by 7801 weapon 770cf6c0 " | awk '
  /main gun asks/ { if (!shot) { print "FAIL: a new shell asked for before the held one left: " $0; bad = 1 } next }
  /main gun holds its aim at/ {
    if (held || shot) next
    split($0, f, "[()]"); split(f[2], p, " "); held = 1; next }
  /^Vehicle 7801: / {
    t = $0; sub(/.*turret /, "", t); split(t, v, " ")
    if (held && !shot) { if (v[1] + 0 < 0.35) { print "FAIL: the turret turned away while the shell waited: " $0; bad = 1 } }
    else if (shot && v[1] + 0 < 0.3) back = 1
    next }
  /shot by 7801/ {
    if (!held) { print "FAIL: the shell left before the gun said it held its aim"; bad = 1; exit }
    if (shot) next
    shot = 1
    s = $0; sub(/.* from /, "", s); split(s, a, "[ ,]+")
    # a[1..3] the muzzle, a[5..7] the direction
    dx = p[1] - a[1]; dy = p[2] - a[2]; dz = p[3] - a[3]; l = sqrt(dx * dx + dy * dy + dz * dz)
    c = (dx * a[5] + dy * a[6] + dz * a[7]) / l
    if (c < 0.998) { print "FAIL: the held shell does not leave towards the point it was asked at: " $0 " (cos " c ")"; bad = 1 }
    if (a[6] < 0.08 || a[6] > 0.12) { print "FAIL: the held shell left at another elevation: " $0; bad = 1 }
    next }
  END {
    if (!held) { print "FAIL: the main gun did not hold its aim once its target was lost"; bad = 1 }
    else if (!shot) { print "FAIL: the held shell never left"; bad = 1 }
    else if (!back) { print "FAIL: the turret did not turn back forward once the shell had gone"; bad = 1 }
    exit bad }' || { grep -E "main gun|7801" "$out" | tail -30; fail=1; }
run again "$work/lost.txt" $((kill + 300))
lines='^Vehicle 7801|^AI.TraceActors: vehicle|^Corvane.TraceCombat: (shot|round|hit|death)'
diff <(grep -E "$lines" "$work/lost") <(grep -E "$lines" "$work/again") >/dev/null ||
  { echo "FAIL: the second run printed other lines"; fail=1; }
exit $fail
