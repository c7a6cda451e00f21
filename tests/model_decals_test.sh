#!/usr/bin/env bash
# End-to-end run of the model passes' extras: the program ($1) on the sample
# game root made by the sample-data generator ($2) plays the sample level
# with the skinned renderer's trace on; every frame's opaque and translucent
# model passes run the bodies' render hooks, the run ends with exit 0 and
# the device's live-object report holds nothing of the model decals. A
# long scoped kill's bullet camera flies its bullet model along the path
# and shows the soldier through the X-ray view: his bones inside the
# window's black.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" model_decals
{ printf 'Render.Skin.Trace 1\nRender.Decals.Trace 1\n'; wait_lines 400 "start-up waits 6 s"; printf 'Core.StartGame Sample\\Sample\n'; } >"$work/start.txt"
"$exe" -novid -fixedstep -frames=560 -exec="$work/start.txt" >"$work/play" 2>&1
[ $? -eq 0 ] || { echo "FAIL: level run exit code"; tail -20 "$work/play"; fail=1; }
for pass in opaque translucent; do
  [ "$(grep -c "^SkinRenderer: [0-9]* body render hooks ran in the $pass model pass" "$work/play")" -ge 10 ] ||
    { echo "FAIL: the $pass model pass does not run the body render hooks"; fail=1; }
done
# Both passes of a frame, in order, between two frames' queue draws.
grep "^SkinRenderer: [0-9]* body render hooks" "$work/play" | head -2 | tr '\n' '|' |
  grep -q "opaque model pass|.*translucent model pass|" || { echo "FAIL: the passes run out of order"; fail=1; }
need "^gpu: device released" "$work/play" "the live-object report"
if grep -q "^gpu: live.*Model decals" "$work/play"; then echo "FAIL: model-decal objects alive at shutdown"; fail=1; fi
# A wound on a body: the blood decal a hit from the front leaves on soldier
# 6001 (in view) is queued, projected on the model-decal worker and
# uploaded, then drawn after his model with its bones; the run still ends
# with no model-decal object alive.
{
  printf 'Render.Decals.Trace 1\nRender.WorldMesh.Trace 1\n'
  wait_lines 399 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 211 "the level loads"
  printf 'Corvane.Test.WoundCharacter 6001\n'
  wait_lines 30 "the wound is drawn"
  printf 'Render.Decals.Trace 0\n'
} >"$work/wound.txt"
"$exe" -novid -fixedstep -frames=680 -exec="$work/wound.txt" -shot="$work/wound.png" >"$work/wound" 2>&1
[ $? -eq 0 ] || { echo "FAIL: wound run exit code"; tail -20 "$work/wound"; fail=1; }
need "^Corvane.Test.WoundCharacter: 6001 wounded" "$work/wound" "the wound was refused"
need "^Decals: set [0-9a-f]* on model [0-9a-f]* at .* queued" "$work/wound" "no wound was queued on the body"
need "^Decals: model decal uploaded, [1-9][0-9]* vertices and [1-9][0-9]* indices" "$work/wound" "the wound was not projected and uploaded"
need "^Decals: model decals drawn after model" "$work/wound" "the wound is not drawn after its model"
order="$(grep -E '^Decals: (set .* on model|model decal uploaded|model decals drawn)' "$work/wound" | awk '{ print $2 $3 }' | uniq | tr '\n' ';')"
case "$order" in "set"*";modeldecal;modeldecals;"*) ;; *) echo "FAIL: wound steps out of order: $order"; fail=1 ;; esac
need "^gpu: device released" "$work/wound" "the live-object report after the wound"
# The wound in the picture: round the point it was queued at (through the
# frame's traced view-projection) the soldier's clothes are the blood's dark
# red; half a metre below it they keep their green.
view="$(grep '^WorldMesh: render 1920 x 1080, view-projection' "$work/wound" | tail -1 | sed 's/.*view-projection //')"
read -r wx wy wz < <(sed -n 's/^Decals: set [0-9a-f]* on model [0-9a-f]* at \(.*\) queued$/\1/p' "$work/wound" | head -1)
at() {
  read -r px py < <(echo "$view $1 $2 $3" | awk '{
    for (i = 1; i <= 16; i++) m[i] = $i
    for (j = 0; j < 4; j++) c[j] = $17 * m[1 + j] + $18 * m[5 + j] + $19 * m[9 + j] + m[13 + j]
    printf "%d %d\n", (c[0] / c[3] * 0.5 + 0.5) * 1920, (0.5 - c[1] / c[3] * 0.5) * 1080 }')
  "$probe" "$work/wound.png" $((px - 5)) $((py - 5)) $((px + 6)) $((py + 6)) mean | cut -d' ' -f3-
}
if [ -n "$view" ] && [ -n "${wz:-}" ]; then
  read -r br bg bb < <(at "$wx" "$wy" "$wz")
  read -r cr cg cb < <(at "$wx" "$(awk -v y="$wy" 'BEGIN { print y + 0.5 }')" "$wz")
  echo "wound $br $bg $bb clothes below $cr $cg $cb"
  [ "$br" -gt $((2 * bg + 20)) ] && [ "$br" -gt $((2 * bb + 20)) ] && [ "$cg" -gt "$cr" ] ||
    { echo "FAIL: the wound's blood does not show on the soldier's clothes"; fail=1; }
else
  echo "FAIL: no view-projection or wound point traced"; fail=1
fi
if grep -q "^gpu: live.*Model decals" "$work/wound"; then echo "FAIL: model-decal objects alive after the wound"; fail=1; fi
# A real shot: the player walks forward, turns towards soldier 6001 and
# fires; the bullet's blood ray starts on the wound in his head, meets his
# own body first and leaves the wound on his model: queued, projected and
# uploaded, then drawn after his model with its bones.
{
  printf 'Corvane.TraceCombat 1\nRender.Decals.Trace 1\n'
  wait_lines 399 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 360 "the level loads, the player walks, turns and fires"
} >"$work/shot.txt"
cat >"$work/shot-keys.txt" <<'KEYS'
615 pad 0 stick left 0 1
675 pad 0 stick left 0 0
700 mouse move -300 0
702 mouse move -300 0
720 mouse button left down
722 mouse button left up
KEYS
"$exe" -novid -fixedstep -frames=770 -exec="$work/shot.txt" -input="$work/shot-keys.txt" >"$work/shot" 2>&1
[ $? -eq 0 ] || { echo "FAIL: shot run exit code"; tail -20 "$work/shot"; fail=1; }
need "^Corvane.TraceCombat: hit 6001 part 10 (head)" "$work/shot" "the shot did not hit the soldier"
if grep -q "Corvane.Test" "$work/shot"; then echo "FAIL: the shot run used a test hook"; fail=1; fi
# The wound's model is the one drawn after it; the steps come in order.
model="$(sed -n 's/^Decals: set [0-9a-f]* on model \([0-9a-f]*\) at .* queued$/\1/p' "$work/shot" | head -1)"
[ -n "$model" ] || { echo "FAIL: the shot queued no wound on a body"; grep -E '^(Decals|Corvane)' "$work/shot"; fail=1; }
order="$(grep -E '^(Decals: (set .* on model|model decal uploaded|model decals drawn)|Corvane.TraceCombat: hit 6001 part 10)' "$work/shot" |
  awk '{ print $2 $3 }' | uniq | tr '\n' ';')"
case "$order" in "set"*";hit6001;modeldecal;modeldecals;"*) ;; *) echo "FAIL: the shot's wound steps out of order: $order"; fail=1 ;; esac
need "^Decals: model decals drawn after model $model with its bones" "$work/shot" "the wound is not drawn after the soldier's model"
need "^gpu: device released" "$work/shot" "the live-object report after the shot"
if grep -q "^gpu: live.*Model decals" "$work/shot"; then echo "FAIL: model-decal objects alive after the shot"; fail=1; fi
# The X-ray in play: the player turns towards soldier 6001, looks through
# the scope and kills him from 12 m; the bullet camera flies with the
# bullet, then its hit phase holds the view 3 m from him with the X-ray
# window open over his model (radius 0.2 m), in both model passes; after
# the shot no hook is active.
{
  printf 'Corvane.TraceCombat 1\nRender.Skin.Trace 1\nRender.Decals.Trace 1\n'
  wait_lines 399 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 600 "the level loads, the view turns, the scope comes up, the shot"
} >"$work/xray.txt"
cat >"$work/xray-keys.txt" <<'KEYS'
700 mouse move -300 0
702 mouse move -300 0
720 mouse button right down
760 mouse move 0 10
800 mouse button left down
802 mouse button left up
900 mouse button right up
KEYS
xray_run() {
  "$exe" -novid -fixedstep -frames="$1" -exec="$work/xray.txt" -input="$work/xray-keys.txt" -shot="$work/xray$1.png" \
    >"$work/xray$1" 2>&1
  [ $? -eq 0 ] || { echo "FAIL: X-ray run ($1 frames) exit code"; tail -20 "$work/xray$1"; fail=1; }
}
xray_run 1000
need "^Corvane.TraceCombat: bullet camera for 6002" "$work/xray1000" "the scoped kill played no bullet camera"
soldier="$(sed -n 's/^SkinRenderer: X-ray window over model \([0-9a-f]*\), .*/\1/p' "$work/xray1000" | sort -u)"
[ "$(printf '%s\n' "$soldier" | grep -c .)" -eq 1 ] || { echo "FAIL: the X-ray window is not over one model: $soldier"; fail=1; }
# The body held for the shot stands where the bullet met it, so the blood
# ray from the wound meets him and the wound is drawn on the model the
# X-ray shows.
need "^Decals: set [0-9a-f]* on model $soldier at .* queued" "$work/xray1000" "the scoped kill left no wound on the held soldier"
need "^Decals: model decals drawn after model $soldier with its bones" "$work/xray1000" "the held soldier's wound is not drawn"
radii="$(sed -n 's/^SkinRenderer: X-ray window over model .*, radius //p' "$work/xray1000" | sort -u | tr '\n' ' ')"
[ "$radii" = "0.200 " ] || { echo "FAIL: the X-ray window's radius is not the shot's: $radii"; fail=1; }
# Each frame of the X-ray runs the soldier's hook in the opaque pass and
# then the translucent pass (where the window is drawn); the last frames
# run none.
awk '/body render hooks ran in the opaque/ { o = $2 }
     /X-ray window over model/ { if (o != 1) bad = 1; x++ }
     /body render hooks ran in the translucent/ { last = $2 }
     END { exit !(x >= 30 && !bad && last == 0) }' "$work/xray1000" ||
  { echo "FAIL: the X-ray frames do not run the body's hook in each model pass, or it outlives the shot"; fail=1; }
# The soldier stands on his feet in the X-ray: the view is held on his
# head, so the hit phase's picture has his body (dark) below the centre and
# the head's own pixels at it, not the sky.
xray_run 935
[ "$(grep -c 'X-ray window over model' "$work/xray935")" -ge 30 ] || { echo "FAIL: the picture is not well into the X-ray"; fail=1; }
mean() { "$probe" "$1" $2 mean | awk '{ print $3 + $4 + $5 }'; }
head="$(mean "$work/xray935.png" "950 500 1010 560")"
body="$(mean "$work/xray935.png" "900 700 1060 900")"
sky="$(mean "$work/xray935.png" "900 100 1060 250")"
awk -v h="$head" -v b="$body" -v s="$sky" 'BEGIN { exit !(h < 0.5 * s && b < 0.5 * s) }' ||
  { echo "FAIL: the held soldier is not under the X-ray view (head $head, body $body, sky $sky)"; fail=1; }
# The X-ray window in the picture: the head's rim beside the skull is the
# window's black, the skull and the ribs of the soldier's X-ray model show
# through it in the grey of the see-through shading (the face's skin colour
# is gone), the ribs brighter than the body's side outside the window.
window="$(mean "$work/xray935.png" "1030 515 1045 570")"
read -r kr kg kb < <("$probe" "$work/xray935.png" 985 505 1015 575 mean | cut -d' ' -f3-)
ribs="$(mean "$work/xray935.png" "920 680 950 780")"
side="$(mean "$work/xray935.png" "1070 700 1090 900")"
echo "X-ray: window $window skull $kr $kg $kb ribs $ribs body side $side"
awk -v w="$window" -v r="$kr" -v g="$kg" -v b="$kb" -v ribs="$ribs" -v side="$side" 'BEGIN {
  d = r - b; if (d < 0) d = -d
  exit !(w < 15 && r + g + b > 100 && d < 10 && ribs > side + 100) }' ||
  { echo "FAIL: the X-ray window does not show the soldier's bones inside its black"; fail=1; }
# The fly-by before the hit: the camera rides behind the bullet and looks
# at it, so the rules' bullet model (a brass round 4 cm across and 12 cm
# long) is drawn a little left of the view's centre, on the tracer's yellow
# streak: its pixels are a dark brass (red over green over blue, under 0.6
# of the pale streak's brightness beside it).
xray_run 810
need "^Corvane.TraceCombat: bullet camera for 6002" "$work/xray810" "the fly-by's run played no bullet camera"
read -r br bg bb < <("$probe" "$work/xray810.png" 926 526 938 554 mean | cut -d' ' -f3-)
read -r tr tg tb < <("$probe" "$work/xray810.png" 945 526 960 554 mean | cut -d' ' -f3-)
echo "Bullet model: round $br $bg $bb, streak beside it $tr $tg $tb"
awk -v r="$br" -v g="$bg" -v b="$bb" -v tr="$tr" -v tg="$tg" -v tb="$tb" 'BEGIN {
  exit !(r > g && g > b + 20 && r > b + 40 && r + g + b < 0.6 * (tr + tg + tb)) }' ||
  { echo "FAIL: the fly-by does not draw the bullet model on its path"; fail=1; }
# Through the scope, before the shot: the near plane clears the shooter's
# own head around the eyes, so the picture is the yard magnified (sky above,
# ground at the side) with soldier 6001 a dark block 300 px wide below the
# centre, inside the scope overlay's clear circle (radius 453 px, about
# 640,000 pixels, black around it); the same run draws the same picture.
xray_run 790
cp "$work/xray790.png" "$work/scope1.png"
xray_run 790
cmp -s "$work/xray790.png" "$work/scope1.png" || { echo "FAIL: the scoped picture differs between two runs"; fail=1; }
lit="$("$probe" "$work/xray790.png" 0 0 1920 1080 | awk '{ print $3 }')"
sky="$(mean "$work/xray790.png" "600 180 900 380")"
ground="$(mean "$work/xray790.png" "1185 700 1215 850")"
soldier="$(mean "$work/xray790.png" "950 700 1150 900")"
awk -v n="$lit" -v s="$sky" -v g="$ground" -v b="$soldier" 'BEGIN { exit !(n > 450000 && s > 300 && g > 300 && b < 0.2 * s) }' ||
  { echo "FAIL: the scoped view is not the magnified yard ($lit lit pixels, sky $sky, ground $ground, soldier $soldier)"; fail=1; }
exit $fail
