#!/usr/bin/env bash
# End-to-end runs of a trip mine the player lays (the program $1 on the
# sample game root made by $2, frames probed with $3). He stands south of
# the yard's way to its north-east waypoint facing north, takes the
# loadout's trip mine (M) and holds the use key (T): the mine goes down
# 0.6 m before him, and while he strafes right (D) the wire runs from it
# to the spot before his feet. Seen from above while he still holds the
# key, the frame draws the wire's preview: the charge at the anchor, the
# red wire and the post at its end, and the HUD's item row the mine's own
# picture. Let go, the key fixes the wire: the mine is placed (owner 6002)
# and arms, and standing back the player sees
# its charge, wire and post in the level. A soldier who hears a shot at
# the far waypoint walks there, crosses the wire and sets it off: its
# blast (the trip mine's class: 20 within its radius) wounds him, its
# effect is drawn and its bang is heard. A wire strafed far past its reach
# is called off, and the same mine is laid again. The same script prints
# the same lines twice.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" tripmine-lay
source "$(dirname "$0")/view_probe_support.sh"
# run NAME FRAMES KEYS LINES...: the level started, the player at the
# wire's start, the lines after FRAMES frames more, then 30 frames, with
# the keys and mouse of $work/KEYS.
run() {
  local name="$1" frames="$2" keys="$3"
  shift 3
  {
    printf 'Corvane.TraceTraps 1\nCorvane.TraceCombat 1\n'
    wait_lines 400 'start-up waits'
    printf 'Core.StartGame Sample\\Sample\n'
    wait_lines 100 'the level loads'
    printf 'Corvane.Test.PlaceCharacter local 8.4 0 8.9 0\n'
    wait_lines "$frames" 'the wire is laid'
    for line in "$@"; do printf '%s\n' "$line"; done
    wait_lines 30 'the level plays'
    printf 'Corvane.Test.LocalPlayer\n'
  } >"$work/$name.txt"
  "$exe" -novid -fixedstep -frames=$(($(wc -l <"$work/$name.txt") + 1)) -winsize=640,360 -exec="$work/$name.txt" \
    -input="$work/$keys" -shot="$work/$name.png" -wav="$work/$name.wav" >"$work/$name" 2>&1 ||
    { echo "FAIL: $name: run exit code"; cat "$work/$name"; fail=1; }
}
# Once the level's opening block has run out: M takes the trip mine, T
# (held) sets it down and lays the wire while D strafes him 2.8 m east.
printf '650 key down 0x4D\n652 key up 0x4D\n665 key down 0x54\n705 key down 0x44\n716 key up 0x44\n' >"$work/lay.keys"
# The same, the key let go at frame 760 (he stands still by then): the
# wire is fixed.
{ cat "$work/lay.keys"; printf '760 key up 0x54\n'; } >"$work/fix.keys"
# look RUN WHAT X Y Z TEST [ROWS]: the mean colour (r g b) of three pixels
# in a row round the screen point of a world point in RUN's last frame
# passes TEST, on the point's row or on one of ROWS rows above or below it
# (a thin wire is drawn a few pixels off the point).
look() {
  local p rgb r g b px py dy
  p="$(pixel "$work/$1" "$3" "$4" "$5")"
  [ -n "$p" ] || { echo "FAIL: $1: the view does not hold the $2"; grep 'LocalPlayer view' "$work/$1"; fail=1; return; }
  read -r px py <<<"$p"
  for dy in $(seq $((-${7:-0})) "${7:-0}"); do
    rgb="$("$probe" "$work/$1.png" $((px - 1)) $((py + dy)) $((px + 1)) $((py + dy + 1)) mean | cut -d' ' -f3-)"
    read -r r g b <<<"$rgb"
    eval "$6" && return
  done
  echo "FAIL: $1: the $2 is not drawn at $p ($rgb)"
  fail=1
}
# bare RUN WHAT X Y Z ROWS: no row within ROWS of the point is the wire's
# red (nothing of the wire reaches there).
bare() {
  local p rgb r g b px py dy
  p="$(pixel "$work/$1" "$3" "$4" "$5")"
  [ -n "$p" ] || { echo "FAIL: $1: the view does not hold the $2"; fail=1; return; }
  read -r px py <<<"$p"
  for dy in $(seq "-$6" "$6"); do
    rgb="$("$probe" "$work/$1.png" $((px - 1)) $((py + dy)) $((px + 1)) $((py + dy + 1)) mean | cut -d' ' -f3-)"
    read -r r g b <<<"$rgb"
    [ "$r" -ge $((2 * g)) ] && { echo "FAIL: $1: the wire reaches the $2 at $px $((py + dy)) ($rgb)"; fail=1; return; }
  done
}
grey='[ "$b" -ge "$r" ] && [ "$r" -gt 60 ]'
red='[ "$r" -ge $((2 * g)) ] && [ "$r" -gt 40 ]'
ground='! [ "$b" -ge "$r" ] && ! [ "$r" -ge $((2 * g)) ]'

# ---- laying: still holding T, he switches to the fly camera (fast, and
# without its easing), which rises over him (the Up arrow), flies on over
# his body (W, too short a press to move him) and looks down before him
# (the mouse); the mine has not been placed.
{ cat "$work/lay.keys"; printf '735 key down 0x26\n740 key up 0x26\n745 key down 0x57\n748 key up 0x57\n755 mouse move 0 550\n'; } \
  >"$work/up.keys"
rise=('Camera.FlyCam.Behaviour.UseAccel 0' 'Camera.FlyCam.Behaviour.Move.Normal 40' 'Player.FlyCam 1')
for i in $(seq 50); do rise+=('\\ the camera rises, flies and turns'); done
run lay 220 up.keys "${rise[@]}"
need 'Corvane.TraceCombat: 6002 puts weapon 06119dfb away' "$work/lay" "the rifle does not go away for the mine"
if grep -q 'owner 6002) placed' "$work/lay"; then echo "FAIL: the mine was placed while the wire was laid"; fail=1; fi
# The anchor's charge (a grey box) 0.6 m before his start, the wire's red
# past its middle, where it rises towards the post's point (from the charge
# it runs along the ground), the post at its end 0.6 m before his feet, and
# the ground beside the wire.
read -r bx bz <<<"$(sed -n 's/^Corvane.Test.LocalPlayer: body 6002 at \([0-9.]*\) [-0-9.]* \([0-9.]*\),.*/\1 \2/p' "$work/lay" | tail -1)"
awk -v x="${bx:-0}" -v z="${bz:-0}" 'BEGIN { exit !(x > 10 && x < 12 && z > 8.8 && z < 9) }' ||
  { echo "FAIL: he did not strafe along the wire (at ${bx:-?} ${bz:-?})"; grep 'LocalPlayer' "$work/lay"; fail=1; bx=11 bz=8.9; }
near="$(awk -v x="$bx" 'BEGIN { printf "%.2f", 8.4 + 0.6 * (x - 8.4) }')"
post="$(awk -v z="$bz" 'BEGIN { printf "%.2f", z + 0.6 }')"
look lay "preview's charge" 8.4 -0.1 9.5 "$grey"
look lay "preview's wire" "$near" -0.12 9.5 "$red" 4
look lay "preview's end post" "$bx" -0.5 "$post" "$grey"
look lay "ground beside the preview" "$near" 0 10.3 "$ground"
# The HUD's item row (page 1100..1164 x 205..237) shows the mine in hand:
# its own amber picture, not the grenade's purple.
read -r r g b <<<"$("$probe" "$work/lay.png" 552 104 580 117 mean | cut -d' ' -f3-)"
[ "$r" -gt 200 ] && [ "$g" -gt 150 ] && [ "$g" -lt $((r - 20)) ] && [ "$b" -lt 120 ] ||
  { echo "FAIL: the item row does not show the trip mine's picture ($r $g $b)"; fail=1; }

# ---- laid: the key let go, then he stands back south-west of the wire,
# which shows to the right of his body.
run laid 330 fix.keys 'Corvane.Test.PlaceCharacter local 7 0 2 0'
mine="$(sed -n 's/^Corvane.TraceTraps: trap \([0-9]*\) (class 32789, owner 6002) placed$/\1/p' "$work/laid" | head -1)"
[ -n "$mine" ] || { echo "FAIL: the laid mine is not placed"; cat "$work/laid"; exit 1; }
need "Corvane.TraceTraps: trap $mine (class 32789, owner 6002) armed" "$work/laid" "the laid mine does not arm"
need 'Corvane.TraceCombat: 6002 takes weapon 06119dfb back' "$work/laid" "the rifle does not come back after the mine"
# The wire runs from the charge where the preview showed it to the end he
# fixed it at.
read -r ax az ex ez <<<"$(sed -n "s/^Corvane.TraceTraps: trap $mine wire from \([-0-9.]*\) [-0-9.]* \([-0-9.]*\) to \([-0-9.]*\) [-0-9.]* \([-0-9.]*\)$/\1 \2 \3 \4/p" "$work/laid")"
awk -v ax="${ax:-0}" -v az="${az:-0}" -v ex="${ex:-0}" -v ez="${ez:-0}" \
  'BEGIN { exit !(ax > 8.3 && ax < 8.5 && az > 9.4 && az < 9.6 && ex > 10 && ex < 12 && ez > 9.4 && ez < 9.6) }' ||
  { echo "FAIL: the wire is not laid from the charge to his strafe's end"; grep "trap $mine" "$work/laid"; fail=1; ax=8.4 ex=11; }
near="$(awk -v a="$ax" -v e="$ex" 'BEGIN { printf "%.2f", a + 0.8 * (e - a) }')"
look laid "laid charge" "$ax" -0.1 9.5 "$grey"
look laid "laid wire" "$near" -0.12 9.5 "$red" 4
look laid "laid post" "$ex" -0.3 9.5 "$grey"
look laid "ground before the wire" "$near" 0 8.6 "$ground"
# The wire model is longer than this wire: stretched to its end, it stops
# at the post.
bare laid "ground past the post" "$(awk -v e="$ex" 'BEGIN { printf "%.2f", e + 0.35 }')" -0.14 9.5 4
if grep -q "trap $mine sees" "$work/laid"; then echo "FAIL: the laid mine went off with nobody on the wire"; fail=1; fi

# ---- too long: he strafes on far past the wire's reach (10 m; 2 s beyond
# 1.05 times that the laying is called off): nothing is placed and the
# rifle comes back. Let go and pressed again, T lays the same mine where
# he now stands: the cancel used none of it.
printf '650 key down 0x4D\n652 key up 0x4D\n665 key down 0x54\n705 key down 0x44\n860 key up 0x44\n1000 key up 0x54\n1010 key down 0x54\n1080 key up 0x54\n' \
  >"$work/long.keys"
run long 610 long.keys
events="$(grep -E '^Corvane.Trace(Combat: 6002 (puts|takes) weapon|Traps: trap [0-9]* .*owner 6002\) placed)' "$work/long" |
  sed -E 's/.*(puts|takes) weapon.*/\1/; s/.*placed$/placed/' | tr '\n' ' ')"
[ "$events" = "puts takes puts placed takes " ] ||
  { echo "FAIL: the over-long wire is not called off and the mine laid again: $events"; cat "$work/long"; fail=1; }
again="$(sed -n 's/^Corvane.TraceTraps: trap [0-9]* wire from \([0-9.]*\) .*/\1/p' "$work/long")"
awk -v x="${again:-0}" 'BEGIN { exit !(x > 19) }' ||
  { echo "FAIL: the mine laid again is not where he stands (${again:-none})"; grep 'wire from\|LocalPlayer:' "$work/long"; fail=1; }

# ---- set off: as in the level's own mine's run, soldier 6001 stands by
# the yard's north-east corner facing south, the player fires a shot at the
# far waypoint and goes off to the floor's far corner; the soldier walks to
# where he heard it, over the laid wire first.
walk=('Corvane.Test.PlaceCharacter 6002 15 0 17 0' 'Corvane.Test.PlaceCharacter 6001 7 0 7 180')
for i in $(seq 30); do walk+=('\\ they stand'); done
walk+=('Corvane.Test.MakeNoise 6002 2 10' 'Corvane.Test.PlaceCharacter 6002 -25 0 -22 0' 'Render.Effects.TraceFrames 1')
for i in $(seq 600); do walk+=('\\ he walks'); done
run walk 330 fix.keys "${walk[@]}"
need "Corvane.TraceTraps: trap $mine sees target 6001" "$work/walk" "the soldier crossing the laid wire does not set it off"
need "Corvane.TraceTraps: trap $mine (class 32789, owner 6002) detonated" "$work/walk" "the laid mine does not blow"
need "Corvane.TraceTraps: trap $mine (class 32789, owner 6002) removed after its blast" "$work/walk" "the laid mine does not go"
[ "$(grep -c "trap $mine (class 32789, owner 6002) detonated" "$work/walk")" -eq 1 ] ||
  { echo "FAIL: the laid mine blows more than once"; fail=1; }
# The blast's hit, right after he is seen: 20 (the class's blast damage)
# off his health.
awk -v m="$mine" '$0 ~ "^Corvane.TraceTraps: trap " m " sees target 6001" { seen = 1; next }
  seen && /^Corvane.TraceCombat: hit 6001 part -1 damage 20.0 health / { hurt = 1 }
  $0 ~ "^Corvane.TraceTraps: trap " m " .* detonated" { exit !hurt }
  END { exit !hurt }' "$work/walk" ||
  { echo "FAIL: the laid mine's blast does not wound the soldier"; grep "hit 6001\|$mine" "$work/walk" | head; fail=1; }
# His walk crosses the laid wire before the level's own mine.
first="$(grep -o 'TraceTraps: trap [0-9]* sees target 6001' "$work/walk" | head -1 | awk '{ print $3 }')"
[ "$first" = "$mine" ] || { echo "FAIL: the soldier set off $first before the laid mine"; fail=1; }
# Seen: the mine's blast effect. Heard: its bang, far above the yard's
# sounds of the half second before (the soldier's steps and calls; the
# player hears it from 45 m).
need "Effects: effect [0-9]* of $mine \"sample_trap_blast\" state 0 time 0.000 layer 0 seen 1" "$work/walk" \
  "the laid mine's blast shows no effect"
blast=$(awk -v on="$(grep -n '^Render.Effects.TraceFrames 1$' "$work/walk.txt" | cut -d: -f1)" -v m="$mine" '
  /^Effects: pass / { p = $3 + 0; if (first == "") first = p }
  $0 ~ "^Effects: effect [0-9]* of " m " \"sample_trap_blast\"" { print on + p - first; exit }' "$work/walk")
loudest() {  # loudest WAV FIRST COUNT: the loudest sample of those frames
  od -An -td2 -v -j $((44 + $2 * 3200)) -N $(($3 * 3200)) "$1" |
    awk '{ for (i = 1; i <= NF; i++) { v = $i < 0 ? -$i : $i; if (v > m) m = v } } END { print m + 0 }'
}
energy() {  # energy WAV FIRST COUNT: their mean square
  od -An -td2 -v -j $((44 + $2 * 3200)) -N $(($3 * 3200)) "$1" |
    awk '{ for (i = 1; i <= NF; i++) { s += $i * $i; n++ } } END { printf "%d\n", n ? s / n : 0 }'
}
if [ -z "$blast" ]; then
  echo "FAIL: no frame of the laid mine's blast"; fail=1
else
  bang=$(loudest "$work/walk.wav" $((blast - 2)) 12)
  loud=$(energy "$work/walk.wav" $((blast - 2)) 12)
  before=$(energy "$work/walk.wav" $((blast - 32)) 30)
  [ "$bang" -gt 8000 ] && [ "$loud" -gt $((before * 4)) ] ||
    { echo "FAIL: the blast at frame $blast is not heard (loudest $bang, energy $loud, $before in the half second before)"; fail=1; }
fi
run walk_again 330 fix.keys "${walk[@]}"
cmp -s <(grep -E '^Corvane.Trace(Traps|Combat)' "$work/walk") <(grep -E '^Corvane.Trace(Traps|Combat)' "$work/walk_again") ||
  { echo "FAIL: the same script printed different lines"; fail=1; }
exit $fail
