#!/usr/bin/env bash
# End-to-end runs of the sample level's trip mines (the program $1 on the
# sample game root made by $2, frames probed with $3). Mine 7901 of the
# player's side: its wire runs across the way from the yard's north-east
# waypoint to the one beyond it. Seen from behind the yard, the last frame
# draws its anchor's post and the red wire beside it. A soldier who hears a
# shot at the far waypoint walks there, crosses the wire and sets the mine
# off: it blows once with its blast's smoke and bang (heard by the player
# across the yard), wounds him and goes. Mine 7902 of the soldiers' side
# near the floor's back edge: the player runs from behind over its wire and
# sets it off (the bang, the smoke he turns to see, his wounds); running
# beside the wire sets nothing off. The same script prints the same lines
# twice.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" tripmine
source "$(dirname "$0")/view_probe_support.sh"
# run NAME FRAMES LINES...: the level started, the lines, FRAMES frames more
# (with the keys and mouse of $work/NAME.keys when there is one).
run() {
  local name="$1" frames="$2"
  shift 2
  {
    printf 'Corvane.TraceTraps 1\nCorvane.TraceCombat 1\n'
    wait_lines 400 'start-up waits'
    printf 'Core.StartGame Sample\\Sample\n'
    wait_lines 100 'the level loads'
    for line in "$@"; do printf '%s\n' "$line"; done
    wait_lines "$frames" 'the level plays'
    printf 'Corvane.Test.LocalPlayer\n'
  } >"$work/$name.txt"
  local input=()
  [ -f "$work/$name.keys" ] && input=(-input="$work/$name.keys")
  "$exe" -novid -fixedstep -frames=$(($(wc -l <"$work/$name.txt") + 1)) -winsize=640,360 -exec="$work/$name.txt" \
    "${input[@]}" -shot="$work/$name.png" -wav="$work/$name.wav" >"$work/$name" 2>&1 ||
    { echo "FAIL: $name: run exit code"; cat "$work/$name"; fail=1; }
}
# The loudest sample and the energy (the mean square of the samples) of
# frames [first, first + count) of a WAV (800 stereo 16-bit samples a
# frame).
loudest() {  # loudest WAV FIRST COUNT
  od -An -td2 -v -j $((44 + $2 * 3200)) -N $(($3 * 3200)) "$1" |
    awk '{ for (i = 1; i <= NF; i++) { v = $i < 0 ? -$i : $i; if (v > m) m = v } } END { print m + 0 }'
}
energy() {  # energy WAV FIRST COUNT
  od -An -td2 -v -j $((44 + $2 * 3200)) -N $(($3 * 3200)) "$1" |
    awk '{ for (i = 1; i <= NF; i++) { s += $i * $i; n++ } } END { printf "%d\n", n ? s / n : 0 }'
}

# ---- drawn: the player stands south of the mine looking north at it
run view 30 'Corvane.Test.PlaceCharacter 6002 11 0 2 0'
need 'Corvane.TraceTraps: trap 7901 (class 32789, owner 999) armed' "$work/view" "the trip mine arms"
# The anchor's post halfway up, a grey (blue at least red); the wire
# beside the anchor, a dark red (red twice green), probed over its few
# rows. The ground there is a brown, red above blue and near green.
look() {  # look WHAT X Y Z HALF TEST
  local p rgb
  p="$(pixel "$work/view" "$2" "$3" "$4")"
  [ -n "$p" ] || { echo "FAIL: the view does not hold the $1"; grep 'LocalPlayer view' "$work/view"; fail=1; return; }
  read -r px py <<<"$p"
  rgb="$("$probe" "$work/view.png" $((px - $5)) $((py - 1)) $((px + $5)) $((py + 1)) mean | cut -d' ' -f3-)"
  read -r r g b <<<"$rgb"
  eval "$6" || { echo "FAIL: the $1 is not drawn at $p ($rgb)"; fail=1; }
}
look "anchor's post" 12.5 -0.3 11.5 1 '[ "$b" -ge "$r" ]'
look "wire" 12.2 -0.14 11.5 2 '[ "$r" -ge $((2 * g)) ]'
# Off the wire, the same colour tests fail on the ground beside it.
look "ground" 12.2 0 13 2 '! [ "$r" -ge $((2 * g)) ] && ! [ "$b" -ge "$r" ]'

# ---- set off: soldier 6001 (whom blasts wound) stands by the yard's
# north-east corner facing south; the player fires a shot at the far
# waypoint behind him and goes off to the floor's far corner, out of the
# soldier's way; the soldier walks to where he heard it, over the wire, and
# the blast wounds him. The effects' trace runs from then on.
walk=('Corvane.Test.PlaceCharacter 6002 15 0 17 0' 'Corvane.Test.PlaceCharacter 6001 7 0 7 180')
for i in $(seq 30); do walk+=('\\ they stand'); done
walk+=('Corvane.Test.MakeNoise 6002 2 10' 'Corvane.Test.PlaceCharacter 6002 -25 0 -22 0' 'Render.Effects.TraceFrames 1')
run walk 700 "${walk[@]}"
need 'Corvane.TraceTraps: trap 7901 sees target 6001' "$work/walk" "the soldier crossing the wire sets the mine off"
need 'Corvane.TraceTraps: trap 7901 (class 32789, owner 999) detonated' "$work/walk" "the trip mine blows"
need 'Corvane.TraceTraps: trap 7901 (class 32789, owner 999) removed after its blast' "$work/walk" "the trip mine goes"
[ "$(grep -c 'trap 7901 (class 32789, owner 999) detonated' "$work/walk")" -eq 1 ] || { echo "FAIL: the mine blows more than once"; fail=1; }
# The blast's hit: right after the blast, on 6001, his health falling.
awk '/^Corvane.TraceTraps: trap 7901 sees target 6001/ { seen = 1; next }
  seen && /^Corvane.TraceCombat: hit 6001 part -1 damage [1-9][0-9.]* health / { hurt = 1 }
  /^Corvane.TraceTraps: trap 7901 .* detonated/ { exit !hurt }
  END { exit !hurt }' "$work/walk" || { echo "FAIL: the blast does not wound the soldier"; grep 'TraceCombat: hit 6001\|7901' "$work/walk" | head; fail=1; }
# Only the walk sets it off: in the view run nobody crosses the wire.
if grep -q 'trap 7901 sees' "$work/view"; then echo "FAIL: the mine went off with nobody on the wire"; fail=1; fi
# Seen: the blast's effect, the mine's, is drawn. Heard: its frame is the
# trace's first frame (the line that turns it on) plus the effect passes
# since; the bang there stands far above the yard's sounds of the half
# second before, though the player hears it from 45 m.
need "Effects: effect [0-9]* of 7901 \"sample_trap_blast\" state 0 time 0.000 layer 0 seen 1" "$work/walk" "the blast shows no effect"
blast=$(awk -v on="$(grep -n '^Render.Effects.TraceFrames 1$' "$work/walk.txt" | cut -d: -f1)" '
  /^Effects: pass / { p = $3 + 0; if (first == "") first = p }
  /^Effects: effect [0-9]* of 7901 "sample_trap_blast"/ { print on + p - first; exit }' "$work/walk")
if [ -z "$blast" ]; then
  echo "FAIL: no frame of the blast"; fail=1
else
  bang=$(loudest "$work/walk.wav" $((blast - 2)) 12)
  loud=$(energy "$work/walk.wav" $((blast - 2)) 12)
  before=$(energy "$work/walk.wav" $((blast - 32)) 30)
  [ "$bang" -gt 8000 ] && [ "$loud" -gt $((before * 8)) ] ||
    { echo "FAIL: the blast at frame $blast is not heard (loudest $bang, energy $loud, $before in the half second before)"; fail=1; }
fi
run walk_again 700 "${walk[@]}"
cmp -s <(grep -E '^Corvane.Trace(Traps|Combat)' "$work/walk") <(grep -E '^Corvane.Trace(Traps|Combat)' "$work/walk_again") ||
  { echo "FAIL: the same script printed different lines"; fail=1; }

# ---- the player sets one off: he stands 3 m behind the wire of mine 7902
# (the soldiers', at z -26.5 from x -1.65 to 1.65), holds W from frame 600
# to 650 (he runs: his gait reaches his Character with his state, and a
# player sets a trap off running), then turns the view left to the mine's
# charge. Beside: the same from 4 m to the right, past the wire's end.
player() {  # player NAME X
  printf '600 key down 0x57\n650 key up 0x57\n651 mouse move -900 0\n653 mouse move -900 0\n655 mouse move -900 0\n' \
    >"$work/$1.keys"
  run "$1" 158 "Corvane.Test.PlaceCharacter local $2 0 -29.5 0"
}
player over 0
player beside 4
need 'Corvane.TraceTraps: trap 7902 (class 32789, owner 999) armed' "$work/over" "the soldiers' trip mine arms"
need 'Corvane.TraceTraps: trap 7902 sees target 6002' "$work/over" "the player running over the wire does not set the mine off"
need 'Corvane.TraceTraps: trap 7902 (class 32789, owner 999) detonated' "$work/over" "the soldiers' mine does not blow"
awk '/^Corvane.TraceTraps: trap 7902 sees target 6002/ { seen = 1; next }
  seen && /^Corvane.TraceCombat: hit 6002 part -1 damage [1-9][0-9.]* health / { hurt++ }
  END { exit hurt < 1 }' "$work/over" || { echo "FAIL: the blast does not wound the player"; grep 'hit 6002\|7902' "$work/over"; fail=1; }
if grep -q 'trap 7902 sees\|hit 6002 ' "$work/beside"; then echo "FAIL: running beside the wire set the mine off"; fail=1; fi
# Heard: the bang in the run's last 23 frames (the blast comes in their
# first few), where beside the wire his steps and the yard's sounds are all.
bang=$(loudest "$work/over.wav" 640 23)
loud=$(energy "$work/over.wav" 640 23)
steps=$(energy "$work/beside.wav" 640 23)
[ "$bang" -gt 8000 ] && [ "$loud" -gt $((steps * 4)) ] ||
  { echo "FAIL: the player's blast is not heard (loudest $bang, energy $loud, $steps beside the wire)"; fail=1; }
# Seen: 1 m above the charge the blast's fire-orange smoke (red far over
# blue) fills his turned view; beside the wire the same point shows the
# floor.
smoke() {  # smoke RUN: the mean colour 1 m above the charge, or nothing
  local p
  p="$(pixel "$work/$1" -1.65 -1.0 -26.5)"
  [ -n "$p" ] && "$probe" "$work/$1.png" $((${p% *} - 3)) $((${p#* } - 3)) $((${p% *} + 3)) $((${p#* } + 3)) mean |
    cut -d' ' -f3-
}
read -r r g b <<<"$(smoke over)"
[ -n "${b:-}" ] && [ $((r - b)) -gt 90 ] || { echo "FAIL: no blast smoke in the player's view (${r:-?} ${g:-?} ${b:-?})"; fail=1; }
read -r r g b <<<"$(smoke beside)"
[ -n "${b:-}" ] && [ $((r - b)) -lt 60 ] || { echo "FAIL: smoke beside the wire (${r:-?} ${g:-?} ${b:-?})"; fail=1; }
player over_again 0
cmp -s <(grep -E '^Corvane.Trace(Traps|Combat)' "$work/over") <(grep -E '^Corvane.Trace(Traps|Combat)' "$work/over_again") ||
  { echo "FAIL: the player's run printed different lines"; fail=1; }
exit $fail
