#!/usr/bin/env bash
# End-to-end run of the lens flares and the stereo pair: the program ($1) on
# the sample game root made by the sample-data generator ($2) starts the
# sample level twice. With the flares' trace switch on, the light shaft
# above the start queues and draws its flare every frame, and none once the
# view is turned away from it; a test flare's streak shows in the picture
# and hides behind the wall. Then, on a device
# that can show a stereo pair ("-stereocapable") with "Stereo3D" on in the
# display settings, every frame draws the two eyes and the second eye's
# overlay stages, and the left eye's picture shows the wall moved across by
# its parallax; every run ends with exit 0 and the same script gives the
# same output twice.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" flares
{ printf 'Render.LensFlares.Trace 1\n'; wait_lines 400 "start-up waits 6 s"; printf 'Core.StartGame Sample\\Sample\n'; } >"$work/flares.txt"
"$exe" -novid -fixedstep -frames=520 -exec="$work/flares.txt" >"$work/play" 2>&1
[ $? -eq 0 ] || { echo "FAIL: flare run exit code"; tail -20 "$work/play"; fail=1; }
[ "$(grep -c "^lens flares: [1-9][0-9]* queued, [1-9][0-9]* drawn" "$work/play")" -ge 10 ] || {
  echo "FAIL: no flare queued and drawn per frame"; grep "^lens flares" "$work/play" | sort | uniq -c | tail -5; fail=1; }
"$exe" -novid -fixedstep -frames=520 -exec="$work/flares.txt" >"$work/again" 2>&1
cmp -s <(grep "^lens flares" "$work/play") <(grep "^lens flares" "$work/again") || { echo "FAIL: the flare trace differs between runs"; fail=1; }
# Turning the view away from the light (the mouse, a frame at a time) takes
# its flare out of the frustum: after the turn no flare is queued.
for f in $(seq 540 2 598); do printf '%d mouse move -400 0\n' "$f"; done >"$work/turn.txt"
"$exe" -novid -fixedstep -frames=620 -exec="$work/flares.txt" -input="$work/turn.txt" >"$work/turned" 2>&1
[ $? -eq 0 ] || { echo "FAIL: turn run exit code"; tail -20 "$work/turned"; fail=1; }
# The front end draws its own scene before the level: the level's lines
# follow its mode change.
sed -n '/^Game flow: mode 1 /,$p' "$work/turned" | grep "^lens flares" | uniq >"$work/turned.runs"
[ "$(head -1 "$work/turned.runs")" = "lens flares: 1 queued, 1 drawn" ] && [ "$(tail -1 "$work/turned.runs")" = "lens flares: 0 queued, 0 drawn" ] ||
  { echo "FAIL: the flare did not leave with the light"; cat "$work/turned.runs"; fail=1; }

# The test tools' flare at the start view: in the open sky left of the
# player its streak lies white across the sky; placed beyond the wall at
# the player's side it is still queued and drawn, but the wall fills its
# visibility mask and nothing of it shows over the wall.
testflare() {
  { cat "$work/flares.txt"; wait_lines 210 "the level plays"; printf 'Render.LensFlares.TestPoint %s\n' "$1"; } >"$work/testflare.txt"
  "$exe" -novid -fixedstep -frames=700 -winsize=640,360 -exec="$work/testflare.txt" -shot="$work/testflare.png" \
    >"$work/testflare" 2>&1 || { echo "FAIL: test flare run exit code"; tail -5 "$work/testflare"; fail=1; }
  [ "$(grep "^lens flares" "$work/testflare" | tail -1)" = "lens flares: 2 queued, 2 drawn" ] ||
    { echo "FAIL: the test flare at $1 was not queued and drawn"; grep "^lens flares" "$work/testflare" | uniq -c; fail=1; }
  "$probe" "$work/testflare.png" $2 mean | cut -d' ' -f3- >"$work/testflare.rgb"
}
testflare "-3 -3 12" "100 70 260 110"
read -r r g b <"$work/testflare.rgb"
[ "$r" -gt 230 ] && [ "$g" -gt 230 ] && [ "$b" -gt 230 ] || { echo "FAIL: no streak across the sky ($r $g $b)"; fail=1; }
testflare "4 -3 12" "400 60 560 120"
read -r r g b <"$work/testflare.rgb"
[ "$r" -lt 110 ] && [ "$b" -lt 130 ] || { echo "FAIL: the flare beyond the wall shows over it ($r $g $b)"; fail=1; }

settings="$QUILLFEN_USER_ROOT/LocalAppData/instance_$QUILLFEN_INSTANCE/Quillfen"
mkdir -p "$settings"
printf '[Display Settings]\r\nStereo3D = 1\r\nStereo3DStrength = 1.0\r\n' >"$settings/Settings_DAZ.ini"
{ printf 'Render.Stereo.Trace 1\n'; wait_lines 400 "start-up waits 6 s"; printf 'Core.StartGame Sample\\Sample\n'; } >"$work/stereo.txt"
"$exe" -novid -fixedstep -frames=520 -stereocapable -exec="$work/stereo.txt" >"$work/stereo" 2>&1
[ $? -eq 0 ] || { echo "FAIL: stereo run exit code"; tail -20 "$work/stereo"; fail=1; }
[ "$(grep -c "^stereo: eyes drawn" "$work/stereo")" -ge 10 ] || { echo "FAIL: no eye pass per frame"; tail -20 "$work/stereo"; fail=1; }
[ "$(grep -c "^stereo: second eye, [1-9][0-9]* overlay stages" "$work/stereo")" -ge 10 ] || {
  echo "FAIL: no second-eye stages per frame"; grep "^stereo" "$work/stereo" | sort | uniq -c | tail -5; fail=1; }
# Without the stereo device the same settings draw one eye.
"$exe" -novid -fixedstep -frames=520 -exec="$work/stereo.txt" >"$work/mono" 2>&1
[ $? -eq 0 ] || { echo "FAIL: mono run exit code"; fail=1; }
if grep -q "^stereo:" "$work/mono"; then echo "FAIL: stereo drawn without a stereo device"; fail=1; fi

# The frame as a picture: the left eye is the scene moved across by its
# parallax, so the edge of the wall right of the view (blue over the sand)
# lies a few pixels further left than in the single image.
shoot() {
  "$exe" -novid -fixedstep -frames=700 -winsize=640,360 "$@" -exec="$work/stereo.txt" >"$work/shot.out" 2>&1 ||
    { echo "FAIL: shot run exit code"; tail -5 "$work/shot.out"; fail=1; }
}
wall_edge() {
  for x in $(seq 300 400); do
    read -r r g b < <("$probe" "$1" "$x" 300 $((x + 1)) 301 mean | cut -d' ' -f3-)
    [ "$b" -gt $((r + 15)) ] && { echo "$x"; return; }
  done
  echo 0
}
shoot -shot="$work/mono.png"
shoot -stereocapable -shot="$work/stereo.png"
need "^stereo: eyes drawn" "$work/shot.out" "no eye pass in the shot run"
mono_edge="$(wall_edge "$work/mono.png")"
stereo_edge="$(wall_edge "$work/stereo.png")"
shift=$((mono_edge - stereo_edge))
[ "$mono_edge" -gt 0 ] && [ "$shift" -ge 1 ] && [ "$shift" -le 6 ] ||
  { echo "FAIL: the left eye's wall edge at $stereo_edge, the single image's at $mono_edge"; fail=1; }
exit $fail
