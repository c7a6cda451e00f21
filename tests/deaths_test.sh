#!/usr/bin/env bash
# End-to-end run of what a player sees of a death: the program ($1) on the
# sample game root made by the sample-data generator ($2), its 640 x 360
# frames probed by the PNG probe ($3).
# A soldier: the player turns towards soldier 6001 and shoots him in the
# head (frame 720). Before the shot his column above the knees is his body;
# 2 s after it the same pixels are the background beside them, his body
# lies on the floor where he stood, it rests there (on the
# floor, a few metres on) and the corpse search finds it.
# The player: he stands in the open before the soldiers, who shoot him dead
# (frame 723; his picture alive is taken at 720, after the first hit); 2 s
# later the place of his head shows what lies beyond him and his body lies
# on the floor.
# Each picture is the same bytes in a second run.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" deaths
export QUILLFEN_RASTER_WORKERS=4
# Mean red, green and blue of a rectangle of a picture.
rgb() { "$probe" "$1" "$2" "$3" "$4" "$5" mean | cut -d' ' -f3-; }
# Whether two colours differ by more than $3 in some channel.
differ() {
  awk -v a="$1" -v b="$2" -v d="$3" 'BEGIN {
    split(a, x, " "); split(b, y, " ")
    for (i = 1; i <= 3; i++) { e = x[i] - y[i]; if (e < 0) e = -e; if (e > d) exit 0 }
    exit 1 }'
}
shot() {  # frames picture exec [input]
  local input=()
  [ -n "${4:-}" ] && input=(-input="$4")
  "$exe" -novid -fixedstep -frames="$1" -winsize=640,360 -exec="$3" "${input[@]}" -shot="$work/$2.png" \
    >"$work/$2" 2>&1 || { echo "FAIL: run $2 exit code"; tail -20 "$work/$2"; fail=1; }
}

# ---- the soldier's death
{
  printf 'Corvane.TraceCombat 1\n'
  wait_lines 399 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 440 "the level plays; the turn, the shot and the fall"
  printf 'Corvane.Test.ListCharacters\n'
  printf 'Corvane.Test.SearchCorpse 6002 6001\n'
} >"$work/soldier.txt"
cat >"$work/keys.txt" <<'KEYS'
700 mouse move -300 0
702 mouse move -300 0
720 mouse button left down
722 mouse button left up
KEYS
shot 718 before "$work/soldier.txt" "$work/keys.txt"
shot 840 after "$work/soldier.txt" "$work/keys.txt"
shot 840 again "$work/soldier.txt" "$work/keys.txt"
shot 845 rest "$work/soldier.txt" "$work/keys.txt"
need "Corvane.TraceCombat: death of 6001 by 6002 weapon 06119dfb, headshot" "$work/after" "the shot did not kill soldier 6001"
cmp -s "$work/after.png" "$work/again.png" || { echo "FAIL: two runs drew the fallen soldier differently"; fail=1; }
# His column from the chest down to the knees (he stands 12.6 m away), and
# beside it the crates behind him.
column="318 188 326 212"
beside="302 188 310 212"
ground="330 218 346 226"  # the floor before his feet, where he falls
differ "$(rgb "$work/before.png" $column)" "$(rgb "$work/before.png" $beside)" 15 ||
  { echo "FAIL: soldier 6001 is not drawn before the shot ($(rgb "$work/before.png" $column))"; fail=1; }
differ "$(rgb "$work/after.png" $column)" "$(rgb "$work/after.png" $beside)" 8 &&
  { echo "FAIL: soldier 6001 still stands 2 s after the shot ($(rgb "$work/after.png" $column))"; fail=1; }
differ "$(rgb "$work/after.png" $ground)" "$(rgb "$work/before.png" $ground)" 20 ||
  { echo "FAIL: no body lies on the floor 2 s after the shot ($(rgb "$work/after.png" $ground))"; fail=1; }
# At rest on the floor (y is 0.2 m up, over his whole length), and a corpse.
grep '^Corvane.Test.ListCharacters: character 6001 body at' "$work/rest" | awk '{
  gsub(/[()]/, ""); y = $7 + 0
  if (!(y < -0.1 && y > -0.3)) { print "FAIL: the dead soldier is not on the floor: " $0; exit 1 } }' || fail=1
need "Corvane.Test.SearchCorpse: corpse 6001 searched by 6002 (marked)" "$work/rest" "the corpse search did not find the fallen soldier"

# ---- the player's death
{
  printf 'Corvane.TraceCombat 1\n'
  wait_lines 398 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 60 "the level runs"
  # 6 m before soldier 6001, facing him, in the open.
  printf 'Corvane.Test.PlaceCharacter 6002 -4 0 18 180\n'
  wait_lines 500 "the soldiers shoot him dead and he falls"
  printf 'Corvane.Test.ListCharacters\n'
} >"$work/player.txt"
shot 720 alive "$work/player.txt"
shot 865 dead "$work/player.txt"
shot 865 dead2 "$work/player.txt"
shot 915 lying "$work/player.txt"
need "Corvane.TraceCombat: death of 6002 by" "$work/dead" "the soldiers did not kill the player"
cmp -s "$work/dead.png" "$work/dead2.png" || { echo "FAIL: two runs drew the dead player differently"; fail=1; }
# His column above the knees, before the view, and the ground beside it:
# below the two mats on the floor the view at his death takes in beyond
# him (the pink one reaches his column's height, the blue one beside it).
column="222 285 250 300"
beside="300 285 328 300"
differ "$(rgb "$work/alive.png" $column)" "$(rgb "$work/alive.png" $beside)" 15 ||
  { echo "FAIL: the player's body is not drawn while he lives"; fail=1; }
# Dead, he has fallen: where his head stood while he lived (his view behind
# him, he stands turned to it, his back to the camera) the picture shows
# what lies beyond him.
head="218 170 252 208"
differ "$(rgb "$work/alive.png" $head)" "$(rgb "$work/dead.png" $head)" 15 ||
  { echo "FAIL: the dead player still stands ($(rgb "$work/dead.png" $head), alive $(rgb "$work/alive.png" $head))"; fail=1; }
grep '^Corvane.Test.ListCharacters: character 6002 body at' "$work/lying" | awk '{
  gsub(/[()]/, ""); y = $7 + 0
  if (!(y < -0.1 && y > -0.3)) { print "FAIL: the dead player is not on the floor: " $0; exit 1 } }' || fail=1
exit $fail
