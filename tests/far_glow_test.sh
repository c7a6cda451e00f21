#!/usr/bin/env bash
# End-to-end run of the camera-relative effect layer: the program ($1) on
# the sample game root made by the sample-data generator ($2) plays the
# effects level "SampleFx\SampleFx", whose placed effect 7847 ("sample far
# glow") holds one magenta disc in the camera-relative layer, 13 m ahead of
# the camera, 3 m to its right and 2 m up. The layer draws behind the whole
# scene and tests the scene's depth: in the player's first view (-shot at
# 640 x 360, $3 reads the pixels; the camera's place from
# "Corvane.Test.PlayerCamera", the view-projection from the world-mesh
# trace) the wall beside him stands in front of the disc's lower right part,
# which does not show, while its left part shows over the sky; with the
# player put 4 m left of the wall's end, nothing stands in front of it and
# both parts show.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" far-glow
# shot NAME [LINES...]: the level started, LINES, the camera printed at
# frame 898 and the frame at 900.
shot() {
  local name="$1"
  shift
  {
    printf 'Render.WorldMesh.Trace 1\n'
    wait_lines 400 "start-up waits 6 s"
    printf 'Core.StartGame SampleFx\\SampleFx\n'
    wait_lines 60 "the level runs"
    for line in "$@"; do printf '%s\n' "$line"; done
  } >"$work/$name.txt"
  # The camera printed two frames before the last, whose picture is taken.
  {
    wait_lines $((897 - $(wc -l <"$work/$name.txt"))) "the camera settles"
    printf 'Corvane.Test.PlayerCamera\n'
  } >>"$work/$name.txt"
  "$exe" -novid -fixedstep -frames=900 -winsize=640,360 -exec="$work/$name.txt" -shot="$work/$name.png" \
    >"$work/$name" 2>&1 || { echo "FAIL: $name: run exit code"; tail -5 "$work/$name"; fail=1; }
}
shot start
shot open 'Corvane.Test.PlaceCharacter 6002 -4 0 -2 0'
# probe NAME DX DY: the camera's place, whether the wall (x 0.8 to 1, 2 m
# high, z -3 to 3; up is -y) stands between it and the disc's point
# (DX, DY) from its centre, the pixel where that point projects, and its
# colour.
probe_at() {
  local view cam
  view="$(grep '^WorldMesh: render 640 x 360, view-projection' "$work/$1" | tail -1 | sed 's/.*view-projection //')"
  cam="$(grep '^Corvane.Test.PlayerCamera: .*view at' "$work/$1" | tail -1 | sed 's/.*view at //')"
  [ "$(echo "$view" | wc -w)" -eq 16 ] && [ "$(echo "$cam" | wc -w)" -eq 3 ] ||
    { echo "FAIL: $1: no view-projection or camera traced"; exit 1; }
  read -r wall x y < <(echo "$view $cam $2 $3" | awk '{
    for (i = 1; i <= 16; i++) m[i] = $i
    cx = $17; cy = $18; cz = $19
    px = cx + 3 + $20; py = cy - 2 + $21; pz = cz + 13
    wall = 0
    if (px != cx) { t = (0.8 - cx) / (px - cx); y = cy + t * (py - cy); z = cz + t * (pz - cz)
      if (t > 0 && t < 1 && y > -2 && y < 0 && z > -3 && z < 3) wall = 1 }
    for (j = 0; j < 4; j++) c[j] = px * m[1 + j] + py * m[5 + j] + pz * m[9 + j] + m[13 + j]
    printf "%d %d %d\n", wall, (c[0] / c[3] * 0.5 + 0.5) * 640, (0.5 - c[1] / c[3] * 0.5) * 360 }')
  read -r r g b < <("$probe" "$work/$1.png" $((x - 2)) $((y - 2)) $((x + 3)) $((y + 3)) mean | cut -d' ' -f3-)
  echo "$1: camera at $cam; the disc's point ($2, $3) at $x $y, behind the wall $wall: $r $g $b" >&2
  echo "$wall $r $g $b"
}
magenta() { [ "$2" -ge 150 ] && [ "$4" -ge 150 ] && [ "$3" -le $(($2 - 50)) ] && [ "$3" -le $(($4 - 50)) ]; }
# The left part (1 m left of the centre) and the lower right (1 m right,
# 0.6 m down).
read -r wall r g b < <(probe_at start -1 0)
[ "$wall" = 0 ] && magenta "$wall" "$r" "$g" "$b" ||
  { echo "FAIL: start: the disc's left part should show over the sky"; fail=1; }
read -r wall r g b < <(probe_at start 1 0.6)
[ "$wall" = 1 ] || { echo "FAIL: start: the wall should stand before the disc's lower right part"; fail=1; }
magenta "$wall" "$r" "$g" "$b" && { echo "FAIL: start: the disc shows through the wall"; fail=1; }
for point in "-1 0" "1 0.6"; do
  read -r wall r g b < <(probe_at open $point)
  [ "$wall" = 0 ] && magenta "$wall" "$r" "$g" "$b" ||
    { echo "FAIL: open: the disc's point ($point) should show with nothing before it"; fail=1; }
done
exit $fail
